// The product's companion tools, run from the destination folder at fixed points of an
// installation run, and the seeding of the dashboard database. Each tool is a child process
// with separate arguments and the null device as its standard streams; none of their
// failures fails the run.
#pragma once

#include <string>

class InstallerUi;

// True when every character of s is an ASCII letter (also for the empty text).
bool IsLetter(const std::string& s);

// Asks the installed VersionProbe whether VERSION is older than the installation: true only
// when it exits with status 1. First drops one trailing letter from VERSION, for good.
bool IsDowngrade(InstallerUi& ui, const std::string& str_DstPath);

// SchemaUpdater -path <dst>/sqlite/Orvantis.db -target VERSION.
void UpgradeDB(InstallerUi& ui, const std::string& str_DstPath);

// EventJournal str_Opt VERSION ("-iv" after a fresh install, "-nv" after an upgrade).
void EventJournal(InstallerUi& ui, const std::string& str_DstPath, const std::string& str_Opt);

// Copies Service/grafana/grafana.db to Service/grafana/data/grafana.db unless that exists,
// then removes the template. The copy is written as grafana.db.partial beside it, flushed to
// the disk and renamed into place, so that a run cut short leaves no cut-short database. A
// failed copy leaves no dashboard database and logs a warning.
void GrafanaDB(InstallerUi& ui, const std::string& str_DstPath);

// OrvantisMan -setup, with the window paused (ui.PauseUi) while it runs: the screen
// stands still and no key is read. The tool gets nothing of the terminal. False, after an
// error box, when the tool cannot be started.
bool RunOrvantisSetup(InstallerUi& ui, const std::string& str_DstPath);
