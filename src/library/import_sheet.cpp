#include "import_sheet.h"

#include "core/clock.h"
#include "core/saying_model.h"
#include "core/saying_store.h"
#include "library/import_preview.h"
#include "ui/buttons.h"
#include "ui/styles.h"
#include "ui/wrapping_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>

namespace quillet {

namespace {

constexpr int inset = 20;
constexpr int content = ImportSheet::width - 2 * inset;

// The editor's box: the text background in a rounded rectangle with a thin border.
class EditorBox : public QWidget {
public:
    explicit EditorBox(QWidget* editor) : editor_(editor)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(6, 6, 6, 6);
        layout->addWidget(editor);
        editor->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            update();
        return QWidget::eventFilter(watched, event);
    }

    // The edge is the focus ring, two wide, while the editor has the focus.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        painter.fillPath(shape, palette().color(QPalette::Base));
        if (editor_->hasFocus()) {
            painter.setPen(QPen(Styles::focusRing(palette()), 2));
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 7.5, 7.5);
        } else {
            painter.setPen(QPen(Styles::separator(palette()), 1));
            painter.drawPath(shape);
        }
    }

private:
    QWidget* editor_;
};

QLabel* plainLabel(const QFont& font, bool secondary)
{
    auto* label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    if (secondary) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, Styles::secondary(palette));
        label->setPalette(palette);
    }
    return label;
}

} // namespace

