// Responsiveness of the installer window while a package is extracted, and its memory.
//
//   cmake --build build --target orvantis-responsive-bench
//   build/orvantis-responsive-bench [FOLDER [ENTRIES [ROUNDS]]]
//
// Makes (once, kept in FOLDER, default ./responsive-bench) a product tree of ENTRIES archive
// entries (default 10000: 100 folders of 99 files, 0 to 8 KiB each), zips it with Info-ZIP's
// `zip` and wraps it into an installer package. Then, in a fresh child process per pass, it
// builds the real installer window on the in-memory terminal, runs the real main loop and a
// redraw ticker doing the real tick every 200 ms, and runs GetSourceFile and Unzip on a task
// of their own with the Installer as their window, the way an installation run does, ROUNDS
// times (default 3, as after failed runs: the log keeps every run's lines). Meanwhile
// a key (F5, taken by the log box) is typed on the terminal every 5 to 25 ms.
//
// Printed for a pass that logs every entry and for one that drops the log lines (the redraw
// flag is still raised): RSS at start, every 1000 entries and after the extraction, the peak,
// the log's text; the key latency (typed -> handled by the log box -> shown by the next
// flush) against the 200 ms tick; ticks, redraw events posted and flushes. Prints figures
// only and exits 0 unless the package cannot be made or extracted.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "installer/host/folder_move.h"
#include "installer/host/process.h"
#include "installer/run/globals.h"
#include "installer/run/package.h"
#include "installer/window/installer.h"
#include "installer/window/startup.h"
#include "installer/window/ui_flags.h"
#include "panekit/controls/listbox.h"
#include "panekit/core/ctrlutil.h"
#include "panekit/core/panekit2_api.h"
#include "panekit/core/window.h"
#include "panekit/term/memory_terminal.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFilesPerFolder = 99;
constexpr int kSampleEvery = 1000;
constexpr auto kTick = std::chrono::milliseconds(200);

// VmRSS or VmHWM of this process in KiB.
long StatusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.compare(0, prefix.size(), prefix) == 0)
            return std::atol(line.c_str() + prefix.size());
    }
    return -1;
}

bool Fail(const std::string& what) {
    std::fprintf(stderr, "responsive-bench: %s\n", what.c_str());
    return false;
}

// The product tree, its archive made by zip, and the package around it.
bool MakePackage(int entries, const std::string& package) {
    const std::string mark = package + ".entries";
    if (std::ifstream in(mark); in) {
        int made = 0;
        if (in >> made && made == entries) return true;
    }
    std::printf("making a package of %d entries with zip (once) ...\n", entries);
    RemoveFolder("product");
    std::remove("payload.zip");
    std::mt19937 random(42);
    const int folders = (entries + kFilesPerFolder) / (kFilesPerFolder + 1);
    int made = 0;
    for (int f = 0; f < folders && made < entries; ++f) {
        char folder[64];
        std::snprintf(folder, sizeof folder, "product/module%03d", f);
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec) return Fail(std::string("cannot create ") + folder + ": " + ec.message());
        ++made;
        for (int i = 0; i < kFilesPerFolder && made < entries; ++i, ++made) {
            char name[96];
            std::snprintf(name, sizeof name, "%s/component_%04d.dat", folder, i);
            std::ofstream out(name, std::ios::binary);
            const size_t size = random() % 8192;
            std::string data;
            data.reserve(size);
            while (data.size() < size) {
                // Half text, half noise: deflate has something to do either way.
                if (random() % 2) {
                    data += "orvantis configuration value ";
                } else {
                    data += static_cast<char>(random());
                }
            }
            data.resize(size);
            out << data;
        }
    }
    if (chdir("product") != 0) return Fail("cannot enter product");
    const ProcessResult zip = RunProcess("zip", {"-q", "-r", "-X", "../payload.zip", "."},
                                         ProcessOptions{.searchPath = true});
    if (chdir("..") != 0) return Fail("cannot leave product");
    if (!zip.Succeeded()) return Fail("zip failed: " + DescribeFailure(zip) + zip.error);
    RemoveFolder("product");

    // An image of zeros, the archive, and the trailer with the archive's offset.
    constexpr long kImage = 1 << 20;
    std::ifstream payload("payload.zip", std::ios::binary);
    std::ofstream out(package, std::ios::binary);
    out << std::string(kImage, '\0') << payload.rdbuf();
    char trailer[16];
    std::snprintf(trailer, sizeof trailer, "%013ld\n", kImage);
    out << trailer;
    out.close();
    std::remove("payload.zip");
    if (!out) return Fail("cannot write " + package);
    std::ofstream(mark) << entries << "\n";
    return true;
}

