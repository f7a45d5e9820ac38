#include "colophon_view.h"

#include <QLabel>
#include <QVBoxLayout>

namespace quillet {

ColophonView::ColophonView(const AppIdentity& app, QWidget* parent) : QWidget(parent), app_(app)
{
    // The host's identity; the maker's cards join it when the about screen is built out.
    auto* layout = new QVBoxLayout(this);
    auto* icon = new QLabel(this);
    icon->setPixmap(app_.icon.pixmap(96, 96));
    icon->setAlignment(Qt::AlignCenter);
    auto* name = new QLabel(app_.name, this);
    name->setTextFormat(Qt::PlainText);
    name->setAlignment(Qt::AlignCenter);
    QFont nameFont = name->font();
    nameFont.setPixelSize(24);
    nameFont.setBold(true);
    name->setFont(nameFont);
    auto* version = new QLabel(app_.version, this);
    version->setTextFormat(Qt::PlainText);
    version->setAlignment(Qt::AlignCenter);
    auto* tagline = new QLabel(app_.tagline, this);
    tagline->setTextFormat(Qt::PlainText);
    tagline->setAlignment(Qt::AlignCenter);
    layout->addStretch();
    layout->addWidget(icon);
    layout->addWidget(name);
    layout->addWidget(version);
    layout->addWidget(tagline);
    layout->addStretch();
}

} // namespace quillet
