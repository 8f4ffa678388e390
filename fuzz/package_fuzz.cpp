// libFuzzer target for the package reader: GetSourceFile and Unzip on fuzzed packages.
// The first input byte picks the layout: with bit 0 set the rest is the whole package
// (trailer included, as fuzzed); otherwise the rest is the archive, put behind a short image
// and followed by a correct trailer. Bit 4 selects small memory bounds, so that entries are
// streamed rather than inflated in memory. Each run happens in a sandbox folder; afterwards
// nothing may exist in it but the package, a canary file and the working folder, and the
// working folder may hold nothing but the two temporary names.
#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "installer/extract_pipeline.h"
#include "installer/globals.h"
#include "installer/installer_ui.h"
#include "installer/package.h"

namespace {

class QuietUi : public InstallerUi {
  public:
    void PutLog(const std::string&) override {}
    void PutErrorLog(const std::string&) override {}
    void PutWarningLog(const std::string&) override {}
    void SetProgress(int value) override {
        if (value < 0 || value > 100) abort();
    }
    void ErrorMsgBox(const std::string&) override {}
    void WarningMsgBox(const std::string&) override {}
    int ConfirmationMsgBox2(const std::string&, int) override { return NO; }
};

const char CANARY_TEXT[] = "canary";

struct Sandbox {
    std::string root;
    std::string work;
    std::string package;
    std::string canary;

    Sandbox() {
        char templ[] = "/tmp/package-fuzz-XXXXXX";
        if (mkdtemp(templ) == nullptr) abort();
        root = templ;
        work = root + "/work";
        package = root + "/package";
        canary = root + "/canary";
        if (mkdir(work.c_str(), 0755) != 0 || chdir(work.c_str()) != 0) abort();
        std::ofstream(canary) << CANARY_TEXT;
        umask(022);
    }
    ~Sandbox() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

Sandbox& TheSandbox() {
    static Sandbox sandbox;
    return sandbox;
}

std::set<std::string> List(const std::string& folder) {
    std::set<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* ent = readdir(dir)) {
            if (strcmp(ent->d_name, ".") != 0 && strcmp(ent->d_name, "..") != 0) {
                names.insert(ent->d_name);
            }
        }
        closedir(dir);
    }
    return names;
}

void CheckNothingEscaped(const Sandbox& box) {
    const std::set<std::string> top = List(box.root);
    for (const std::string& name : top) {
        if (name != "work" && name != "package" && name != "canary") {
            fprintf(stderr, "written outside the working folder: %s\n", name.c_str());
            abort();
        }
    }
    for (const std::string& name : List(box.work)) {
        if (name != TEMP_FOLDER && name != TEMP_ZIP_FILE) {
            fprintf(stderr, "written beside the temporary folder: %s\n", name.c_str());
            abort();
        }
    }
    std::ifstream in(box.canary);
    std::string text;
    in >> text;
    if (text != CANARY_TEXT) abort();
}

void Clean(const Sandbox& box) {
    std::error_code ec;
    std::filesystem::remove_all(box.work + "/" + TEMP_FOLDER, ec);
    std::filesystem::remove(box.work + "/" + TEMP_ZIP_FILE, ec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    Sandbox& box = TheSandbox();
    const uint8_t flags = data[0];
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    {
        std::ofstream out(box.package, std::ios::binary | std::ios::trunc);
        if ((flags & 1) != 0) {
            out << rest;
        } else {
            const size_t imageLen = (flags >> 1) & 7;
            char trailer[32];
            snprintf(trailer, sizeof trailer, "%013zu\n", imageLen);
            out << std::string(imageLen, 'I') << rest << trailer;
        }
    }

    QuietUi ui;
    std::string err = GetSourceFile(ui, box.package);
    if (err.empty()) {
        ExtractOptions options;
        if ((flags & 0x10) != 0) {
            options.memoryBudget = 4096;
            options.minRingBytes = 2048;
        }
        options.workers = (flags & 0x20) != 0 ? 2 : 1;
        err = Unzip(ui, options);
    }
    if (getenv("PACKAGE_FUZZ_VERBOSE") != nullptr) {
        fprintf(stderr, "result: %s\n", err.empty() ? "extracted" : err.c_str());
    }
    CheckNothingEscaped(box);
    Clean(box);
    return 0;
}
