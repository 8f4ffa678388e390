// A control that records what reaches it, for tests of windows and event routing.
//
//   auto probe = testsupport::AddProbe(window, 5, 1);    // child of window, min 5 x 1
//   probe->answer = true;                                 // ProcessEvent's result
//   ... route events ...
//   EXPECT_EQ(probe->Keys(), (std::vector<panekit::KeyCode>{9}));
//
// A probe draws its area filled with `fill` (nothing when fill is 0). Read `events`
// only on the task that delivers them, or after that task has ended.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "panekit/core/base_control.h"
#include "panekit/draw/canvas.h"

namespace testsupport {

class ProbeControl : public panekit::BaseControl {
  public:
    std::vector<panekit::Event> events;
    // ProcessEvent's answer when no handler is set.
    bool answer = false;
    // Called after the event was recorded; its result is ProcessEvent's answer.
    std::function<bool(const panekit::Event&)> handler;
    char32_t fill = 0;

    void Draw() override {
        if (fill == 0 || !Visible()) return;
        panekit::canvas.FillRect(x, y, width, height, fill);
    }

    bool ProcessEvent(const panekit::Event& ev) override {
        events.push_back(ev);
        return handler ? handler(ev) : answer;
    }

    // The events of one kind, in order.
    std::vector<panekit::Event> Of(panekit::EventType type) const {
        std::vector<panekit::Event> out;
        for (const auto& ev : events) {
            if (ev.Type == type) out.push_back(ev);
        }
        return out;
    }

    // Key codes of the key events, in order.
    std::vector<panekit::KeyCode> Keys() const {
        std::vector<panekit::KeyCode> out;
        for (const auto& ev : Of(panekit::EventKey)) out.push_back(ev.Key);
        return out;
    }
};

// A probe with minimum size w x h and the given scale, added to parent (when not null)
// the way control constructors add themselves.
inline std::shared_ptr<ProbeControl> AddProbe(const panekit::ControlPtr& parent, int w, int h,
                                              int scale = 0) {
    auto probe = std::make_shared<ProbeControl>();
    probe->SetParent(parent);
    probe->SetConstraints(w, h);
    probe->SetScale(scale);
    if (parent) parent->AddChild(probe);
    return probe;
}

}  // namespace testsupport
