/*
 * Draws the module's SVG resources in two widgets, one keeping the picture's colours and one using
 * only its shape. Both go through StudioIcon::load() on each paint, asking for enough device
 * pixels to stay sharp, and then draw the result into a square measured in points. They differ
 * when loading fails: StudioIcon fills a placeholder, SymbolView leaves the symbol out.
 */
#include "studio_icon.h"

#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include <cmath>

namespace quillet {

namespace {

QString resourcePath(const QString& name)
{
    return QStringLiteral(":/colophon/") + name + QStringLiteral(".svg");
}

// Rounds up so the image is not short of pixels: 22 points at a ratio of 1.25 are 27.5, giving 28.
// The lower bound of 1 keeps the size from being empty.
QSize pixelSize(int points, qreal devicePixelRatio)
{
    const int side = std::max(1, int(std::ceil(points * devicePixelRatio)));
    return QSize(side, side);
}

} // namespace

StudioIcon::StudioIcon(const QString& name, int size, double cornerRadius, QWidget* parent)
    : QWidget(parent), name_(name), size_(size), cornerRadius_(cornerRadius)
{
    setFixedSize(size, size);
    setAccessibleName(QString());
}

std::optional<QImage> StudioIcon::load(const QString& name, QSize pixels)
{
    const QString path = resourcePath(name);
    if (!QFile::exists(path))
        return std::nullopt;
    QSvgRenderer renderer(path);
    if (!renderer.isValid() || pixels.isEmpty())
        return std::nullopt;
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, so it must be cleared before the SVG is drawn over it.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
    return image;
}

void StudioIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRectF square(0, 0, size_, size_);
    // The clip is set before either branch draws, so the placeholder gets the same rounded corners
    // as an image.
    if (cornerRadius_ > 0) {
        QPainterPath clip;
        clip.addRoundedRect(square, cornerRadius_, cornerRadius_);
        painter.setClipPath(clip);
    }
    // Read afresh each time, at the screen's density.
    const std::optional<QImage> image = load(name_, pixelSize(size_, devicePixelRatioF()));
    if (image)
        painter.drawImage(square, *image);
    else {
        QColor placeholder = ColophonStyle::secondary(palette());
        // Scales the alpha the colour already has: 0.5 becomes 0.1, not 0.2.
        placeholder.setAlphaF(placeholder.alphaF() * 0.2f);
        painter.fillRect(square, placeholder);
    }
}

SymbolView::SymbolView(const QString& name, int symbolSize, int frameSize, ColophonStyle::Tone tone,
                       double backdropRadius, QWidget* parent)
    : QWidget(parent), name_(name), symbolSize_(symbolSize), frameSize_(frameSize), tone_(tone),
      backdropRadius_(backdropRadius)
{
    setFixedSize(frameSize, frameSize);
}

void SymbolView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // A negative radius means no backdrop; 0 still draws one, with square corners.
    if (backdropRadius_ >= 0) {
        QPainterPath backdrop;
        backdrop.addRoundedRect(QRectF(rect()), backdropRadius_, backdropRadius_);
        painter.fillPath(backdrop, ColophonStyle::quaternary(palette()));
    }
    std::optional<QImage> image = StudioIcon::load(name_, pixelSize(symbolSize_, devicePixelRatioF()));
    if (!image)
        return;
    // The symbol is a shape: keep its coverage, take the tone's colour.
    QPainter tint(&*image);
    // SourceIn multiplies the fill by the alpha already in the image: clear pixels stay clear, and
    // a half-covered edge pixel gets the tone at half strength.
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(image->rect(), ColophonStyle::color(tone_, palette()));
    // Painting on the image has to be finished before the widget's painter reads it.
    tint.end();
    // Dividing by 2.0 keeps half points: a symbol of 15 in a frame of 28 starts at 6.5.
    const double offset = (frameSize_ - symbolSize_) / 2.0;
    painter.drawImage(QRectF(offset, offset, symbolSize_, symbolSize_), *image);
}

} // namespace quillet
