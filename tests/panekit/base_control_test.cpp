// Layout, sizes, tree changes and visibility of the control base.
#include "panekit/core/base_control.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <vector>

#include "support/screen.h"

namespace panekit {
namespace {

using Sizes = std::vector<std::pair<int, int>>;

// A leaf whose minimal size is its constraints.
std::shared_ptr<BaseControl> Leaf(const ControlPtr& parent, int minW, int minH, int scale) {
    auto c = NewBaseControl();
    c->SetParent(parent);
    c->SetConstraints(minW, minH);
    c->SetScale(scale);
    if (parent) parent->AddChild(c);
    return c;
}

std::shared_ptr<BaseControl> Box(int w, int h, PackType pack, int pad, int gap) {
    auto box = NewBaseControl();
    box->SetPack(pack);
    box->SetSize(w, h);
    box->SetPaddings(pad, pad);
    box->SetGaps(gap, gap);
    return box;
}

Sizes SizesOf(const ControlPtr& parent) {
    Sizes out;
    for (const auto& c : parent->Children()) out.push_back(c->Size());
    return out;
}

Sizes PositionsOf(const ControlPtr& parent) {
    Sizes out;
    for (const auto& c : parent->Children()) out.push_back(c->Pos());
    return out;
}

// Collects what SetVisible's follow-up task posts.
class PostedEvents {
  public:
    PostedEvents()
        : poster([this](const Event& ev) {
              std::lock_guard lock(mutex);
              events.push_back(ev);
              changed.notify_all();
          }) {}

    // Waits (generous deadline) until count events arrived; returns them.
    std::vector<Event> WaitFor(std::size_t count) {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, std::chrono::seconds(10), [&] { return events.size() >= count; });
        return events;
    }

