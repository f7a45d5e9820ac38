#include "colophon_view.h"

#include <QEvent>
#include <QScrollBar>
#include <QVBoxLayout>

namespace quillet {

ColophonView::ColophonView(const AppIdentity& app, QWidget* parent) : QScrollArea(parent), app_(app)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setBackgroundRole(QPalette::Window);
    viewport()->setAutoFillBackground(true);
    // The links and buttons inside are the Tab stops, the first of them the keyboard's as the
    // window opens; the column scrolls to each one Tab reaches.
    setFocusPolicy(Qt::NoFocus);
    build();
}

void ColophonView::changeEvent(QEvent* event)
{
    QScrollArea::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LocaleChange)
        build();
}

void ColophonView::build()
{
    const int scrolled = verticalScrollBar()->value();
    auto* column = new QWidget;
    column->setBackgroundRole(QPalette::Window);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(24, 22, 24, 18);
    layout->setSpacing(18);
    for (QWidget* section : {header(), studio(), moreApps(), keepPosted(), reviewService(), footer()})
        layout->addWidget(section);
    layout->addStretch();
    // The old content may be in the middle of the event that asked for the new one.
    if (QWidget* old = takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    setWidget(column);
    verticalScrollBar()->setValue(scrolled);
}

} // namespace quillet
