#pragma once

#include "core/saying.h"

#include <QWidget>

class QTreeView;

namespace quillet {

// The drafts an import would add, one drawn row each: the text (at most four lines) over the
// credit and, for a rated draft, its stars (a line only a draft with either of them has). Rows
// are measured only as they come into view, so a list of tens of thousands of drafts shows at
// once. As tall as its rows up to 300 points, then it scrolls, inside a rounded box.
class ImportPreview : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxHeight = 300;

    explicit ImportPreview(QWidget* parent = nullptr);

    const QList<SayingDraft>& drafts() const;
    void setDrafts(const QList<SayingDraft>& drafts);

    // min(300, 58 × n + 8) for n drafts.
    static int heightFor(qsizetype count);

    QTreeView* list() const { return list_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class Model;
    class List;
    Model* model_ = nullptr;
    QTreeView* list_ = nullptr;
};

} // namespace quillet
