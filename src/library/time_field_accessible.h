#pragma once

namespace quillet {

// Makes a time field (QTimeEdit) one element for assistive technology that is named by its label
// and whose value and text are the time as it shows. Qt's own element for it
// offers a number range it cannot fill (0 of 0 to 0). Installed once; later calls do nothing.
void installTimeFieldAccessibility();

} // namespace quillet
