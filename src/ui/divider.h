#pragma once

class QFrame;

namespace quillet {

// A one-pixel horizontal line in the palette's separator colour.
QFrame* makeDivider();

} // namespace quillet
