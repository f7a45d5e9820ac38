#pragma once

#include "ui/first_that_fits.h"

#include "core/saying.h"

#include <QAbstractButton>
#include <QUrl>

namespace quillet {

class WrappingText;

// A link to where a saying comes from: its label in the accent colour with an arrow after it.
// A click opens the address in the default browser; the tooltip is the address's host.
class SayingLink : public QAbstractButton {
    Q_OBJECT

public:
    SayingLink(const QString& label, const QUrl& url, int maxLines, QWidget* parent = nullptr);

    QUrl url() const { return url_; }
    QString label() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QUrl url_;
    WrappingText* text_ = nullptr;
};

// The credit, the work and the link of a saying, in the callout font: on one line when that fits
// ("credit, work"), else the credit above the work, each on at most two lines. A work with a link
// that passes the saying's link rule is a link; a link without a work reads "Where it's from".
// Shows nothing when the saying has none of them.
class CreditLine : public FirstThatFits {
    Q_OBJECT

public:
    explicit CreditLine(const Saying& saying, QWidget* parent = nullptr);

    // Whether there is a credit, a work or a readable link to show.
    static bool hasContent(const Saying& saying);
    // The credit, followed by "," when asked for; nothing without a credit.
    static QString credit(const Saying& saying, bool withComma);
};

} // namespace quillet
