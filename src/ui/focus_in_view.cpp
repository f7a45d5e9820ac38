#include "ui/focus_in_view.h"

#include <QApplication>
#include <QScrollArea>

namespace quillet {

void keepFocusInView(QScrollArea* area)
{
    QObject* const watched = area;
    QObject::connect(qApp, &QApplication::focusChanged, area, [watched](QWidget*, QWidget* now) {
        // An area that has the focus hands it on while QWidget's destructor runs, when it is no
        // scroll area any more.
        auto* const live = qobject_cast<QScrollArea*>(watched);
        if (!live)
            return;
        const QWidget* content = live->widget();
        if (!now || !content || !content->isAncestorOf(now) || QGuiApplication::mouseButtons() != Qt::NoButton)
            return;
        live->ensureWidgetVisible(now);
    });
}

} // namespace quillet