// What one pass measured; handed from the child to the parent through a pipe.
struct PassResult {
    bool ok = false;
    char error[256] = {};
    long entries = 0;
    long rssStartKiB = 0;
    long peakStartKiB = 0;
    long rssAfterKiB = 0;
    long anonAfterKiB = 0;
    long peakKiB = 0;
    long logLines = 0;
    long logTextBytes = 0;
    int samples = 0;
    long rssAtKiB[64] = {};   // RSS after every kSampleEvery log calls
    long anonAtKiB[64] = {};  // its anonymous part (no mapped file pages)
    double extractSeconds = 0;
    int ticks = 0;
    int redrawsPosted = 0;
    int flushes = 0;
    int keys = 0;
    int keysLost = 0;
    double keyHandledMs[3] = {};  // median, 95th percentile, maximum
    double keyShownMs[3] = {};
};

// Forwards to the installer window; without keepLog it drops the log lines but still asks
// for the redraw they would have caused. Samples RSS every kSampleEvery lines.
class MeasuredUi : public InstallerUi {
  public:
    MeasuredUi(Installer& window, bool keepLog, PassResult& result)
        : window(window), keepLog(keepLog), result(result) {}

    void PutLog(const std::string& str_Msg) override {
        result.logLines++;
        result.logTextBytes += static_cast<long>(str_Msg.size());
        if (keepLog) {
            window.PutLog(str_Msg);
        } else {
            bl_UiRedraw = true;
        }
        if (result.logLines % kSampleEvery == 0 && result.samples < 64) {
            result.anonAtKiB[result.samples] = StatusKiB("RssAnon");
            result.rssAtKiB[result.samples++] = StatusKiB("VmRSS");
        }
    }
    void PutErrorLog(const std::string& str_Msg) override { window.PutErrorLog(str_Msg); }
    void PutWarningLog(const std::string& str_Msg) override { window.PutWarningLog(str_Msg); }
    void SetProgress(int value) override { window.SetProgress(value); }
    void ErrorMsgBox(const std::string& str_Msg) override { window.ErrorMsgBox(str_Msg); }
    void WarningMsgBox(const std::string& str_Msg) override { window.WarningMsgBox(str_Msg); }
    int ConfirmationMsgBox2(const std::string& str_Msg, int i_DefaultBtn) override {
        return window.ConfirmationMsgBox2(str_Msg, i_DefaultBtn);
    }

  private:
    Installer& window;
    const bool keepLog;
    PassResult& result;
};

// The redraw ticker's loop with counters: the real tick every 200 ms.
void Tick(const std::atomic<bool>& stop, PassResult& result) {
    auto next = Clock::now() + kTick;
    while (!stop) {
        std::this_thread::sleep_until(next);
        next += kTick;
        result.ticks++;
        if (UiRedrawTick()) result.redrawsPosted++;
    }
}

double Milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

void Summarise(std::vector<double> values, double out[3]) {
    if (values.empty()) return;
    std::sort(values.begin(), values.end());
    out[0] = values[values.size() / 2];
    out[1] = values[std::min(values.size() - 1, values.size() * 95 / 100)];
    out[2] = values.back();
}

// What the log box's key hook saw of the last F5.
struct KeyProbe {
    std::atomic<long> handled{0};
    std::atomic<long> handledAtNs{0};
    std::atomic<int> flushesWhenHandled{0};
};

// Types F5 every 5 to 25 ms until stop; each waits until the log box took it and until the
// flush that follows.
void TypeKeys(const std::atomic<bool>& stop, panekit::term::MemoryTerminal& terminal,
              KeyProbe& probe, PassResult& result, std::vector<double>& handled,
              std::vector<double>& shown) {
    std::mt19937 random(7);
    while (!stop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + random() % 21));
        if (stop) break;
        const long before = probe.handled;
        const auto typed = Clock::now();
        terminal.PushKey(panekit::KeyF5);
        result.keys++;
        while (probe.handled == before && Clock::now() - typed < std::chrono::seconds(5)) {
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        if (probe.handled == before) {
            result.keysLost++;
            continue;
        }
        const Clock::time_point handledAt{std::chrono::nanoseconds(probe.handledAtNs.load())};
        handled.push_back(Milliseconds(handledAt - typed));
        // The key's own flush follows its handling on the main loop.
        if (terminal.WaitForFlushCount(probe.flushesWhenHandled + 1, std::chrono::seconds(5))) {
            shown.push_back(Milliseconds(Clock::now() - typed));
        }
    }
}

