// Runs the toolkit's real main loop on a thread of its own for the length of a test.
//
//   testsupport::TestScreen screen(80, 24);
//   panekit::InitLibrary();                      // on the memory terminal of screen
//   testsupport::RunningLoop loop;               // MainLoop(nullptr) on its thread
//   screen.terminal().PushKey(panekit::KeyEnter);
//   ...
//   loop.Stop();                                 // or let the destructor do it
//
// Stop posts the quit request and joins the thread. The loop's input poller stays
// blocked on the memory terminal afterwards, as it does in the program after MainLoop
// returns.
#pragma once

#include <functional>
#include <thread>

#include "panekit/core/panekit2_api.h"

namespace testsupport {

class RunningLoop {
  public:
    using Runner = std::function<void(const std::function<void()>& runLoop)>;

    // around, when given, runs on the loop's thread and must call runLoop: it can hold a
    // guard for the whole run (for instance one that changes the thread's capabilities).
    explicit RunningLoop(Runner around = {})
        : thread([around = std::move(around)] {
              const std::function<void()> runLoop = [] { panekit::MainLoop(nullptr); };
              if (around) {
                  around(runLoop);
              } else {
                  runLoop();
              }
          }) {}
    ~RunningLoop() { Stop(); }
    RunningLoop(const RunningLoop&) = delete;
    RunningLoop& operator=(const RunningLoop&) = delete;

    void Stop() {
        if (!thread.joinable()) return;
        panekit::Stop();
        thread.join();
    }

  private:
    std::thread thread;
};

}  // namespace testsupport
