#pragma once

#include "saying_entry.h"
#include "widget_kit.h"
#include "widget_text.h"

#include <QPalette>
#include <QRectF>
#include <QString>

#include <optional>

class QPainter;

namespace quillet {

// How one entry looks in a small or a medium widget: an icon (small) or a label (medium) at the
// top, the saying and its credit at the bottom, or a notice when there is nothing to show.
class SayingWidgetView {
public:
    // hasFolder: whether the shared folder was found, asked afresh for every drawing.
    SayingWidgetView(const SayingEntry& entry, WidgetKit::Family family, bool hasFolder);

    // The notice instead of a saying, or nothing.
    std::optional<QString> notice() const;
    // The notice, or the saying's text with every line break shown as a blank.
    QString text() const;
    // The credit when there is no notice and it is not empty.
    std::optional<QString> credit() const;
    // The medium widget's label, before it is upper-cased.
    QString label() const;

    // Sizes in points (logical pixels).
    static constexpr double padding = 16;
    static constexpr double minimumScale = 0.6;
    bool isMedium() const { return family_ == WidgetKit::Family::systemMedium; }
    double spacing() const { return isMedium() ? 8 : 6; }
    double textSize() const;

    // Where things go inside bounds; the text as drawn.
    struct Layout {
        QRectF top; // the flame (small) or the label (medium)
        QPointF textAt;
        WidgetText::Fitted text;
        std::optional<QRectF> credit;
        QString creditText;
    };
    Layout layout(const QRectF& bounds) const;

    void draw(QPainter& painter, const QRectF& bounds, const QPalette& palette) const;

private:
    QFont labelFont() const;
    QFont creditFont() const;

    SayingEntry entry_;
    WidgetKit::Family family_;
    bool hasFolder_;
};

} // namespace quillet