  private:
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Event> events;
    // Last: installed once the members it fills exist, removed before they go.
    ScopedControlEventPoster poster;
};

TEST(BaseControlTest, NewControlHasItsDefaults) {
    std::int64_t before = globalRefId.load();
    auto c = NewBaseControl();
    EXPECT_GT(c->RefID(), before);
    EXPECT_NE(NewBaseControl()->RefID(), c->RefID());
    EXPECT_EQ(c->Title(), "");
    EXPECT_EQ(c->Pos(), std::make_pair(0, 0));
    EXPECT_EQ(c->Size(), std::make_pair(0, 0));
    EXPECT_EQ(c->Constraints(), std::make_pair(0, 0));
    EXPECT_EQ(c->Scale(), 0);
    EXPECT_TRUE(c->TabStop());
    EXPECT_TRUE(c->Enabled());
    EXPECT_TRUE(c->Visible());
    EXPECT_TRUE(c->Active());
    EXPECT_FALSE(c->Modal());
    EXPECT_FALSE(c->Clipped());
    EXPECT_EQ(c->Align(), AlignLeft);
    EXPECT_EQ(c->Pack(), Horizontal);
    EXPECT_EQ(c->Paddings(), std::make_pair(0, 0));
    EXPECT_EQ(c->Gaps(), std::make_pair(0, 0));
    EXPECT_EQ(c->Parent(), nullptr);
    EXPECT_TRUE(c->Children().empty());
    EXPECT_EQ(c->TextColor(), 0);
    EXPECT_EQ(c->ActiveColors(), std::make_pair(ColorAttr{0}, ColorAttr{0}));
}

TEST(BaseControlTest, SettersIgnoreNegativePaddingsGapsAndScale) {
    auto c = NewBaseControl();
    c->SetPaddings(3, 4);
    c->SetPaddings(KeepValue, 2);
    EXPECT_EQ(c->Paddings(), std::make_pair(3, 2));
    c->SetGaps(1, 5);
    c->SetGaps(7, -1);
    EXPECT_EQ(c->Gaps(), std::make_pair(7, 5));
    c->SetScale(2);
    c->SetScale(-1);
    EXPECT_EQ(c->Scale(), 2);
    c->SetScale(0);
    EXPECT_EQ(c->Scale(), 0);
}

TEST(BaseControlTest, SizeNeverGoesBelowTheMinimum) {
    auto c = NewBaseControl();
    c->SetSize(10, 4);
    c->SetConstraints(12, 2);  // grows the width only
    EXPECT_EQ(c->Size(), std::make_pair(12, 4));
    c->SetSize(3, 1);
    EXPECT_EQ(c->Size(), std::make_pair(12, 2));
    c->SetConstraints(0, 0);  // lowering the minimum never shrinks
    EXPECT_EQ(c->Size(), std::make_pair(12, 2));
    c->SetSize(3, 1);
    EXPECT_EQ(c->Size(), std::make_pair(3, 1));
    c->SetSize(-5, 0);  // only the minimum bounds it
    EXPECT_EQ(c->Size(), std::make_pair(0, 0));
}

TEST(BaseControlTest, SetParentOnlyWhileThereIsNone) {
    auto a = NewBaseControl();
    auto b = NewBaseControl();
    auto c = NewBaseControl();
    c->SetParent(a);
    c->SetParent(b);
    EXPECT_EQ(c->Parent(), a);
}

TEST(BaseControlTest, EnabledIsTheControlsOwnFlag) {
    auto box = Box(20, 3, Horizontal, 0, 0);
    auto child = Leaf(box, 5, 1, 0);
    box->SetEnabled(false);
    EXPECT_FALSE(box->Enabled());
    EXPECT_TRUE(child->Enabled());
}

struct ShareCase {
    const char* name;
    int width;
    Sizes expected;  // widths x heights of the three children
};

// Three children of minimal width 5 and scales 1, 2, 0 in a box with padX 1 and gapX 1.
TEST(BaseControlTest, HorizontalSharesOfSpareSpace) {
    const ShareCase cases[] = {
        // fullWidth = 30 - 2 - 2 = 26, diff = 11, aStep = 3: 5+3, the last share takes
        // the remaining 8, and the fixed child stays at 5.
        {"room", 30, {{8, 3}, {13, 3}, {5, 3}}},
        // fullWidth 16, diff 1, aStep 0: only the last share gets the 1.
        {"tight", 20, {{5, 3}, {6, 3}, {5, 3}}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        auto box = Box(tc.width, 5, Horizontal, 1, 1);
        Leaf(box, 5, 1, 1);
        Leaf(box, 5, 1, 2);
        Leaf(box, 5, 1, 0);
        EXPECT_EQ(SizesOf(box), tc.expected);
    }
}

TEST(BaseControlTest, PlaceChildrenStacksFromTheInnerEdge) {
    auto box = Box(30, 5, Horizontal, 1, 1);
    box->SetPos(2, 3);
    box->SetAlign(AlignRight);  // plays no part in placing
    Leaf(box, 5, 1, 1);
    Leaf(box, 5, 1, 2);
    Leaf(box, 5, 1, 0);
    box->PlaceChildren();
    EXPECT_EQ(PositionsOf(box), (Sizes{{3, 4}, {3 + 8 + 1, 4}, {3 + 8 + 1 + 13 + 1, 4}}));
}

TEST(BaseControlTest, ShortRoomNeverShrinksBelowAMinimum) {
    auto box = Box(30, 5, Horizontal, 1, 1);
    Leaf(box, 5, 1, 1);
    Leaf(box, 5, 1, 2);
    Leaf(box, 5, 1, 0);
    box->SetConstraints(0, 0);
    box->SetSize(14, 5);  // fullWidth 10 against a minimal sum of 15
    box->ResizeChildren();
    EXPECT_EQ(SizesOf(box), (Sizes{{5, 3}, {5, 3}, {5, 3}}));
}

// Children whose own minimum is below their content let a negative share show: the
// share per scale unit is truncated toward zero (-5 / 3 gives -1, not -2).
TEST(BaseControlTest, NegativeShareIsTruncatedTowardZero) {
    auto box = Box(40, 3, Horizontal, 0, 0);
    std::vector<std::shared_ptr<BaseControl>> inner;
    for (int sc : {2, 1}) {
        auto holder = NewBaseControl();
        holder->SetParent(box);
        holder->SetScale(sc);
        box->AddChild(holder);
        Leaf(holder, 10, 1, 0);
        holder->SetConstraints(0, 0);
    }
    box->SetConstraints(0, 0);
    box->SetSize(15, 3);  // diff = 15 - 20 = -5, totalSc 3
    box->ResizeChildren();
    // -1 * 2 for the first; the last share takes the remaining -3.
    EXPECT_EQ(SizesOf(box), (Sizes{{8, 3}, {7, 3}}));
}

// 16777219 is not representable in single precision: it becomes 16777220, so the first
// of two equal shares gets 8388610 and the last the remaining 8388609.
TEST(BaseControlTest, ShareIsComputedInSinglePrecision) {
    auto box = Box(16777219, 1, Horizontal, 0, 0);
    Leaf(box, 0, 1, 1);
    Leaf(box, 0, 1, 1);
    EXPECT_EQ(SizesOf(box), (Sizes{{8388610, 1}, {8388609, 1}}));
}

TEST(BaseControlTest, AllFixedChildrenKeepTheirMinimalSize) {
    auto box = Box(10, 20, Vertical, 1, 1);
    Leaf(box, 3, 2, 0);
    Leaf(box, 4, 5, 0);
    EXPECT_EQ(SizesOf(box), (Sizes{{8, 2}, {8, 5}}));
    EXPECT_EQ(PositionsOf(box), (Sizes{{1, 1}, {1, 4}}));
}

TEST(BaseControlTest, HiddenChildTakesNoRoomAndNoGap) {
    auto box = Box(10, 20, Vertical, 0, 2);
    auto a = Leaf(box, 3, 2, 0);
    auto b = Leaf(box, 3, 4, 0);
    auto c = Leaf(box, 3, 1, 1);
    EXPECT_EQ(box->MinimalSize(), std::make_pair(3, 2 + 4 + 1 + 2 * 2));
    PostedEvents posted;
    b->SetVisible(false);
    posted.WaitFor(1);  // the layout request
    EXPECT_EQ(box->MinimalSize(), std::make_pair(3, 2 + 1 + 2));
    box->ResizeChildren();
    box->PlaceChildren();
    // fullHeight = 20 - 2, minSum 3: c takes the remaining 15.
    EXPECT_EQ(c->Size(), std::make_pair(10, 16));
    EXPECT_EQ(c->Pos(), std::make_pair(0, 4));
    EXPECT_EQ(box->ChildrenScale(), 1);
}

TEST(BaseControlTest, AnOverriddenPosterComesBackWhenTheInnerOverrideGoes) {
    auto box = Box(10, 20, Vertical, 0, 2);
    auto a = Leaf(box, 3, 2, 0);
    PostedEvents outer;
    {
        PostedEvents inner;
        a->SetVisible(false);
        EXPECT_EQ(inner.WaitFor(1).size(), 1u);
    }
    a->SetVisible(true);
    // The outer override receives again; before, leaving the inner one restored the
    // default poster and the outer one saw nothing.
    EXPECT_EQ(outer.WaitFor(1).size(), 1u);
}

TEST(BaseControlTest, ClippedChildTakesAGapButNotItsSizeInMinimalSize) {
    auto box = Box(10, 10, Horizontal, 1, 1);
    Leaf(box, 4, 2, 0);
    auto scroller = NewBaseControl();
    scroller->SetClipped(true);
    scroller->SetConstraints(6, 8);
    scroller->SetParent(box);
    box->AddChild(scroller);
    // 2*1 + 1 gap + 4; the clipped child's 6 x 8 is not counted.
    EXPECT_EQ(box->MinimalSize(), std::make_pair(7, 4));
    // ResizeChildren still counts its minimal width: 10 - 2 - 1 - 4 - 6 = -3 spare.
    box->ResizeChildren();
    EXPECT_EQ(SizesOf(box), (Sizes{{4, 8}, {6, 8}}));
}

TEST(BaseControlTest, MinimalSizeFollowsThePackDirection) {
    auto h = Box(0, 0, Horizontal, 2, 3);
    h->SetConstraints(1, 1);
    EXPECT_EQ(h->MinimalSize(), std::make_pair(1, 1));  // no visible children
    Leaf(h, 4, 1, 0);
    Leaf(h, 5, 3, 0);
    EXPECT_EQ(h->MinimalSize(), std::make_pair(4 + 4 + 3 + 5, 3 + 4));

    auto v = Box(0, 0, Vertical, 2, 3);
    Leaf(v, 4, 1, 0);
    Leaf(v, 5, 3, 0);
    EXPECT_EQ(v->MinimalSize(), std::make_pair(5 + 4, 4 + 3 + 1 + 3));
}

TEST(BaseControlTest, ChildrenScaleIsOwnScaleWithoutVisibleChildren) {
    auto box = Box(10, 3, Horizontal, 0, 0);
    box->SetScale(4);
    EXPECT_EQ(box->ChildrenScale(), 4);
    Leaf(box, 1, 1, 2);
    Leaf(box, 1, 1, 3);
    EXPECT_EQ(box->ChildrenScale(), 5);
}

// root (vertical, paddings 1) > frame (horizontal, paddings 1) > a 20 x 2 child.
TEST(BaseControlTest, AddChildGrowsEveryAncestorThatIsTooSmall) {
    auto root = Box(10, 3, Vertical, 1, 0);
    auto frame = NewBaseControl();
    frame->SetParent(root);
    frame->SetPaddings(1, 1);
    frame->SetSize(5, 1);
    frame->SetConstraints(5, 1);
    root->AddChild(frame);
    // frame 5 x 1 fits: root's minimal size is (7, 3).
    EXPECT_EQ(root->Size(), std::make_pair(10, 3));

    Leaf(frame, 20, 2, 0);
    // frame: 20 + 2 by 2 + 2; root: 22 + 2 by 4 + 2.
    EXPECT_EQ(frame->Constraints(), std::make_pair(22, 4));
    EXPECT_EQ(frame->Size(), std::make_pair(22, 4));
    EXPECT_EQ(root->Constraints(), std::make_pair(24, 6));
    EXPECT_EQ(root->Size(), std::make_pair(24, 6));
    // The root laid the tree out again.
    EXPECT_EQ(frame->Pos(), std::make_pair(1, 1));
    EXPECT_EQ(frame->Children()[0]->Pos(), std::make_pair(2, 2));
}

TEST(BaseControlTest, DestroyRemovesAndResetsTheParentsMinimum) {
    auto box = Box(5, 1, Horizontal, 0, 1);
    auto a = Leaf(box, 10, 1, 0);
    auto b = Leaf(box, 10, 1, 0);
    auto c = Leaf(box, 10, 1, 0);
    EXPECT_EQ(box->Size(), std::make_pair(32, 1));
    b->Destroy();
    EXPECT_EQ(box->Children(), (ControlList{a, c}));
    EXPECT_EQ(box->Constraints(), std::make_pair(0, 0));
    EXPECT_EQ(box->Size(), std::make_pair(32, 1));  // the size stays
    EXPECT_EQ(c->Pos(), std::make_pair(11, 0));
    EXPECT_FALSE(box->ChildExists(b.get()));

    auto orphan = NewBaseControl();
    orphan->Destroy();  // no parent: nothing happens
    EXPECT_EQ(orphan->Parent(), nullptr);
}

TEST(BaseControlTest, ChildrenReturnsACopy) {
    auto box = Box(5, 1, Horizontal, 0, 0);
    const auto first = Leaf(box, 1, 1, 0);
    // Bound by reference: were the live list handed out, this would be the control's own.
    auto&& list = box->Children();
    const auto stranger = NewBaseControl();
    list.clear();
    list.push_back(stranger);
    EXPECT_EQ(box->Children(), ControlList{first});
    // A child added later does not show up in a list handed out before.
    const auto second = Leaf(box, 1, 1, 0);
    EXPECT_EQ(list, ControlList{stranger});
    EXPECT_EQ(box->Children(), (ControlList{first, second}));
}

// A control whose content has been scrolled, as a scrolling frame does.
class ScrolledControl : public BaseControl {
  public:
    void ScrollContentTo(int nx, int ny) {
        x = nx;
        y = ny;
    }
};

TEST(BaseControlTest, ClippedControlKeepsItsScrollOffsetWhenMoved) {
    auto c = std::make_shared<ScrolledControl>();
    c->SetClipped(true);
    c->SetSize(10, 5);
    c->SetPaddings(1, 1);
    EXPECT_EQ(c->Clipper(), std::make_tuple(1, 1, 8, 3));  // computed, nothing stored yet
    c->SetPos(2, 2);
    EXPECT_EQ(c->Pos(), std::make_pair(2, 2));  // no stored clip rectangle: plain move

    Leaf(c, 1, 1, 0);  // AddChild stores the clip rectangle
    EXPECT_EQ(c->Clipper(), std::make_tuple(3, 3, 8, 3));
    c->ScrollContentTo(2, -3);  // content 6 rows above the clip rectangle
    c->SetPos(10, 20);
    EXPECT_EQ(c->Clipper(), std::make_tuple(11, 21, 8, 3));
    EXPECT_EQ(c->Pos(), std::make_pair(10, 15));
}

TEST(BaseControlTest, HitTestOfTheBase) {
    auto c = NewBaseControl();
    c->SetPos(2, 1);
    c->SetSize(5, 4);
    const struct {
        int x, y;
        HitResult hit;
    } cases[] = {
        {3, 2, HitInside},  {5, 3, HitInside},  {2, 1, HitBorder},  {6, 4, HitBorder},
        {2, 3, HitBorder},  {4, 1, HitBorder},  {4, 4, HitBorder},  {1, 2, HitOutside},
        {7, 2, HitOutside}, {4, 5, HitOutside}, {2, 0, HitOutside},
    };
    for (const auto& tc : cases) {
        EXPECT_EQ(c->HitTest(tc.x, tc.y), tc.hit) << tc.x << "," << tc.y;
    }
}

TEST(BaseControlTest, SetActiveCallsTheHook) {
    auto c = NewBaseControl();
    std::vector<bool> seen;
    c->OnActive([&seen](bool a) { seen.push_back(a); });
    c->SetActive(false);
    EXPECT_FALSE(c->Active());
    c->SetActive(true);
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
}

TEST(BaseControlTest, HidingAnActiveContainerMovesTheFocusOnAndAsksForLayout) {
    PostedEvents posted;
    auto window = Box(40, 10, Vertical, 1, 0);
    auto frame = NewBaseControl();
    frame->SetParent(window);
    window->AddChild(frame);
    auto field = Leaf(frame, 5, 1, 0);

    frame->SetVisible(false);
    EXPECT_FALSE(frame->Visible());
    auto events = posted.WaitFor(2);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].Type, EventKey);
    EXPECT_EQ(events[0].Key, KeyTab);
    EXPECT_EQ(events[0].Target, nullptr);
    EXPECT_EQ(events[1].Type, EventLayout);
    EXPECT_EQ(events[1].Target, window.get());
}

TEST(BaseControlTest, HidingALeafOnlyAsksForLayoutOfTheTopmostAncestor) {
    PostedEvents posted;
    auto window = Box(40, 10, Vertical, 1, 0);
    auto frame = NewBaseControl();
    frame->SetParent(window);
    window->AddChild(frame);
    auto leaf = Leaf(frame, 5, 1, 0);

    leaf->SetVisible(false);  // active, but without an active descendant
    leaf->SetVisible(false);  // already hidden: nothing more
    auto events = posted.WaitFor(1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Type, EventLayout);
    EXPECT_EQ(events[0].Target, window.get());

    leaf->SetVisible(true);
    events = posted.WaitFor(2);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].Type, EventLayout);
    EXPECT_TRUE(leaf->Visible());
}

TEST(BaseControlDeathTest, ProgrammingErrorsAreFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(NewBaseControl()->Draw(), ::testing::ExitedWithCode(1), "BaseControl Draw Called");
    EXPECT_EXIT(
        {
            auto box = NewBaseControl();
            auto child = NewBaseControl();
            box->AddChild(child);
            box->AddChild(child);
        },
        ::testing::ExitedWithCode(1), "Double adding a child");
}

}  // namespace
}  // namespace panekit