// One pass in this (child) process: the window, the loop, the ticker, the typist and the
// extraction on a run task of its own.
void Measure(const std::string& package, int rounds, bool keepLog, PassResult& result) {
    auto terminal = std::make_shared<panekit::term::MemoryTerminal>(80, 24);
    panekit::term::InstallTerminal(terminal);
    InitProcessValues("bench");
    if (!panekit::InitLibrary()) {
        std::snprintf(result.error, sizeof result.error, "the library did not start");
        return;
    }
    p_Installer = new Installer();
    p_Installer->CreateView();

    KeyProbe probe;
    p_Installer->p_LogBox->OnKeyPress([&](panekit::KeyCode key) {
        if (key != panekit::KeyF5) return false;
        probe.handledAtNs =
            std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
                .count();
        probe.flushesWhenHandled = terminal->FlushCount();
        ++probe.handled;
        return true;
    });
    panekit::ActivateControl(p_Installer->p_View, p_Installer->p_LogBox);

    std::thread(panekit::MainLoop, &bl_UiPause).detach();
    terminal->WaitForFlushCount(1);
    const int flushesAtStart = terminal->FlushCount();

    result.rssStartKiB = StatusKiB("VmRSS");
    result.peakStartKiB = StatusKiB("VmHWM");
    std::atomic<bool> stop{false};
    std::vector<double> handled, shown;
    std::thread ticker(Tick, std::cref(stop), std::ref(result));
    std::thread typist(TypeKeys, std::cref(stop), std::ref(*terminal), std::ref(probe),
                       std::ref(result), std::ref(handled), std::ref(shown));

    MeasuredUi ui(*p_Installer, keepLog, result);
    std::string err;
    const auto start = Clock::now();
    std::thread run([&] {
        // Each round is one more run's extraction into the same window; the log keeps
        // every run's lines, as the installer's does.
        for (int round = 0; round < rounds && err.empty(); ++round) {
            EarlyExtraction extraction;
            err = GetSourceFile(ui, package, &extraction);
            if (err.empty()) err = Unzip(ui, extraction);
            RemoveFolder(TEMP_FOLDER);
        }
    });
    run.join();
    result.extractSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    result.rssAfterKiB = StatusKiB("VmRSS");
    result.anonAfterKiB = StatusKiB("RssAnon");
    result.peakKiB = StatusKiB("VmHWM");

    stop = true;
    typist.join();
    ticker.join();
    result.flushes = terminal->FlushCount() - flushesAtStart;
    result.entries = p_Installer->p_LogBox->ItemCount();
    Summarise(handled, result.keyHandledMs);
    Summarise(shown, result.keyShownMs);
    if (!err.empty()) {
        std::snprintf(result.error, sizeof result.error, "%s", err.c_str());
        return;
    }
    result.ok = true;
}

