// Helpers for the package and folder-move tests: a UI that records the log and the progress,
// a guard that runs a test inside a fresh working folder, and builders of real archives
// (Info-ZIP's zip, Python's zipfile) and of installer packages around them.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "installer/run/globals.h"
#include "installer/run/installer_ui.h"
#include "support/temp_tree.h"

namespace packagetest {

class RecordingUi : public InstallerUi {
  public:
    std::vector<std::string> logs;
    std::vector<int> progress;

    void PutLog(const std::string& str_Msg) override { logs.push_back(str_Msg); }
    void PutErrorLog(const std::string& str_Msg) override { logs.push_back("[ERROR]" + str_Msg); }
    void PutWarningLog(const std::string& str_Msg) override {
        logs.push_back("[WARNING]" + str_Msg);
    }
    void SetProgress(int value) override { progress.push_back(value); }
    void ErrorMsgBox(const std::string& str_Msg) override { PutErrorLog(str_Msg); }
    void WarningMsgBox(const std::string& str_Msg) override { PutWarningLog(str_Msg); }
    int ConfirmationMsgBox2(const std::string&, int) override { return NO; }
};

// Makes the given folder the working folder and sets the creation mask to 022 for the
// scope; both are put back afterwards.
class ScopedWorkFolder {
  public:
    explicit ScopedWorkFolder(const std::string& folder) : oldMask_(umask(022)) {
        char buf[4096];
        if (getcwd(buf, sizeof buf) != nullptr) old_ = buf;
        if (chdir(folder.c_str()) != 0) ADD_FAILURE() << "chdir " << folder;
    }
    ~ScopedWorkFolder() {
        if (chdir(old_.c_str()) != 0) ADD_FAILURE() << "chdir back";
        umask(oldMask_);
    }
    ScopedWorkFolder(const ScopedWorkFolder&) = delete;
    ScopedWorkFolder& operator=(const ScopedWorkFolder&) = delete;

  private:
    std::string old_;
    mode_t oldMask_;
};

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline bool Exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

inline mode_t Mode(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

// Runs a shell command line made by the test itself; fails the test when it fails.
inline void Shell(const std::string& command) {
    const int status = std::system(command.c_str());
    ASSERT_EQ(status, 0) << command;
}

// Runs python3 with the given program text (fed through a file, not the command line).
inline void Python(const std::string& program, const std::string& scratch) {
    WriteFile(scratch, program);
    Shell("python3 '" + scratch + "'");
}

inline std::string Trailer(int64_t offset) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%013lld\n", static_cast<long long>(offset));
    return buf;
}

// image bytes + archive + 13-digit offset + line feed.
inline std::string PackageBytes(const std::string& archive, size_t imageSize = 1000) {
    std::string image(imageSize, '\0');
    for (size_t i = 0; i < imageSize; ++i) image[i] = static_cast<char>(i * 131 + 7);
    return image + archive + Trailer(static_cast<int64_t>(imageSize));
}

// A test's folders: "src" for trees to zip, "work" as the working folder of the installer.
class PackageTest : public ::testing::Test {
  protected:
    testsupport::TempTree tree;
    std::string src = tree.Folder("src");
    std::string work = tree.Folder("work");

    // Zips the folder src with Info-ZIP's zip; options go before the archive name.
    std::string ZipSource(const std::string& options = "-r") {
        const std::string archive = tree.Path("archive.zip");
        std::remove(archive.c_str());
        Shell("cd '" + src + "' && zip -q -X " + options + " '" + archive + "' .");
        return ReadFile(archive);
    }

    // Runs a Python program that writes an archive to the path in the variable `out`.
    std::string ZipWithPython(const std::string& body) {
        const std::string archive = tree.Path("archive.zip");
        Python("import zipfile\nout = '" + archive + "'\n" + body, tree.Path("make_zip.py"));
        return ReadFile(archive);
    }

    std::string WritePackage(const std::string& archive, size_t imageSize = 1000) {
        const std::string path = tree.Path("package");
        WriteFile(path, PackageBytes(archive, imageSize));
        return path;
    }

    // The archive as GetSourceFile leaves it: archive + trailer, in the working folder.
    void PlaceTempArchive(const std::string& archive) {
        WriteFile(work + "/OrvantisTemp.zip", archive + Trailer(1000));
    }

    std::string Work(const std::string& relative) const { return work + "/" + relative; }
};

}  // namespace packagetest
