#pragma once

class QFrame;

namespace quillet {

// A one-pixel horizontal line in the palette's separator colour, a separator to assistive
// technology.
QFrame* makeDivider();

} // namespace quillet
