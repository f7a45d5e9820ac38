#pragma once

#include "colophon_style.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <optional>

namespace quillet {

// One of the module's images (an app's icon or the maker's logo), drawn in a square of `size`
// points, clipped to a rounded square when given a corner radius. An image the module does not
// have, or cannot read, shows as a square of the secondary colour at 20 percent.
class StudioIcon : public QWidget {
    Q_OBJECT
public:
    StudioIcon(const QString& name, int size, double cornerRadius = 0, QWidget* parent = nullptr);

    QString name() const { return name_; }

    // The image of that name drawn at `pixels`; absent when there is none or it cannot be read.
    static std::optional<QImage> load(const QString& name, QSize pixels);

    QSize sizeHint() const override { return QSize(size_, size_); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString name_;
    int size_;
    double cornerRadius_;
};

// A single-colour symbol from the module's images, drawn in the tone's colour at `symbolSize`,
// centred in a square of `frameSize`, optionally on a rounded square of the quaternary colour.
class SymbolView : public QWidget {
    Q_OBJECT
public:
    SymbolView(const QString& name, int symbolSize, int frameSize, ColophonStyle::Tone tone, double backdropRadius = -1,
               QWidget* parent = nullptr);

    QSize sizeHint() const override { return QSize(frameSize_, frameSize_); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString name_;
    int symbolSize_;
    int frameSize_;
    ColophonStyle::Tone tone_;
    double backdropRadius_;
};

} // namespace quillet