// Runs one pass in a child, so that each pass has its own peak RSS.
bool RunPass(const std::string& package, int rounds, bool keepLog, PassResult& result) {
    int fds[2];
    if (pipe(fds) != 0) return Fail("pipe failed");
    const pid_t child = fork();
    if (child < 0) return Fail("fork failed");
    if (child == 0) {
        close(fds[0]);
        PassResult measured;
        Measure(package, rounds, keepLog, measured);
        const ssize_t written = write(fds[1], &measured, sizeof measured);
        _exit(written == static_cast<ssize_t>(sizeof measured) ? 0 : 1);
    }
    close(fds[1]);
    size_t got = 0;
    auto* bytes = reinterpret_cast<char*>(&result);
    while (got < sizeof result) {
        const ssize_t n = read(fds[0], bytes + got, sizeof result - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (got != sizeof result) return Fail("the measuring process died");
    if (!result.ok) return Fail(std::string("extraction failed: ") + result.error);
    return true;
}

double MiB(long kib) { return static_cast<double>(kib) / 1024.0; }

void PrintPass(const char* title, const PassResult& r) {
    std::printf("\n%s\n", title);
    std::printf(
        "  extraction          %.2f s, %ld log calls, %ld lines in the log (%ld bytes of text)\n",
        r.extractSeconds, r.logLines, r.entries, r.logTextBytes);
    std::printf("  at start (window built, loop running): RSS %.1f MiB, peak %.1f MiB\n",
                MiB(r.rssStartKiB), MiB(r.peakStartKiB));
    std::printf("  RSS after           %.1f MiB (anonymous %.1f MiB)\n", MiB(r.rssAfterKiB),
                MiB(r.anonAfterKiB));
    std::printf("  peak RSS            %.1f MiB\n", MiB(r.peakKiB));
    std::printf("  RSS every %d lines (MiB):", kSampleEvery);
    for (int i = 0; i < r.samples; ++i) std::printf(" %.1f", MiB(r.rssAtKiB[i]));
    std::printf("\n  anonymous part (MiB):    ");
    for (int i = 0; i < r.samples; ++i) std::printf(" %.1f", MiB(r.anonAtKiB[i]));
    std::printf("\n");
    if (r.samples >= 3) {
        // From the second sample on: the first thousand entries also fill the ring.
        const double lines = static_cast<double>(r.samples - 2) * kSampleEvery;
        const auto perLine = [&](const long* at) {
            return static_cast<double>(at[r.samples - 1] - at[1]) * 1024.0 / lines;
        };
        std::printf("  growth from line %d on: RSS %.0f, anonymous %.0f bytes per line\n",
                    2 * kSampleEvery, perLine(r.rssAtKiB), perLine(r.anonAtKiB));
    }
    std::printf(
        "  ticks %d, redraw events posted %d, flushes %d (%.1f per posted event incl. keys)\n",
        r.ticks, r.redrawsPosted, r.flushes,
        static_cast<double>(r.flushes) / std::max(1, r.redrawsPosted + r.keys));
    std::printf(
        "  keys typed %d (lost %d): handled median %.2f ms, p95 %.2f ms, max %.2f ms; "
        "shown median %.2f ms, p95 %.2f ms, max %.2f ms (tick %lld ms)\n",
        r.keys, r.keysLost, r.keyHandledMs[0], r.keyHandledMs[1], r.keyHandledMs[2],
        r.keyShownMs[0], r.keyShownMs[1], r.keyShownMs[2], static_cast<long long>(kTick.count()));
}

}  // namespace

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : "responsive-bench";
    const int entries = argc > 2 ? std::atoi(argv[2]) : 10000;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 3;
    if (entries < 1 || rounds < 1 || argc > 4) {
        std::fprintf(stderr, "usage: %s [FOLDER [ENTRIES [ROUNDS]]]\n", argv[0]);
        return 2;
    }
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec || chdir(folder.c_str()) != 0) {
        Fail("cannot use " + folder);
        return 1;
    }
    const std::string package = "package";
    if (!MakePackage(entries, package)) return 1;
    struct stat st {};
    stat(package.c_str(), &st);
    std::printf("package %.1f MB, %d entries\n", static_cast<double>(st.st_size) / 1e6, entries);

    PassResult logged, silent;
    std::printf("%d rounds of copy + extraction per pass\n", rounds);
    if (!RunPass(package, rounds, true, logged) || !RunPass(package, rounds, false, silent)) {
        return 1;
    }
    PrintPass("with the log (every entry logged into the window's list box)", logged);
    PrintPass("without log lines (the redraw flag still raised per entry)", silent);
    const long lineShareKiB = logged.anonAfterKiB - silent.anonAfterKiB;
    std::printf(
        "\nlog lines' share: anonymous RSS after %+.1f MiB (%.0f bytes per line), RSS "
        "after %+.1f MiB, peak %+.1f MiB, for %ld bytes of text in %ld lines\n",
        MiB(lineShareKiB),
        static_cast<double>(lineShareKiB) * 1024.0 /
            static_cast<double>(std::max(1L, logged.entries)),
        MiB(logged.rssAfterKiB - silent.rssAfterKiB), MiB(logged.peakKiB - silent.peakKiB),
        logged.logTextBytes, logged.entries);
    return 0;
}
