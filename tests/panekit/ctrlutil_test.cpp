// The tree functions: hit lookup, focus, Tab order and event delivery over a tree of
// mixed controls.
#include "panekit/core/ctrlutil.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "panekit/controls/frame.h"
#include "panekit/controls/label.h"
#include "panekit/core/base_control.h"

namespace panekit {
namespace {

// A control that records the events it receives and whether it was active at the time.
class Probe : public BaseControl {
  public:
    struct Seen {
        EventType type;
        std::int64_t x;
        Control* target;
        bool activeThen;
    };

    bool ProcessEvent(const Event& ev) override {
        seen.push_back({ev.Type, ev.X, ev.Target, Active()});
        return answer;
    }
    void Draw() override {}

    // Hides the control without SetVisible's follow-up posting.
    void HideQuietly() {
        std::unique_lock lock(mtx);
        hidden = true;
    }

    std::vector<Seen> seen;
    bool answer = true;
};

std::shared_ptr<Probe> AddProbe(const ControlPtr& parent, int w, int h) {
    auto p = std::make_shared<Probe>();
    p->SetParent(parent);
    p->SetSize(w, h);
    p->SetConstraints(w, h);
    parent->AddChild(p);
    return p;
}

std::shared_ptr<BaseControl> Root(int w, int h) {
    auto root = NewBaseControl();
    root->SetPack(Vertical);
    root->SetSize(w, h);
    root->SetPaddings(1, 1);
    return root;
}

// The tree of a small form, laid out by the base (window 40 x 12 at (0, 0), vertical,
// paddings 1):
//   row 1  button (disabled tab stop)
//   row 2  label "Name" (no tab stop)
//   row 3  frame (borderless, horizontal): edit1 at x 1..8, edit2 at x 9..16
//   -      hidden box holding edit3 (takes no room)
//   row 4  box (no tab stop, disabled) holding edit4 at x 1..8
// Every child of the window is 38 wide: children fill the inner width across the
// stacking direction. Rows 5 to 10 hold no control.
struct Form {
    Form() {
        window = Root(40, 12);
        button = AddProbe(window, 10, 1);
        button->SetEnabled(false);
        label = CreateLabel(window, AutoSize, AutoSize, "Name", Fixed);
        frame = CreateFrame(window, AutoSize, 1, BorderNone, Fixed);
        edit1 = AddProbe(frame, 8, 1);
        edit2 = AddProbe(frame, 8, 1);
        hiddenBox = AddProbe(window, 20, 1);
        edit3 = AddProbe(hiddenBox, 8, 1);
        hiddenBox->HideQuietly();
        disabledBox = AddProbe(window, 20, 1);
        disabledBox->SetTabStop(false);
        disabledBox->SetEnabled(false);
        edit4 = AddProbe(disabledBox, 8, 1);
        window->ResizeChildren();
        window->PlaceChildren();
    }

    std::vector<std::shared_ptr<Probe>> Probes() const {
        return {button, edit1, edit2, hiddenBox, edit3, disabledBox, edit4};
    }

