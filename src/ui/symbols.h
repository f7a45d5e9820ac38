#pragma once

#include <QColor>
#include <QImage>
#include <QSizeF>
#include <QString>

namespace quillet::Symbols {

// Bundled icons named after the symbols they stand for ("star", "star.fill", "quillet" for the
// application's own icon).
QString path(const QString& name);

// The symbol drawn to fill `size` (logical pixels) at the given device pixel ratio. Template
// symbols are single-colour shapes and come out in `color`; an invalid colour keeps the icon's
// own colours. A null image when the icon is missing.
QImage image(const QString& name, QSizeF size, const QColor& color = QColor(), qreal devicePixelRatio = 1);

} // namespace quillet::Symbols
