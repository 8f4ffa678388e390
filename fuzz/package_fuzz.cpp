// libFuzzer target for the package reader: GetSourceFile and Unzip on fuzzed packages.
// The first input byte picks the layout: with bit 0 set the rest is the whole package
// (trailer included, as fuzzed); otherwise the rest is the archive, put behind a short image
// and followed by a correct trailer. Bit 4 selects small memory bounds, so that entries are
// streamed rather than inflated in memory.
//
// Each run happens in a sandbox folder. At start-up the process moves into a private mount
// namespace in which every mount is read-only except the sandbox (and the folders the fuzzer
// writes its own findings to), so nothing outside the sandbox can be written at all; a run
// whose error is the read-only file system's tried to and is reported as a finding. After
// each run nothing may exist in the sandbox but the package, a canary file and the working
// folder, and the working folder may hold nothing but the two temporary names.
//
// fuzz/replay_main.cpp replays the seed corpus through the same target in the normal build.
#include "fuzz/package_fuzz.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "installer/engine/extract_pipeline.h"
#include "installer/run/globals.h"
#include "installer/run/installer_ui.h"
#include "installer/run/package.h"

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
    // The folder that holds root, opened before the mount namespace is left: through it the
    // emptied root can be removed at the end, when it is no longer writable from inside.
    int parentFd = -1;
    bool ownMount = false;

    Sandbox() {
        char templ[] = "/tmp/package-fuzz-XXXXXX";
        if (mkdtemp(templ) == nullptr) abort();
        root = templ;
        work = root + "/work";
        package = root + "/package";
        canary = root + "/canary";
        parentFd = open("/tmp", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (mkdir(work.c_str(), 0755) != 0 || chdir(work.c_str()) != 0) abort();
        std::ofstream(canary) << CANARY_TEXT;
        umask(022);
    }
    ~Sandbox() {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(root, ec)) {
            std::filesystem::remove_all(entry.path(), ec);
        }
        if (ownMount) umount2(root.c_str(), MNT_DETACH);
        if (parentFd >= 0) {
            unlinkat(parentFd, std::filesystem::path(root).filename().c_str(), AT_REMOVEDIR);
        } else {
            std::filesystem::remove_all(root, ec);
        }
    }
};

Sandbox& TheSandbox() {
    static Sandbox sandbox;
    return sandbox;
}

// ---- Confinement ---------------------------------------------------------------------------

std::string SystemError(const std::string& what) { return what + ": " + strerror(errno); }

bool WriteText(const std::string& path, const std::string& text) {
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return ok;
}

// A mount namespace of our own: as root directly, else inside a user namespace of our own
// in which we are root (possible only while the process has one thread).
std::string EnterMountNamespace() {
    if (unshare(CLONE_NEWNS) == 0) return "";
    const std::string asRoot = SystemError("unshare(CLONE_NEWNS)");
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
        return asRoot + "; " + SystemError("unshare(CLONE_NEWUSER | CLONE_NEWNS)");
    }
    if (!WriteText("/proc/self/setgroups", "deny") ||
        !WriteText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !WriteText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
        return SystemError("mapping the user namespace's ids");
    }
    return "";
}

// Mount points as /proc/self/mountinfo lists them (octal escapes undone).
std::vector<std::string> MountPoints() {
    std::vector<std::string> points;
    std::ifstream in("/proc/self/mountinfo");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string id, parent, device, rootOfMount, point;
        fields >> id >> parent >> device >> rootOfMount >> point;
        std::string plain;
        for (size_t k = 0; k < point.size(); ++k) {
            if (point[k] == '\\' && k + 3 < point.size()) {
                plain += static_cast<char>(std::stoi(point.substr(k + 1, 3), nullptr, 8));
                k += 3;
            } else {
                plain += point[k];
            }
        }
        points.push_back(plain);
    }
    return points;
}

bool IsWithin(const std::string& path, const std::string& folder) {
    return path == folder || (path.size() > folder.size() && path[folder.size()] == '/' &&
                              path.compare(0, folder.size(), folder) == 0);
}

// The flags a bind remount must repeat: in a user namespace the inherited ones are locked.
unsigned long KeptFlags(const std::string& point) {
    struct statvfs st {};
    if (statvfs(point.c_str(), &st) != 0) return 0;
    unsigned long flags = 0;
    if (st.f_flag & ST_NOSUID) flags |= MS_NOSUID;
    if (st.f_flag & ST_NODEV) flags |= MS_NODEV;
    if (st.f_flag & ST_NOEXEC) flags |= MS_NOEXEC;
    if (st.f_flag & ST_NOATIME) flags |= MS_NOATIME;
    if (st.f_flag & ST_NODIRATIME) flags |= MS_NODIRATIME;
    if (st.f_flag & ST_RELATIME) flags |= MS_RELATIME;
    return flags;
}

