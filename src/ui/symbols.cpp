/*
 * Renders a bundled SVG into a transparent image at device resolution and, when given a valid
 * colour, repaints the drawn shape in that colour.
 */
#include "ui/symbols.h"

#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace quillet::Symbols {

QString path(const QString& name)
{
    return QStringLiteral(":/icons/%1.svg").arg(name);
}

QImage image(const QString& name, QSizeF size, const QColor& color, qreal devicePixelRatio)
{
    QSvgRenderer renderer(path(name));
    if (!renderer.isValid() || size.isEmpty())
        return {};
    // Rounded up so that a fractional size keeps its last row: 15 points at a ratio of 1.25 make
    // 18.75, hence 19 pixels.
    const QSize pixels(int(std::ceil(size.width() * devicePixelRatio)),
                       int(std::ceil(size.height() * devicePixelRatio)));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
    if (color.isValid()) {
        // Keep the shape's coverage, take the colour.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
    }
    painter.end();
    // Set only after painting; set earlier, it would make the painter scale the pixel coordinates
    // used above.
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

} // namespace quillet::Symbols
