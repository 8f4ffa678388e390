// Tree functions over controls: hit lookup, focus (which control is active), Tab order
// and event delivery to children. "Descendants" never include the parent itself, and
// "in order" means pre-order: a control before its descendants, children in the order
// they were added.
#pragma once

#include <functional>
#include <tuple>

#include "panekit/core/control_intf.h"

namespace panekit {

using ControlPredicate = std::function<bool(const ControlPtr&)>;

// The deepest visible control under the screen cell: null when the cell lies outside
// parent, parent itself when no visible child holds the cell.
ControlPtr ChildAt(const ControlPtr& parent, int x, int y);

// control when it is parent or one of its descendants, else null.
ControlPtr FindChild(const ControlPtr& parent, const Control* control);

// Deactivates every active descendant, sending each an EventActivate with X = 0.
void DeactivateControls(const ControlPtr& parent);

// Makes control (parent or one of its descendants) the one active descendant. False
// when control is not in the tree. parent itself is not deactivated.
bool ActivateControl(const ControlPtr& parent, const ControlPtr& control);

// The descendants that fn accepts, in pre-order. The children of a rejected control are
// still visited.
ControlList getLinearControlList(const ControlPtr& parent, const ControlPredicate& fn);

ControlPtr FindFirstControl(const ControlPtr& parent, const ControlPredicate& fn);

// The first active descendant in pre-order, or null.
ControlPtr ActiveControl(const ControlPtr& parent);
ControlPtr FindFirstActiveControl(const ControlPtr& parent);

// c and every control up its Parent chain are visible.
bool isVisible(const ControlPtr& c);

// The next (next = true) or previous control in Tab order: tab stops that are visible
// with all their ancestors and enabled. Wraps around; a curr outside the list (or null)
// gives the first control in both directions. Null when nothing can take the focus.
ControlPtr NextControl(const ControlPtr& parent, const ControlPtr& curr, bool next);

// Delivers ev to the child it concerns: the child under a left click (activated first
// when it was not active), else the active descendant. The nearest clipped ancestor of
// that child also sees the event. False when no child took it.
bool SendEventToChild(const ControlPtr& parent, Event ev);

// An EventClick, or an EventMouse with the left button.
bool IsMouseClickEvent(const Event& ev);

// The inner rectangle: position plus paddings, size minus twice the paddings.
std::tuple<int, int, int, int> CalcClipper(const ControlPtr& c);

// The nearest ancestor whose Clipped is true, or c itself when there is none.
ControlPtr ClippedParent(const ControlPtr& c);

// The whole control lies inside the rectangle.
bool ControlInRect(const ControlPtr& c, int x, int y, int w, int h);

}  // namespace panekit
