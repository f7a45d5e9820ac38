#pragma once

#include <QString>

class QTreeView;

namespace quillet {

// Makes a tree view of one level one list for assistive technology, named as the view is: an item
// per row, named by the row's accessible text (its display text when it has none), and under a
// row the widget the view shows on it (its controls), which Qt's own element for a tree leaves
// out. Call it before the view is shown.
void makeListAccessible(QTreeView* view);

} // namespace quillet
