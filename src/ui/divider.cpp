#include "ui/divider.h"

#include "ui/accessible_role.h"
#include "ui/styles.h"

#include <QFrame>

namespace quillet {

QFrame* makeDivider()
{
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    QPalette palette = line->palette();
    palette.setColor(QPalette::WindowText, Styles::separator(palette));
    line->setPalette(palette);
    // A separator to assistive technology, not an unnamed frame; a list leaves it out.
    setAccessibleRole(line, QAccessible::Separator);
    return line;
}

} // namespace quillet
