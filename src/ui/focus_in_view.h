#pragma once

class QScrollArea;

namespace quillet {

// Brings the control that takes the keyboard's focus into view in the scroll area, however the
// focus came in: Qt's scroll area does so only when Tab moves between controls already inside it,
// not when Tab comes in from a control outside (a section switch, a sheet's buttons) or wraps
// round to it. A click leaves the area where it is.
void keepFocusInView(QScrollArea* area);

} // namespace quillet
