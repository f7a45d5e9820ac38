/*
 * Shows plain text in a read-only editor whose scroll bars are switched off, so the layout has to
 * give it the height its wrapped text needs. The constructor sets the look and the text, and the
 * size hints answer the layout by measuring clones of the document, which leaves the displayed one
 * untouched. Later font and palette changes arrive through changeEvent, which asks for a new
 * layout or takes the colours again.
 */
#include "ui/selectable_text.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QWheelEvent>

#include <cmath>
#include <memory>

namespace quillet {

SelectableText::SelectableText(const QString& text, const QFont& font, double lineSpacing, QWidget* parent)
    : QTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFocusPolicy(Qt::ClickFocus);
    setAcceptRichText(false);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    viewport()->setAutoFillBackground(false);
    viewport()->setCursor(Qt::IBeamCursor);
    document()->setDocumentMargin(0);
    setFont(font);
    document()->setDefaultFont(font);
    setPlainText(text);
    if (lineSpacing > 0) {
        // Line spacing belongs to the text's blocks, so it is merged in once setPlainText has made
        // them.
        QTextCursor all(document());
        all.select(QTextCursor::Document);
        QTextBlockFormat spaced;
        spaced.setLineHeight(lineSpacing, QTextBlockFormat::LineDistanceHeight);
        all.mergeBlockFormat(spaced);
    }
    setAccessibleName(text);
    takeColours();

    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void SelectableText::takeColours()
{
    // The text in the window's text colour on whatever lies behind it.
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::transparent);
    colours.setColor(QPalette::Text, colours.color(QPalette::WindowText));
    // setPalette sends a PaletteChange, which leads back here through changeEvent; the comparison
    // ends that loop.
    if (colours != palette())
        setPalette(colours);
}

QSize SelectableText::sizeHint() const
{
    const std::unique_ptr<QTextDocument> copy(document()->clone());
    // Without a text width nothing wraps, so the ideal width is that of the longest line. Rounding
    // up, 120.3 to 121, keeps that line from wrapping for want of a fraction.
    copy->setTextWidth(-1);
    const int width = int(std::ceil(copy->idealWidth()));
    return {width, heightForWidth(width)};
}

QSize SelectableText::minimumSizeHint() const
{
    return {0, heightForWidth(sizeHint().width())};
}

int SelectableText::heightForWidth(int width) const
{
    const std::unique_ptr<QTextDocument> copy(document()->clone());
    copy->setTextWidth(width);
    return int(std::ceil(copy->size().height()));
}

void SelectableText::changeEvent(QEvent* event)
{
    QTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    // Follow the light or dark appearance; setting the colours again changes nothing more.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        takeColours();
}

void SelectableText::wheelEvent(QWheelEvent* event)
{
    // Nothing to scroll: the text is always shown whole.
    event->ignore();
}

void SelectableText::resizeEvent(QResizeEvent* event)
{
    QTextEdit::resizeEvent(event);
    // A hidden scroll bar still has a value; setting it to 0 keeps the first line at the top.
    verticalScrollBar()->setValue(0);
}

} // namespace quillet