ImportSheet::ImportSheet(SayingModel& model, ImportRequest request, QWidget* parent)
    : Sheet(parent), model_(model), request_(std::move(request))
{
    setObjectName(QStringLiteral("importSheet"));
    setWindowTitle(tr("Import"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(12);
    column->setSizeConstraint(QLayout::SetFixedSize);

    heading_ = plainLabel(Styles::systemFont(13, QFont::DemiBold), false);
    heading_->setObjectName(QStringLiteral("heading"));
    heading_->setFixedWidth(content);
    // A long name is cut, never widening the sheet.
    heading_->setText(QFontMetrics(heading_->font()).elidedText(heading(request_.fileName), Qt::ElideMiddle, content));
    heading_->setToolTip(heading(request_.fileName).toHtmlEscaped());
    column->addWidget(heading_);

    const bool paste = !request_.fileName;
    hint_ = new WrappingText(paste ? tr("One saying a line, or leave a blank line between sayings to keep verse "
                                        "together. A name after a dash or in brackets becomes the credit.")
                                   : tr("Here is what Quillet found. Add them and they join your list."),
                             Styles::font(Styles::TextStyle::callout), Styles::secondary);
    hint_->setObjectName(QStringLiteral("hint"));
    hint_->setFixedWidth(content);
    column->addWidget(hint_);

    if (paste) {
        editor_ = new QPlainTextEdit;
        editor_->setObjectName(QStringLiteral("pasteEditor"));
        editor_->setFrameShape(QFrame::NoFrame);
        editor_->setFont(Styles::systemFont(13));
        editor_->viewport()->setAutoFillBackground(false);
        editor_->setTabChangesFocus(true);
        // Line feeds alone, as the readers take every line end: a long paste of CR LF lines
        // fills the editor several times faster.
        QString text = request_.text;
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        request_.text = text;
        unloaded_ = text;
        loadSome();
        editor_->setAccessibleName(tr("Paste a list"));
        auto* box = new EditorBox(editor_);
        box->setFixedSize(content, 130);
        column->addWidget(box);
        // Typing only restarts the pause; the text is read once it is over.
        connect(editor_, &QPlainTextEdit::textChanged, this, [this] { pause_.start(); });
    }

    preview_ = new ImportPreview;
    preview_->setFixedWidth(content);
    column->addWidget(preview_);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    summary_ = plainLabel(Styles::font(Styles::TextStyle::callout), true);
    summary_->setObjectName(QStringLiteral("summary"));
    summary_->setWordWrap(true);
    buttons->addWidget(summary_, 1);
    QPushButton* cancel = Buttons::large(tr("Cancel"));
    cancel->setObjectName(QStringLiteral("cancel"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel, 0, Qt::AlignVCenter);
    add_ = Buttons::large(QString());
    add_->setObjectName(QStringLiteral("add"));
    add_->setDefault(true);
    Buttons::makeProminent(add_);
    connect(add_, &QPushButton::clicked, this, &ImportSheet::addSayings);
    buttons->addWidget(add_, 0, Qt::AlignVCenter);
    auto* row = new QWidget;
    row->setFixedWidth(content);
    row->setLayout(buttons);
    buttons->setContentsMargins(0, 0, 0, 0);
    column->addWidget(row);

    pause_.setSingleShot(true);
    pause_.setInterval(readPause);
    connect(&pause_, &QTimer::timeout, this, &ImportSheet::refresh);
    // A change of the own list elsewhere changes what is new; it is counted again after a pause
    // too, so a run of changes costs one reading.
    connect(&model_.store(), &SayingStore::sayingsChanged, this, [this] { pause_.start(); });
    refresh();
    if (editor_)
        editor_->setFocus();
}

ImportSheet::Trouble ImportSheet::trouble(const ImportRequest& request)
{
    if (!request.fileName)
        return Trouble::none;
    if (request.unreadableLetters)
        return Trouble::unreadableLetters;
    if (request.fileName->toLower().endsWith(QStringLiteral(".json")) && !SayingImport::quilletFile(request.text))
        return Trouble::damaged;
    return Trouble::none;
}

QString ImportSheet::heading(const std::optional<QString>& fileName)
{
    if (!fileName)
        return tr("Paste a list");
    const qsizetype dot = fileName->lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? fileName->left(dot) : *fileName;
}

QString ImportSheet::summary(Trouble trouble, const SayingImport::Plan& plan)
{
    switch (trouble) {
    case Trouble::none:
        break;
    case Trouble::damaged:
        return tr("That file couldn't be read as a Quillet list, so nothing will be added.");
    case Trouble::unreadableLetters:
        return tr("The letters in this file are in a form Quillet can't read: it reads UTF-8 and UTF-16. Save it as "
                  "UTF-8 (in a spreadsheet, as CSV UTF-8) and import it again.");
    }
    const int fresh = int(plan.newDrafts.size());
    if (fresh == 0 && plan.alreadyThere == 0)
        return tr("Nothing to add yet.");
    const QString news = tr("%Ln new sayings.", nullptr, fresh);
    if (plan.alreadyThere == 0)
        return news;
    // Each number has its own plural form, so the sentence is made of two.
    return tr("%1 %2", "the new sayings, then those already there")
        .arg(news, tr("%Ln are in your list already.", nullptr, plan.alreadyThere));
}

void ImportSheet::loadSome()
{
    // A long paste goes into the editor a piece at a time, between events, so the sheet and its
    // preview show at once and the window keeps answering; the preview reads the whole text
    // meanwhile.
    qsizetype end = std::min(unloaded_.size(), loadPiece);
    if (end < unloaded_.size()) {
        const qsizetype lineEnd = unloaded_.indexOf(QLatin1Char('\n'), end);
        end = lineEnd < 0 ? unloaded_.size() : lineEnd + 1;
    }
    QTextDocument* document = editor_->document();
    const bool first = document->isEmpty();
    document->setUndoRedoEnabled(false);
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(unloaded_.left(end));
    unloaded_.remove(0, end);
    if (unloaded_.isEmpty()) {
        document->setUndoRedoEnabled(true);
        unloaded_.squeeze();
    } else {
        QTimer::singleShot(0, this, &ImportSheet::loadSome);
    }
    if (first)
        editor_->moveCursor(QTextCursor::Start);
}

void ImportSheet::finishLoading()
{
    while (!unloaded_.isEmpty())
        loadSome();
}

void ImportSheet::refresh()
{
    pause_.stop();
    // Until the editor holds the whole paste, the paste is the text.
    if (editor_ && !isLoading())
        request_.text = editor_->toPlainText();
    const Trouble problem = trouble(request_);
    if (problem != Trouble::none) {
        drafts_.clear();
        draftsOf_.reset();
        plan_ = {};
    } else {
        // The text is read again only when it changed; the plan always follows the own list.
        if (draftsOf_ != request_.text) {
            drafts_ = SayingImport::drafts(request_.text);
            draftsOf_ = request_.text;
        }
        plan_ = SayingImport::plan(drafts_, model_.store().sayings());
    }

    const bool any = !plan_.newDrafts.isEmpty();
    if (!editor_)
        hint_->setVisible(any);
    preview_->setDrafts(plan_.newDrafts);
    preview_->setVisible(any);
    summary_->setText(summary(problem, plan_));
    // With nothing to add the button is off, and counts nothing.
    add_->setText(any ? tr("Add %Ln Sayings", nullptr, int(plan_.newDrafts.size())) : tr("Add Sayings"));
    add_->setEnabled(any);
}

void ImportSheet::addSayings()
{
    // What was typed last is what is added.
    if (isLoading()) {
        finishLoading();
        refresh();
    } else if (pause_.isActive()) {
        refresh();
    }
    if (plan_.newDrafts.isEmpty())
        return;
    model_.importSayings(plan_.newDrafts, clock::now());
    accept();
}

} // namespace quillet