// Makes every mount read-only but the writable folders, each bound onto itself first.
std::string ConfineWrites(Sandbox& box, const std::vector<std::string>& alsoWritable) {
    std::string err = EnterMountNamespace();
    if (!err.empty()) return err;
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return SystemError("making the mounts private");
    }
    std::vector<std::string> writable = {box.root};
    for (const std::string& folder : alsoWritable) {
        char resolved[PATH_MAX];
        if (realpath(folder.c_str(), resolved) == nullptr) return SystemError("realpath " + folder);
        writable.push_back(resolved);
    }
    for (const std::string& folder : writable) {
        if (mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) {
            return SystemError("bind " + folder);
        }
    }
    box.ownMount = true;
    for (const std::string& point : MountPoints()) {
        bool keep = false;
        for (const std::string& folder : writable) keep = keep || IsWithin(point, folder);
        if (keep) continue;
        const unsigned long flags = MS_REMOUNT | MS_BIND | MS_RDONLY | KeptFlags(point);
        if (mount(nullptr, point.c_str(), nullptr, flags, nullptr) != 0) {
            return SystemError("remount read-only " + point);
        }
    }
    // The working folder again, through this namespace's mounts.
    if (chdir(box.work.c_str()) != 0) return SystemError("chdir " + box.work);
    const std::string probe = box.root + ".probe";
    const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EROFS) {
        if (fd >= 0) {
            close(fd);
            unlink(probe.c_str());
        }
        return "a file beside the sandbox could still be created";
    }
    return "";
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

// Outside the sandbox every file system is read-only: an error that says so comes from a
// write the reader tried there.
void CheckNoWriteWasTriedOutside(const std::string& err) {
    static const std::string READ_ONLY = std::string(": ") + strerror(EROFS);
    if (err.size() >= READ_ONLY.size() &&
        err.compare(err.size() - READ_ONLY.size(), READ_ONLY.size(), READ_ONLY) == 0) {
        fprintf(stderr, "tried to write outside the sandbox: %s\n", err.c_str());
        abort();
    }
}

void Clean(const Sandbox& box) {
    std::error_code ec;
    std::filesystem::remove_all(box.work + "/" + TEMP_FOLDER, ec);
    std::filesystem::remove(box.work + "/" + TEMP_ZIP_FILE, ec);
}

// The folders libFuzzer itself writes to: the first corpus folder (new units), the folder of
// -artifact_prefix or -exact_artifact_path, and those listed in PACKAGE_FUZZ_WRITABLE
// (colon-separated).
std::vector<std::string> FuzzerOutputFolders(int argc, char** argv) {
    std::vector<std::string> folders;
    bool corpusSeen = false;
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        for (const std::string flag : {"-artifact_prefix=", "-exact_artifact_path="}) {
            if (arg.rfind(flag, 0) == 0) {
                const std::string value = arg.substr(flag.size());
                const std::string folder =
                    !value.empty() && value.back() == '/'
                        ? value
                        : std::filesystem::path(value).parent_path().string();
                folders.push_back(folder.empty() ? "." : folder);
            }
        }
        struct stat st {};
        if (!corpusSeen && arg[0] != '-' && stat(arg.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            folders.push_back(arg);
            corpusSeen = true;
        }
    }
    if (const char* extra = getenv("PACKAGE_FUZZ_WRITABLE")) {
        std::istringstream list(extra);
        std::string folder;
        while (std::getline(list, folder, ':')) {
            if (!folder.empty()) folders.push_back(folder);
        }
    }
    return folders;
}

}  // namespace

std::string PackageFuzzSetUp(const std::vector<std::string>& alsoWritable) {
    return ConfineWrites(TheSandbox(), alsoWritable);
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    const std::string err = PackageFuzzSetUp(FuzzerOutputFolders(*argc, *argv));
    if (!err.empty()) {
        fprintf(stderr,
                "package_fuzz: cannot make everything but the sandbox read-only (%s); run as "
                "root or where user namespaces are allowed\n",
                err.c_str());
        exit(1);
    }
    return 0;
}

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
            options.minWorkerBytes = 2048;
        }
        options.workers = (flags & 0x20) != 0 ? 2 : 1;
        err = Unzip(ui, options);
    }
    if (getenv("PACKAGE_FUZZ_VERBOSE") != nullptr) {
        fprintf(stderr, "result: %s\n", err.empty() ? "extracted" : err.c_str());
    }
    CheckNoWriteWasTriedOutside(err);
    CheckNothingEscaped(box);
    Clean(box);
    return 0;
}