    std::shared_ptr<BaseControl> window;
    std::shared_ptr<Probe> button;
    std::shared_ptr<Label> label;
    std::shared_ptr<Frame> frame;
    std::shared_ptr<Probe> edit1, edit2, hiddenBox, edit3, disabledBox, edit4;
};

TEST(CtrlUtilTest, FormLayoutAsExpected) {
    Form f;
    EXPECT_EQ(f.button->Pos(), std::make_pair(1, 1));
    EXPECT_EQ(f.button->Size(), std::make_pair(38, 1));
    EXPECT_EQ(f.label->Pos(), std::make_pair(1, 2));
    EXPECT_EQ(f.frame->Pos(), std::make_pair(1, 3));
    EXPECT_EQ(f.frame->Size(), std::make_pair(38, 1));
    EXPECT_EQ(f.edit1->Pos(), std::make_pair(1, 3));
    EXPECT_EQ(f.edit2->Pos(), std::make_pair(9, 3));
    EXPECT_EQ(f.edit4->Pos(), std::make_pair(1, 4));
}

// Only tab stops that are enabled and visible with all their ancestors take part; a
// disabled container does not disable its children.
TEST(CtrlUtilTest, TabOrderSkipsDisabledHiddenAndNonTabStops) {
    Form f;
    const ControlPtr w = f.window;
    const ControlPtr e1 = f.edit1, e2 = f.edit2, e4 = f.edit4;
    const struct {
        ControlPtr curr;
        bool next;
        ControlPtr expected;
    } cases[] = {
        {e1, true, e2},        {e2, true, e4},      {e4, true, e1},  // wraps to the first
        {e1, false, e4},                                             // wraps to the last
        {e2, false, e1},       {f.label, true, e1}, {f.label, false, e1},
        {f.button, false, e1}, {nullptr, true, e1}, {f.edit3, true, e1},
    };
    for (const auto& tc : cases) {
        EXPECT_EQ(NextControl(w, tc.curr, tc.next), tc.expected);
    }

    f.disabledBox->HideQuietly();
    EXPECT_EQ(NextControl(w, e2, true), e1);
    EXPECT_EQ(NextControl(w, e1, false), e2);

    f.edit1->SetTabStop(false);
    f.edit2->SetEnabled(false);
    EXPECT_EQ(NextControl(w, nullptr, true), nullptr);
}

TEST(CtrlUtilTest, FreshTreeIsActiveEverywhere) {
    Form f;
    for (const auto& p : f.Probes()) EXPECT_TRUE(p->Active());
    EXPECT_TRUE(f.label->Active());
    // The first descendant in pre-order, disabled or not.
    EXPECT_EQ(ActiveControl(f.window), f.button);
    EXPECT_EQ(FindFirstActiveControl(f.frame), f.edit1);
}

TEST(CtrlUtilTest, ActivateControlLeavesOneActiveDescendant) {
    Form f;
    ASSERT_TRUE(ActivateControl(f.window, f.edit2));
    for (const auto& p : f.Probes()) EXPECT_EQ(p->Active(), p == f.edit2);
    EXPECT_FALSE(f.label->Active());
    EXPECT_FALSE(f.frame->Active());
    EXPECT_TRUE(f.window->Active());  // the parent itself is left alone
    EXPECT_EQ(ActiveControl(f.window), f.edit2);

    // Deactivation first tells every active descendant, hidden ones included.
    ASSERT_EQ(f.edit3->seen.size(), 1u);
    EXPECT_EQ(f.edit3->seen[0].type, EventActivate);
    EXPECT_EQ(f.edit3->seen[0].x, 0);
    EXPECT_FALSE(f.edit3->seen[0].activeThen);
    // The new one hears of it while still inactive.
    ASSERT_EQ(f.edit2->seen.size(), 2u);
    EXPECT_EQ(f.edit2->seen[1].type, EventActivate);
    EXPECT_EQ(f.edit2->seen[1].x, 1);
    EXPECT_FALSE(f.edit2->seen[1].activeThen);

    // Already inactive controls hear nothing more.
    f.edit3->seen.clear();
    EXPECT_TRUE(ActivateControl(f.window, f.edit1));
    EXPECT_TRUE(f.edit3->seen.empty());

    auto stranger = NewBaseControl();
    EXPECT_FALSE(ActivateControl(f.window, stranger));
    EXPECT_EQ(ActiveControl(f.window), nullptr);  // everything was deactivated anyway

    EXPECT_TRUE(ActivateControl(f.window, f.window));  // the parent counts as in the tree
}

TEST(CtrlUtilTest, ChildAtFindsTheDeepestVisibleControl) {
    Form f;
    const ControlPtr w = f.window;
    const struct {
        int x, y;
        ControlPtr expected;
    } cases[] = {
        // Children take the whole inner width of the vertical window.
        {1, 1, f.button}, {38, 1, f.button}, {4, 2, f.label}, {2, 3, f.edit1},
        {16, 3, f.edit2}, {30, 3, f.frame},  {3, 4, f.edit4}, {25, 4, f.disabledBox},
        {25, 6, w},       {0, 0, w},         {39, 11, w},     {40, 3, nullptr},
        {-1, 3, nullptr}, {5, 12, nullptr},
    };
    for (const auto& tc : cases) {
        EXPECT_EQ(ChildAt(w, tc.x, tc.y), tc.expected) << tc.x << "," << tc.y;
    }

    // A hidden control is passed by even where it covers the cell.
    f.hiddenBox->SetPos(0, 0);
    f.hiddenBox->SetSize(40, 12);
    EXPECT_EQ(ChildAt(w, 25, 6), w);
}

TEST(CtrlUtilTest, FindChildSearchesTheWholeTree) {
    Form f;
    EXPECT_EQ(FindChild(f.window, f.window.get()), f.window);
    EXPECT_EQ(FindChild(f.window, f.edit3.get()), f.edit3);
    EXPECT_EQ(FindChild(f.frame, f.edit4.get()), nullptr);
}

TEST(CtrlUtilTest, LinearListIsPreOrderAndVisitsChildrenOfRejectedControls) {
    Form f;
    ControlList tabStops =
        getLinearControlList(f.window, [](const ControlPtr& c) { return c->TabStop(); });
    EXPECT_EQ(tabStops, (ControlList{f.button, f.edit1, f.edit2, f.hiddenBox, f.edit3, f.edit4}));

    ControlList all = getLinearControlList(f.window, [](const ControlPtr&) { return true; });
    EXPECT_EQ(all, (ControlList{f.button, f.label, f.frame, f.edit1, f.edit2, f.hiddenBox, f.edit3,
                                f.disabledBox, f.edit4}));

    EXPECT_EQ(FindFirstControl(f.window, [](const ControlPtr& c) { return !c->Visible(); }),
              f.hiddenBox);
    EXPECT_EQ(FindFirstControl(f.window, [](const ControlPtr&) { return false; }), nullptr);
}

Event LeftPress(int x, int y) {
    Event ev = BareEvent(EventMouse);
    ev.Key = MouseLeft;
    ev.X = x;
    ev.Y = y;
    return ev;
}

TEST(CtrlUtilTest, LeftPressActivatesAndReachesTheControlUnderIt) {
    Form f;
    ActivateControl(f.window, f.edit1);
    for (const auto& p : f.Probes()) p->seen.clear();

    f.edit2->answer = false;
    EXPECT_FALSE(SendEventToChild(f.window, LeftPress(12, 3)));  // edit2's own answer
    EXPECT_TRUE(f.edit2->Active());
    EXPECT_FALSE(f.edit1->Active());
    ASSERT_EQ(f.edit2->seen.size(), 2u);
    EXPECT_EQ(f.edit2->seen[0].type, EventActivate);
    EXPECT_EQ(f.edit2->seen[1].type, EventMouse);
    EXPECT_EQ(f.edit2->seen[1].target, f.edit2.get());
    EXPECT_TRUE(f.edit2->seen[1].activeThen);

    // A press where no child lies delivers nothing.
    f.edit2->seen.clear();
    EXPECT_FALSE(SendEventToChild(f.window, LeftPress(25, 6)));
    EXPECT_TRUE(f.edit2->seen.empty());
    EXPECT_TRUE(f.edit2->Active());
}

TEST(CtrlUtilTest, OtherEventsGoToTheActiveControl) {
    Form f;
    ActivateControl(f.window, f.edit4);
    f.edit4->seen.clear();

    Event key = BareEvent(EventKey);
    key.Key = KeyArrowDown;
    EXPECT_TRUE(SendEventToChild(f.window, key));
    ASSERT_EQ(f.edit4->seen.size(), 1u);
    EXPECT_EQ(f.edit4->seen[0].target, f.edit4.get());

    Event release = BareEvent(EventMouse);  // not a left press: no hit lookup
    release.Key = MouseRelease;
    release.X = 12;
    release.Y = 3;
    EXPECT_TRUE(SendEventToChild(f.window, release));
    EXPECT_EQ(f.edit4->seen.size(), 2u);
    EXPECT_TRUE(f.edit2->seen.size() == 1u);  // only its deactivation

    DeactivateControls(f.window);
    EXPECT_FALSE(SendEventToChild(f.window, key));
}

TEST(CtrlUtilTest, ClippedAncestorAlsoSeesTheEvent) {
    auto root = Root(30, 10);
    auto scroller = AddProbe(root, 20, 5);
    scroller->SetClipped(true);
    scroller->answer = false;
    auto inner = AddProbe(scroller, 5, 1);
    ActivateControl(root, inner);
    scroller->seen.clear();
    inner->seen.clear();

    Event key = BareEvent(EventKey);
    key.Key = KeyTab;
    EXPECT_TRUE(SendEventToChild(root, key));  // the child's answer, not the container's
    ASSERT_EQ(inner->seen.size(), 1u);
    ASSERT_EQ(scroller->seen.size(), 1u);
    EXPECT_EQ(scroller->seen[0].type, EventKey);
    EXPECT_EQ(scroller->seen[0].target, inner.get());

    EXPECT_EQ(ClippedParent(inner), scroller);
    EXPECT_EQ(ClippedParent(scroller), scroller);  // no clipped ancestor: itself
    EXPECT_EQ(ClippedParent(root), root);
}

TEST(CtrlUtilTest, RectangleHelpers) {
    auto c = NewBaseControl();
    c->SetPos(4, 2);
    c->SetSize(10, 6);
    c->SetPaddings(2, 1);
    EXPECT_EQ(CalcClipper(c), std::make_tuple(6, 3, 6, 4));

    const struct {
        int x, y, w, h;
        bool inside;
    } rects[] = {
        {4, 2, 10, 6, true},  {0, 0, 20, 20, true}, {5, 2, 10, 6, false},
        {4, 3, 10, 6, false}, {4, 2, 9, 6, false},  {4, 2, 10, 5, false},
    };
    for (const auto& r : rects) {
        EXPECT_EQ(ControlInRect(c, r.x, r.y, r.w, r.h), r.inside)
            << r.x << "," << r.y << "," << r.w << "," << r.h;
    }
}

TEST(CtrlUtilTest, MouseClickEvents) {
    const struct {
        EventType type;
        KeyCode key;
        bool click;
    } cases[] = {
        {EventClick, 0, true},
        {EventClick, MouseRelease, true},
        {EventMouse, MouseLeft, true},
        {EventMouse, MouseRight, false},
        {EventMouse, MouseRelease, false},
        {EventKey, MouseLeft, false},
    };
    for (const auto& tc : cases) {
        Event ev = BareEvent(tc.type);
        ev.Key = tc.key;
        EXPECT_EQ(IsMouseClickEvent(ev), tc.click) << tc.type << " " << tc.key;
    }
}

}  // namespace
}  // namespace panekit
