// A window: a top-level control with a border, a title in its top border, up to three
// title buttons (send to bottom, maximise, close) and children laid out by the control
// base. Windows are made and kept by the composer (Composer::AddWindow), which decides
// which one is active and routes input to it.
#pragma once

#include <any>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "panekit/core/base_control.h"
#include "panekit/core/composer.h"

namespace panekit {

class Window;
using WindowPtr = std::shared_ptr<Window>;

// A key hook for the keys that no child of the window takes: fn(event, data) answers
// whether the key was used.
struct keyDownCb {
    std::any data;
    std::function<bool(const Event&, std::any&)> fn;
};

// Answers a close request; false refuses it. The event's X is 1 when the composer will
// remove the window itself once the hook agrees, 0 when the window is already going.
using CloseHandler = std::function<bool(const Event&)>;
using ScreenResizeHandler = std::function<void(const Event&)>;

class Window : public BaseControl, public ScreenResizeHooks {
  public:
    // Use CreateWindow (or Composer::AddWindow): a window must be owned by a shared_ptr.
    Window(int x, int y, int w, int h, const std::string& title);

    // Control operations of its own.
    void Draw() override;
    HitResult HitTest(int x, int y) override;
    bool ProcessEvent(const Event& ev) override;
    // The window's own visibility flag, independent of the control base's hidden flag.
    // Showing asks the composer to activate the window; hiding drops the modal flag and
    // sends the window to the bottom of the stack when it is on top.
    void SetVisible(bool visible) override;
    bool Visible() override;

    // Fills the screen (position (0, 0), the screen size but not below the minimum
    // size) or goes back to the size and position it had before.
    void SetMaximized(bool maximize);
    bool Maximized() override;

    void SetBorder(BorderStyle style);
    BorderStyle Border() const;

    // Sizable: the border and the maximise button resize the window. Movable: the
    // title row moves it. Both are true for a new window.
    bool Sizable() const;
    bool Movable() const;
    void SetSizable(bool sizable);
    void SetMovable(bool movable);

    // The title buttons, a bit set of ButtonClose, ButtonBottom and ButtonMaximize; a
    // new window has all three.
    ViewButton TitleButtons() const;
    void SetTitleButtons(ViewButton buttons);

    // Hooks; each may be empty. Installing one is safe from any task.
    void OnClose(CloseHandler fn);
    void OnKeyDown(std::function<bool(const Event&, std::any&)> fn, std::any data = {});
    void OnScreenResize(ScreenResizeHandler fn);

    // (left, right): left counts the bottom and maximise buttons, right the close button.
    std::pair<int, int> buttonCount() const;

    // ScreenResizeHooks: used by the event processing of a terminal resize.
    void SetBaseSize(int width, int height) override;
    void CallScreenResizeHandler(const Event& ev) override;

  protected:
    void drawFrame();
    void drawTitle();
    void drawButtons();

  private:
    // Tab, Arrow Up and Arrow Down move the focus among the children.
    bool moveFocus(const Event& ev);
    bool processKey(const Event& ev);
    ControlPtr self();

    ViewButton buttons = ButtonClose | ButtonBottom | ButtonMaximize;
    bool maximized = false;
    int origWidth = 0;
    int origHeight = 0;
    int origX = 0;
    int origY = 0;
    // Read by the screen refresh on the main loop, written by any task.
    std::atomic<bool> windowHidden{false};
    bool immovable = false;
    bool fixedSize = false;
    BorderStyle border = BorderAuto;
    // The hooks are guarded by the control base's mtx.
    CloseHandler onClose;
    ScreenResizeHandler onScreenResize;
    std::shared_ptr<keyDownCb> onKeyDown;
};

// A new window at (x, y) of w x h cells: a width of AutoSize or outside 1..1000 becomes
// 10, such a height 5. The size given is also the minimum size. Not yet on the stack:
// applications call Composer::AddWindow instead.
WindowPtr CreateWindow(int x, int y, int w, int h, const std::string& title);

// The window kind of a control of the composer's stack, or null.
WindowPtr AsWindow(const ControlPtr& c);

}  // namespace panekit
