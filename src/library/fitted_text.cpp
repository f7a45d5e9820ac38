#include "fitted_text.h"

#include "ui/wrapping_text.h"

#include <QSizePolicy>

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
