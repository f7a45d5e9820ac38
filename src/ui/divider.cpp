#include "ui/divider.h"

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
    return line;
}

} // namespace quillet
