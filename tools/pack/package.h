// The installer package: the executable image, the product archive, then a trailer of 13
// zero-padded decimal digits (the archive's offset, which is the image's size) and a line
// feed.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "pack_progress.h"

inline constexpr int TRAILER_DIGITS = 13;
inline constexpr uint64_t TRAILER_LEN = TRAILER_DIGITS + 1;

// The archive offset when the file of the given size ends with a valid trailer.
std::optional<uint64_t> ReadTrailer(int fd, uint64_t size);

// "0000003777969\n" for 3777969.
std::string TrailerFor(uint64_t offset);

// Builds OUT from IMAGE and PRODUCT (a ZIP archive or a folder to zip, on every CPU the
// process may use), after checking both. OUT is written beside itself first and renamed into
// place, with the run bit set; a failed run removes it again. Zipping a folder reports to
// progress when it is given. Error text, empty on success.
std::string WritePackage(const std::string& image, const std::string& product,
                         const std::string& out, PackProgress* progress = nullptr);

// Prints the archive offset, the sizes and the entry count of a package.
std::string ListPackage(const std::string& package, std::ostream& out);
