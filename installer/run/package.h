// The installer package: the executable image, the product as a ZIP archive appended to it,
// and a 14-byte trailer (13 decimal digits giving the archive's offset, and a line feed).
// GetSourceFile copies the archive out into the working folder, Unzip extracts it there.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "installer/engine/extract_pipeline.h"
#include "installer/host/work_names.h"
#include "installer/run/installer_ui.h"


// The extraction's options where this process may use the given number of processors: two
// workers for each, as far as the memory budget goes.
ExtractOptions ExtractOptionsFor(unsigned processors);
// The same for the processors this process may use now.
ExtractOptions DefaultExtractOptions();

// The extraction that GetSourceFile starts while it copies, for Unzip to take over: its
// workers read the entries out of the package itself, so the copy and the extraction share
// the processors instead of following each other. An extraction Unzip does not take over
// is stopped when this goes.
struct EarlyExtraction {
    ExtractOptions options = DefaultExtractOptions();
    std::unique_ptr<ExtractPipeline> pipeline;
};

// Copies the archive (and the trailer after it) out of the installer's own file into
// "OrvantisTemp.zip" in the working folder, moving the progress bar from 1 to 10.
// The installer's file is read through /proc/self/exe, or through the path it was started
// by where that fails. "OrvantisTemp.zip" is always a new file: a leftover that another
// user owns or can write is refused, any other is removed first. Returns an error text,
// empty on success; the copy also stops, with ui.StopReason() as its error, when the run
// must stop. With early, the extraction also starts, from the package, once
// "OrvantisTemp.zip" has been created; a failed copy stops it before returning.
std::string GetSourceFile(InstallerUi& ui, EarlyExtraction* early = nullptr);
// The same, reading the package at str_PackagePath instead of the running executable.
std::string GetSourceFile(InstallerUi& ui, const std::string& str_PackagePath,
                          EarlyExtraction* early = nullptr);

// Extracts "OrvantisTemp.zip" into the folder "OrvantisTemp" (both in the working folder),
// logging "Extract: <name>" for every entry in archive order and moving the progress bar
// from 10 to 65; then removes "OrvantisTemp.zip". Every entry's CRC-32 is checked. Returns
// an error text, empty on success (ui.StopReason() when the run must stop); on failure
// "OrvantisTemp.zip" stays for the recovery.
std::string Unzip(InstallerUi& ui);
// The same with the worker count and the memory bounds chosen (for tests and benchmarks).
std::string Unzip(InstallerUi& ui, const ExtractOptions& options);
// The same, following the extraction that GetSourceFile started, when it started one (its
// log, progress and errors are those of an extraction of "OrvantisTemp.zip").
std::string Unzip(InstallerUi& ui, EarlyExtraction& early);

// Parses the 13 trailer bytes: exactly EXE_FILE_INFO_LEN decimal digits. Returns an error
// text naming str_Path when they are not.
std::string ParsePackageTrailer(const std::string& str_Trailer, const std::string& str_Path,
                                int64_t* i_StartPos);
