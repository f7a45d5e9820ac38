#include "ui/focus_in_view.h"

#include <QApplication>
#include <QScrollArea>

namespace quillet {

void keepFocusInView(QScrollArea* area)
{
    QObject::connect(qApp, &QApplication::focusChanged, area, [area](QWidget*, QWidget* now) {
        const QWidget* content = area->widget();
        if (!now || !content || !content->isAncestorOf(now) || QGuiApplication::mouseButtons() != Qt::NoButton)
            return;
        area->ensureWidgetVisible(now);
    });
}

} // namespace quillet
