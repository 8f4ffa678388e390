// The control base: the record every control kind embeds and the default implementation
// of every Control operation. It holds the tree (children owned, parent weak), the
// geometry, the box layout (pack direction, paddings, gaps, scale factors), the clip
// rectangle, the enabled, visible and active states, and the default event handling.
//
// A kind derives from BaseControl and overrides only its own operations. Whenever a
// BaseControl operation acts on the control itself it calls BaseControl's own
// implementation (BaseControl::X), never a kind's override; it goes through the Control
// interface only for other controls (children, parent, ancestors).
//
// Controls must be owned by std::shared_ptr (the creating functions make them so):
// event delivery and SetVisible hand the control on as a ControlPtr.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <tuple>
#include <utility>

#include "panekit/core/control_intf.h"
#include "panekit/draw/canvas.h"

namespace panekit {

// Process-wide counter of reference numbers; nextRefId increments it atomically and
// returns the new value, so the first control gets 1.
inline std::atomic<std::int64_t> globalRefId{0};
std::int64_t nextRefId();

class BaseControl : public Control {
  public:
    // Every field at its initial value and refID = nextRefId() (NewBaseControl).
    BaseControl();

    bool Active() override;
    std::pair<ColorAttr, ColorAttr> ActiveColors() override;
    void AddChild(ControlPtr control) override;
    panekit::Align Align() override;
    ColorAttr BackColor() override;
    bool ChildExists(const Control* control) override;
    ControlList Children() override;
    int ChildrenScale() override;
    bool Clipped() override;
    std::tuple<int, int, int, int> Clipper() override;
    std::pair<int, int> Constraints() override;
    void Destroy() override;
    // Fatal: every control kind supplies its own Draw.
    void Draw() override;
    void DrawChildren() override;
    bool Enabled() override;
    std::pair<int, int> Gaps() override;
    HitResult HitTest(int x, int y) override;
    std::pair<int, int> MinimalSize() override;
    bool Modal() override;
    PackType Pack() override;
    std::pair<int, int> Paddings() override;
    ControlPtr Parent() override;
    void PlaceChildren() override;
    std::pair<int, int> Pos() override;
    bool ProcessEvent(const Event& ev) override;
    std::int64_t RefID() override;
    void ResizeChildren() override;
    int Scale() override;
    void SetActive(bool active) override;
    void SetActiveBackColor(ColorAttr clr) override;
    void SetActiveTextColor(ColorAttr clr) override;
    void SetAlign(panekit::Align align) override;
    void SetBackColor(ColorAttr clr) override;
    void SetClipped(bool clipped) override;
    void SetConstraints(int minw, int minh) override;
    void SetEnabled(bool enabled) override;
    void SetGaps(int dx, int dy) override;
    void SetModal(bool modal) override;
    void SetPack(PackType pack) override;
    void SetPaddings(int px, int py) override;
    void SetParent(const ControlPtr& parent) override;
    void SetPos(int x, int y) override;
    void SetScale(int scale) override;
    void SetSize(int width, int height) override;
    void SetStyle(const std::string& style) override;
    void SetTabStop(bool tabstop) override;
    void SetTextColor(ColorAttr clr) override;
    void SetTitle(const std::string& title) override;
    void SetVisible(bool visible) override;
    std::pair<int, int> Size() override;
    std::string Style() override;
    bool TabStop() override;
    ColorAttr TextColor() override;
    std::string Title() override;
    bool Visible() override;
    void removeChild(const Control* control) override;

    // Called by SetActive with the new state; may be null.
    void OnActive(std::function<void(bool)> fn);

  protected:
    // Stores the clip rectangle of a clipped control.
    void setClipper(const rect& r);
    // The inner rectangle of this control from its own fields.
    std::tuple<int, int, int, int> calcOwnClipper() const;
    // The visible direct children, in order.
    ControlList visibleChildren() const;
    // Raises the size to the minimum size.
    void applyConstraints();
    // The hidden flag under mtx's read lock.
    bool isHidden() const;

    std::int64_t refID;
    std::string title;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int minW = 0;
    int minH = 0;
    int scale = 0;
    ColorAttr fg = 0;
    ColorAttr bg = 0;
    ColorAttr fgActive = 0;
    ColorAttr bgActive = 0;
    bool tabSkip = false;
    bool disabled = false;  // guarded by mtx
    bool hidden = false;    // guarded by mtx
    panekit::Align align = AlignLeft;
    std::weak_ptr<Control> parent;
    // Read by the task that SetVisible starts while the main loop may change it.
    std::atomic<bool> inactive{false};
    bool modal = false;
    int padX = 0;
    int padY = 0;
    int gapX = 0;
    int gapY = 0;
    PackType pack = Horizontal;
    ControlList children;
    // Guards disabled and hidden, and the values a kind names as guarded.
    mutable std::shared_mutex mtx;
    std::function<void(bool)> onActive;
    std::string style;
    bool clipped = false;
    std::optional<rect> clipper;
};

// A detached control with every field at its initial value.
std::shared_ptr<BaseControl> NewBaseControl();

// Replaces the event poster that SetVisible's follow-up task uses (PutEvent by default,
// also when poster is empty) for as long as it lives, and puts the previous one back when
// it goes. Tests use it to see what would be posted.
class ScopedControlEventPoster {
  public:
    explicit ScopedControlEventPoster(std::function<void(const Event&)> poster);
    ~ScopedControlEventPoster();
    ScopedControlEventPoster(const ScopedControlEventPoster&) = delete;
    ScopedControlEventPoster& operator=(const ScopedControlEventPoster&) = delete;

  private:
    std::function<void(const Event&)> previous_;
};

}  // namespace panekit
