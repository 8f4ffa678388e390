// The interface through which the toolkit handles any control without knowing its kind.
//
// Ownership: controls are held by std::shared_ptr. A parent owns its children; a
// child's link to its parent is non-owning (weak). The composer owns its windows.
#pragma once

#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "panekit/consts.h"

namespace panekit {

class Control;
using ControlPtr = std::shared_ptr<Control>;
using ControlList = std::vector<ControlPtr>;

// enable_shared_from_this lets a control hand out a ControlPtr to itself, as Window::self does.
// That works only once a shared_ptr owns the object, so not inside a constructor.
class Control : public std::enable_shared_from_this<Control> {
public:
    virtual ~Control() = default;
    Control() = default;
    // Controls are told apart by address, as in FindChild, so a copy would be a different control.
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    virtual bool Active() = 0;
    virtual std::pair<ColorAttr, ColorAttr> ActiveColors() = 0;
    virtual void AddChild(ControlPtr control) = 0;
    virtual panekit::Align Align() = 0;
    virtual ColorAttr BackColor() = 0;
    virtual bool ChildExists(const Control* control) = 0;
    // Returned by value, so a caller can walk its list while an event handler adds or removes
    // children.
    virtual ControlList Children() = 0;
    virtual int ChildrenScale() = 0;
    virtual bool Clipped() = 0;
    virtual std::tuple<int, int, int, int> Clipper() = 0;
    // Least width and height; the keyboard resize does not shrink a window below them.
    virtual std::pair<int, int> Constraints() = 0;
    virtual void Destroy() = 0;
    virtual void Draw() = 0;
    virtual void DrawChildren() = 0;
    virtual bool Enabled() = 0;
    virtual std::pair<int, int> Gaps() = 0;
    virtual HitResult HitTest(int x, int y) = 0;
    virtual std::pair<int, int> MinimalSize() = 0;
    virtual bool Modal() = 0;
    virtual PackType Pack() = 0;
    // Horizontal and vertical; CalcClipper takes each off both sides.
    virtual std::pair<int, int> Paddings() = 0;
    // Null at the top of the tree, which ends the upward walks in isVisible and ClippedParent.
    virtual ControlPtr Parent() = 0;
    virtual void PlaceChildren() = 0;
    // In screen cells, not relative to the parent: ChildAt compares the same x and y at each
    // level.
    virtual std::pair<int, int> Pos() = 0;
    // True means the event was handled; Window tries its own key hook only after its children
    // returned false.
    virtual bool ProcessEvent(const Event& ev) = 0;
    virtual std::int64_t RefID() = 0;
    // Callers run this before PlaceChildren, so that children are placed with their new sizes.
    virtual void ResizeChildren() = 0;
    virtual int Scale() = 0;
    // The focus functions pair this call with an EventActivate whose X is 1 or 0.
    virtual void SetActive(bool active) = 0;
    virtual void SetActiveBackColor(ColorAttr clr) = 0;
    virtual void SetActiveTextColor(ColorAttr clr) = 0;
    virtual void SetAlign(panekit::Align align) = 0;
    virtual void SetBackColor(ColorAttr clr) = 0;
    virtual void SetClipped(bool clipped) = 0;
    virtual void SetConstraints(int minw, int minh) = 0;
    virtual void SetEnabled(bool enabled) = 0;
    virtual void SetGaps(int dx, int dy) = 0;
    virtual void SetModal(bool modal) = 0;
    virtual void SetPack(PackType pack) = 0;
    virtual void SetPaddings(int px, int py) = 0;
    virtual void SetParent(const ControlPtr& parent) = 0;
    virtual void SetPos(int x, int y) = 0;
    virtual void SetScale(int scale) = 0;
    virtual void SetSize(int width, int height) = 0;
    virtual void SetStyle(const std::string& style) = 0;
    virtual void SetTabStop(bool tabstop) = 0;
    virtual void SetTextColor(ColorAttr clr) = 0;
    virtual void SetTitle(const std::string& title) = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual std::pair<int, int> Size() = 0;
    virtual std::string Style() = 0;
    virtual bool TabStop() = 0;
    virtual ColorAttr TextColor() = 0;
    virtual std::string Title() = 0;
    virtual bool Visible() = 0;
    virtual void removeChild(const Control* control) = 0;
};

}  // namespace panekit
