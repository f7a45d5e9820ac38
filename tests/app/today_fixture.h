#pragma once

// A today page over a model with files in a temporary folder, a small library with a "Poetry"
// collection, and actions that count their calls; the page sits in a frame with the popover's
// width and margins, as the popover shows it.

#include "app/popover_router.h"
#include "app/today_view.h"
#include "ui/wrapping_text.h"

#include "core/clock.h"
#include "core/saying_model.h"

#include "support/model_fixture.h"

#include <QApplication>
#include <QPalette>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace quillet::testing {

// 22222222-0000-0000-0000-00000000000N.
inline QUuid poemID(int n)
{
    return QUuid::fromString(QStringLiteral("22222222-0000-0000-0000-%1").arg(n, 12, 16, QLatin1Char('0')));
}

inline Saying poem(int n, const QString& text, const QString& credit, const QStringList& themes,
                   const QString& note = {})
{
    return Saying(poemID(n), text, credit, Saying::Kind::verse, QString(), QString(), themes, note, 0, false,
                  Date(600000000), std::nullopt, std::nullopt, 0, std::nullopt);
}

// "poetry" (named Poetry) with two verses.
inline QList<SayingCollection> poetryLibrary()
{
    return {SayingCollection("poetry", "Poetry", "Lines worth keeping",
                             {poem(1, "Hope is the thing with feathers\nThat perches in the soul", "Emily Dickinson",
                                   {"poetry", "Hope", "Evening"}, "Read it aloud on Sunday mornings."),
                              poem(2, "I wandered lonely as a cloud", "William Wordsworth", {"Nature"})})};
}

// The popover's frame: 384 wide, 12 above and below, 18 at the sides, as high as the page needs.
class PopoverFrame : public QWidget {
public:
    explicit PopoverFrame(QWidget* page)
    {
        setAutoFillBackground(true);
        setFixedWidth(384);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(18, 12, 18, 12);
        layout->addWidget(page);
    }

    // Takes the height the page needs at this width.
    void fit() { resize(384, layout()->totalHeightForWidth(384)); }
};

class TodayFixture : public ModelFixture {
protected:
    void SetUp() override { storeLastDelivery(Date(700000000)); }

    // The model, showing whatever its picker takes first.
    SayingModel& build(const QList<SayingCollection>& library = poetryLibrary())
    {
        model = make(now, library);
        model->ensureCurrent(now);
        return *model;
    }

    // The page in its frame, shown.
    TodayView& page()
    {
        if (!view) {
            router.setAddShortcutText(QStringLiteral("Super+Shift+K"));
            view = new TodayView(*model, router, actions());
            frame = std::make_unique<PopoverFrame>(view);
            frame->show();
            settle();
        }
        return *view;
    }

    PopoverActions actions()
    {
        PopoverActions record;
        record.showWindow = [this] { ++showWindowCalls; };
        record.showCollections = [this] { ++showCollectionsCalls; };
        record.startAdding = [this] { ++startAddingCalls; };
        record.finishAdding = [] {};
        return record;
    }

    // Lets the page catch up with the model, and the frame with the page's height.
    void settle()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        if (frame) {
            frame->fit();
            QCoreApplication::processEvents();
        }
    }

    template <typename T = QWidget>
    T* find(const char* name) const
    {
        return frame->findChild<T*>(QString::fromLatin1(name));
    }

    // Whether the widget is shown on the page now.
    bool shown(const char* name) const
    {
        const QWidget* widget = find(name);
        return widget && widget->isVisible();
    }

    const Date now = Date(700000000 + 3600);
    clock::Override fixedClock{now};
    PopoverRouter router;
    std::unique_ptr<SayingModel> model;
    std::unique_ptr<PopoverFrame> frame;
    TodayView* view = nullptr;
    int showWindowCalls = 0;
    int showCollectionsCalls = 0;
    int startAddingCalls = 0;
};

// A draft with a text and, if given, a credit.
inline SayingDraft draft(const QString& text, const QString& credit = {})
{
    SayingDraft d;
    d.text = text;
    d.credit = credit;
    return d;
}

// The texts shown inside the widget, in reading order (top to bottom, then left to right).
inline QStringList shownTexts(const QWidget* widget)
{
    QList<const WrappingText*> texts;
    for (const WrappingText* text : widget->findChildren<const WrappingText*>()) {
        if (text->isVisible())
            texts.append(text);
    }
    std::stable_sort(texts.begin(), texts.end(), [widget](const WrappingText* a, const WrappingText* b) {
        const QPoint pa = a->mapTo(widget, QPoint());
        const QPoint pb = b->mapTo(widget, QPoint());
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    QStringList result;
    for (const WrappingText* text : texts)
        result.append(text->text());
    return result;
}

} // namespace quillet::testing
