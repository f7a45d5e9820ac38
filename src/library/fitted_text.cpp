#include "fitted_text.h"

#include "ui/wrapping_text.h"

#include <QFontMetricsF>
#include <QSizePolicy>
#include <QTextLayout>

namespace quillet {

namespace {

// More characters than any shown line can hold, even of the narrowest glyphs.
constexpr qsizetype charactersPerLine = 250;

} // namespace

QString clipped(const QString& text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    qsizetype end = limit;
    if (end > 0 && text.at(end - 1).isHighSurrogate())
        --end;
    return text.left(end) + QChar(0x2026);
}

WrappedLines wrappedLines(const QString& text, const QFont& font, qreal width, int maxLines)
{
    WrappedLines wrapped;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (wrapped.lines.size() >= maxLines) {
            wrapped.more = true;
            break;
        }
        wrapped.lines.append({line.textStart(), line.textLength()});
    }
    layout.endLayout();
    return wrapped;
}

QString shortened(const QString& text, const QFont& font, int width, int maxLines)
{
    // Line breaks as the layout wants them: one paragraph, separate lines.
    QString shown = clipped(text, qsizetype(maxLines) * charactersPerLine);
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    const WrappedLines wrapped = wrappedLines(shown, font, width, maxLines);
    if (wrapped.more) {
        // The last line shown ends with "…", cut shorter where that does not fit.
        const WrappedLines::Line last = wrapped.lines.value(wrapped.lines.size() - 1);
        const QString ending = shown.mid(last.start, last.length).trimmed() + QChar(0x2026);
        shown = shown.left(last.start) + QFontMetricsF(font).elidedText(ending, Qt::ElideRight, width);
    }
    shown.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return shown;
}

WrappingText* fittedText(const QString& text, const QFont& font, PaletteColor color, int maxLines)
{
    auto* view = new WrappingText(clipped(text, qsizetype(maxLines) * charactersPerLine), font, std::move(color));
    view->setMaxLines(maxLines);
    // The width comes from the place, never from the text.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    view->setSizePolicy(policy);
    return view;
}

} // namespace quillet
