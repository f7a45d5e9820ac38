/*
 * Shows and edits a saying draft that lives elsewhere and is reached through a get and a set
 * function. A change in a field goes through edit(), which reads the draft, alters it, stores it
 * and calls showDraft() to copy the result back into the widgets; the showing_ flag stops that
 * copying from being taken for typing. Whether the extra panel is open lives in the user defaults
 * instead, and showMore() applies it. The constructor builds the four sections before its first
 * showMore() and showDraft(), which touch widgets made there.
 */
#include "saying_fields.h"

#include "app/flow_layout.h"
#include "app/kind_names.h"
#include "app/star_rating.h"
#include "app/styles.h"
#include "app/symbols.h"
#include "app/themes.h"
#include "app/words.h"
#include "core/text_classes.h"
#include "core/user_defaults.h"

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScopedValueRollback>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace quillet {

namespace {

QColor accent(const QPalette& palette)
{
    return palette.color(QPalette::Highlight);
}

// The secondary colour laid over the window background, for rich text that cannot blend.
QColor solidSecondary(const QPalette& palette)
{
    // Each channel is text * a + ground * (1 - a): with an alpha of 0.6, black text on white gives
    // 0.4, an opaque grey. The credit title needs the colour as a plain name in its HTML, and
    // name() drops the alpha.
    const QColor text = palette.color(QPalette::WindowText);
    const QColor ground = palette.color(QPalette::Window);
    const float a = Styles::secondary(palette).alphaF();
    return QColor::fromRgbF(text.redF() * a + ground.redF() * (1 - a), text.greenF() * a + ground.greenF() * (1 - a),
                            text.blueF() * a + ground.blueF() * (1 - a));
}

// The colour is set on a copy of the label's palette, so the other roles keep their values. The
// plain text format keeps characters such as < in a caption from being read as HTML.
QLabel* label(const QString& text, const QFont& font, bool secondary = false)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    if (secondary) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, Styles::secondary(palette));
        label->setPalette(palette);
    }
    return label;
}

// Themes count as the same when their lower-cased forms match, so "Hope" and "hope" are one theme;
// the chips, toggleTheme() and addTheme() all rely on this one test.
bool sameTheme(const QString& a, const QString& b)
{
    return text::lowercased(a) == text::lowercased(b);
}

// Key_Enter is the key on the numeric keypad, which Qt reports apart from Key_Return.
bool isReturn(const QKeyEvent* key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

// A rounded rectangle in the window background with a border drawn inside it.
void paintBox(QPainter& painter, const QRectF& rect, double radius, const QColor& ground, const QColor& border,
              double borderWidth)
{
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(rect, radius, radius);
    painter.fillPath(shape, ground);
    // A pen straddles its path, so the path moves in by half the width and the corner radius
    // shrinks with it: for a width of 2 and a radius of 9 the inset is 1 and the radius 8, and the
    // outer edge of the line meets the edge of the fill.
    const double inset = borderWidth / 2;
    QPainterPath edge;
    edge.addRoundedRect(rect.adjusted(inset, inset, -inset, -inset), radius - inset, radius - inset);
    painter.setPen(QPen(border, borderWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(edge);
}

// The "More about it" panel's frame.
class Panel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        paintBox(painter, QRectF(rect()), 10, Styles::windowBackground(palette()), Styles::separator(palette()), 1);
    }
};

// Padding and a rounded frame around the saying field: 2 wide in the accent colour while the
// field has the focus, 1 wide in the separator colour otherwise.
class FieldBox : public QWidget {
public:
    explicit FieldBox(QWidget* field) : field_(field)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(10, 10, 10, 10);
        layout->addWidget(field);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The focus is read while painting, and a focus change in the field does not repaint its
        // parent; eventFilter() calls update() on the box for that.
        const bool focused = field_->hasFocus();
        paintBox(painter, QRectF(rect()), 9, Styles::windowBackground(palette()),
                 focused ? accent(palette()) : Styles::separator(palette()), focused ? 2 : 1);
    }

private:
    QWidget* field_;
};

// The disclosure button of the panel: a chevron that turns down while the panel is open, the
// title and "(all optional)"; the whole row is clickable.
class DisclosureButton : public QAbstractButton {
public:
    // The button holds no open state of its own: it asks isOpen_ each time it paints, so whoever
    // changes the flag must call update(), as showMore() does. TabFocus leaves the keyboard focus
    // in place on a click.
    DisclosureButton(std::function<bool()> isOpen, QWidget* parent) : QAbstractButton(parent), isOpen_(std::move(isOpen))
    {
        setFont(Styles::font(Styles::TextStyle::callout));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAccessibleName(title());
    }

    bool isOpen() const { return isOpen_(); }

    static QString title() { return SayingFields::tr("More about it"); }
    static QString aside() { return SayingFields::tr("(all optional)"); }

    QSize sizeHint() const override
    {
        const QFontMetrics plain(font());
        const QFontMetrics bold(titleFont());
        // Mirrors the drawing in paintEvent(): chevron, gap, bold title, gap, aside. A change to
        // one needs the same change in the other, or the row is cut off or too wide.
        const int width = chevronSide() + gap + bold.horizontalAdvance(title()) + gap + plain.horizontalAdvance(aside());
        return {width, std::max(plain.height(), bold.height()) + 4};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double side = chevronSide();
        const QImage chevron = Symbols::image(QStringLiteral("chevron.right"), QSizeF(side, side),
                                              palette().color(QPalette::WindowText), devicePixelRatioF());
        painter.save();
        // Rotated about its own centre: the origin moves to the middle of the chevron, and the
        // image is drawn from minus half its side. The restore() afterwards keeps the text
        // upright.
        painter.translate(side / 2, height() / 2.0);
        if (isOpen())
            painter.rotate(90);
        painter.drawImage(QPointF(-side / 2, -side / 2), chevron);
        painter.restore();

        double x = side + gap;
        const QFontMetrics bold(titleFont());
        // Both texts share the baseline of the bold font, centred in the row: a height of 24 with
        // a bold height of 20 and an ascent of 16 gives 2 + 16 = 18.
        const int baseline = (height() - bold.height()) / 2 + bold.ascent();
        painter.setFont(titleFont());
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QPointF(x, baseline), title());
        x += bold.horizontalAdvance(title()) + gap;
        painter.setFont(font());
        painter.setPen(Styles::secondary(palette()));
        painter.drawText(QPointF(x, baseline), aside());
        if (hasFocus()) {
            painter.setPen(QPen(accent(palette()), 1, Qt::DotLine));
            painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        }
    }

private:
    static constexpr int gap = 6;
    // The chevron at the caption size, drawn a little smaller than the letters around it.
    static int chevronSide() { return int(Styles::pointSize(Styles::TextStyle::caption)); }
    QFont titleFont() const
    {
        QFont bold = font();
        bold.setWeight(QFont::DemiBold);
        return bold;
    }

    std::function<bool()> isOpen_;
};

// For assistive technology the disclosure button says whether the panel is open.
class DisclosureAccessible : public QAccessibleWidget {
public:
    explicit DisclosureAccessible(DisclosureButton* button) : QAccessibleWidget(button, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override
    {
        const auto* button = static_cast<const DisclosureButton*>(widget());
        switch (t) {
        case QAccessible::Name:
            return DisclosureButton::title();
        case QAccessible::Value:
            return button->isOpen() ? SayingFields::tr("Open") : SayingFields::tr("Closed");
        default:
            return QAccessibleWidget::text(t);
        }
    }

    QStringList actionNames() const override { return {QAccessibleActionInterface::pressAction()}; }

    void doAction(const QString& name) override
    {
        if (name == QAccessibleActionInterface::pressAction())
            static_cast<DisclosureButton*>(widget())->click();
    }
};

// Qt offers objects to the installed factories. DisclosureButton has no Q_OBJECT macro and so no
// class name of its own to compare with, hence the dynamic_cast; null passes the object on to the
// other factories.
QAccessibleInterface* disclosureFactory(const QString&, QObject* object)
{
    if (auto* button = dynamic_cast<DisclosureButton*>(object))
        return new DisclosureAccessible(button);
    return nullptr;
}

// A theme the user can switch on or off: a capsule, outlined while off and filled while on.
class ThemeChip : public QAbstractButton {
public:
    ThemeChip(const QString& theme, bool on, QWidget* parent) : QAbstractButton(parent)
    {
        setText(theme);
        setCheckable(true);
        setChecked(on);
        setFont(Styles::font(Styles::TextStyle::caption, QFont::Medium));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setAccessibleName(theme);
    }

    // The 20 of extra width is the 10 on each side that paintEvent() leaves free; the height of 24
    // is also the label height that makeMorePanel() gives the themes row.
    QSize sizeHint() const override { return {QFontMetrics(font()).horizontalAdvance(text()) + 20, 24}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF capsule = QRectF(rect());
        const double radius = capsule.height() / 2;
        QPainterPath shape;
        if (isChecked()) {
            shape.addRoundedRect(capsule, radius, radius);
            painter.fillPath(shape, Styles::primary(palette()));
            painter.setPen(Styles::windowBackground(palette()));
        } else {
            // Only the outline is moved in by half a pixel, to keep its 1-wide pen inside the
            // widget; the filled capsule uses the full rectangle, so both states look equally
            // large.
            shape.addRoundedRect(capsule.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
            painter.setPen(QPen(Styles::separator(palette()), 1));
            painter.drawPath(shape);
            painter.setPen(Styles::primary(palette()));
        }
        painter.setFont(font());
        // Theme names are the user's own text: drawn as they stand, never as markup.
        painter.drawText(capsule.adjusted(10, 0, -10, 0), Qt::AlignCenter | Qt::TextSingleLine, text());
        if (hasFocus()) {
            painter.setPen(QPen(accent(palette()), 1, Qt::DotLine));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(capsule.adjusted(1.5, 1.5, -1.5, -1.5), radius - 1.5, radius - 1.5);
        }
    }
};

// "New theme" in a capsule outlined by a dashed line.
class NewThemeButton : public QAbstractButton {
public:
    explicit NewThemeButton(QWidget* parent) : QAbstractButton(parent)
    {
        setText(SayingFields::tr("New theme"));
        setFont(Styles::font(Styles::TextStyle::caption));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override { return {QFontMetrics(font()).horizontalAdvance(text()) + 20, 24}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const double radius = capsule.height() / 2;
        QPen dashed(Styles::separator(palette()), 1);
        dashed.setDashPattern({3, 3});
        painter.setPen(dashed);
        painter.drawRoundedRect(capsule, radius, radius);
        painter.setPen(Styles::secondary(palette()));
        painter.setFont(font());
        painter.drawText(QRectF(rect()), Qt::AlignCenter | Qt::TextSingleLine, text());
        if (hasFocus()) {
            painter.setPen(QPen(accent(palette()), 1, Qt::DotLine));
            painter.drawRoundedRect(capsule.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
        }
    }
};

} // namespace

// A plain-text field that grows with its text from a least to a most number of lines and
// scrolls beyond. With onReturn set, Return runs it and Alt+Return starts a new line.
class GrowingTextEdit : public QTextEdit {
public:
    // The height is fixed by fitHeight() and worked out again when the laid-out document changes
    // size, the field is resized or the font changes. minLines must not exceed maxLines, as
    // std::clamp requires.
    GrowingTextEdit(int minLines, int maxLines, QWidget* parent = nullptr)
        : QTextEdit(parent), minLines_(minLines), maxLines_(maxLines)
    {
        setAcceptRichText(false);
        setTabChangesFocus(true);
        setLineWrapMode(QTextEdit::WidgetWidth);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                [this] { fitHeight(); });
        fitHeight();
    }

    std::function<void()> onReturn;

    // The text with every line and paragraph break as a plain line feed.
    QString text() const
    {
        // The raw text is used because toPlainText() would also turn no-break spaces into ordinary
        // ones; here just the two separators change. Alt+Return typed between "a" and "b" reads
        // back as a, a line feed, b.
        QString raw = document()->toRawText();
        raw.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        raw.replace(QChar::LineSeparator, QLatin1Char('\n'));
        return raw;
    }

    // Replaces the text only when it differs, so typing keeps its cursor and undo.
    void setText(const QString& text)
    {
        // The comparison uses text(), so both sides have plain line feeds; against the raw
        // document a text of several lines would differ at each break and be reset at every
        // keystroke.
        if (text != this->text()) {
            setPlainText(text);
            moveCursor(QTextCursor::End);
        }
    }

    // The height of one line and the chrome around the text, for aligning a label with the
    // first line.
    int firstLineHeight() const
    {
        return fontMetrics().lineSpacing() + 2 * (frameWidth() + int(document()->documentMargin()));
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Without onReturn, as in the note field, Return falls through to QTextEdit and breaks the
        // line. Accepting the event keeps a handled Return from travelling on to the parent
        // widget.
        if (onReturn && isReturn(event)) {
            if (event->modifiers() & Qt::AltModifier)
                insertPlainText(QStringLiteral("\n"));
            else
                onReturn();
            event->accept();
            return;
        }
        QTextEdit::keyPressEvent(event);
    }

    void resizeEvent(QResizeEvent* event) override
    {
        QTextEdit::resizeEvent(event);
        fitHeight();
    }

    void changeEvent(QEvent* event) override
    {
        QTextEdit::changeEvent(event);
        if (event->type() == QEvent::FontChange)
            fitHeight();
    }

private:
    void fitHeight()
    {
        const double line = fontMetrics().lineSpacing();
        const double margins = 2 * document()->documentMargin();
        const double content = document()->size().height();
        // The document's size already includes its margins, so they are added to both bounds. With
        // 3 to 6 lines, a line spacing of 20 and a margin of 4, the height stays between 68 and
        // 128: two lines (48) give 68, five (108) stay at 108, and eight (168) stop at 128 and
        // scroll.
        const double fitted = std::clamp(content, minLines_ * line + margins, maxLines_ * line + margins);
        const int height = int(std::ceil(fitted)) + 2 * frameWidth();
        // Setting the height leads to resizeEvent() and back here; the comparison ends that round.
        // minimumHeight() is checked too, as the height may match by chance before it has been
        // fixed.
        if (height != this->height() || minimumHeight() != height)
            setFixedHeight(height);
    }

    int minLines_;
    int maxLines_;
};

SayingFields::SayingFields(DraftBinding draft, QStringList knownThemes, std::function<void()> onSubmit,
                           UserDefaults& standard, QWidget* parent)
    : QWidget(parent),
      draft_(std::move(draft)),
      knownThemes_(std::move(knownThemes)),
      onSubmit_(std::move(onSubmit)),
      standard_(standard)
{
    // Factories are registered for the whole process, so the first form does it for all later
    // ones.
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(disclosureFactory); });

    auto* body = new QVBoxLayout(this);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(14);
    body->addWidget(makeSayingSection());
    body->addWidget(makeCreditSection());
    body->addWidget(makeRatingSection());
    body->addWidget(makeMorePanel());

    // Every form on screen follows the one stored flag.
    connect(&standard_, &UserDefaults::changed, this, [this](const QString& key) {
        if (key == QLatin1String(showsMoreKey))
            showMore();
    });
    showMore();
    showDraft();
}

QWidget* SayingFields::makeSayingSection()
{
    auto* section = new QWidget;
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(label(tr("The saying"), Styles::font(Styles::TextStyle::callout, QFont::Medium)));

    auto* text = new GrowingTextEdit(3, 6);
    text->setObjectName(QStringLiteral("text"));
    text->setFrameStyle(QFrame::NoFrame);
    text->setFont(Styles::serifFont(18, QFont::Medium));
    text->setPlaceholderText(tr("What do you want to remember?"));
    text->setAccessibleName(tr("What do you want to remember?"));
    // No chrome of its own: the box around it draws the ground and the border.
    QPalette clear = text->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    text->setPalette(clear);
    text->viewport()->setAutoFillBackground(false);
    // Return in this field submits the form; Alt+Return is handled inside GrowingTextEdit, which
    // is why eventFilter() leaves this field's keys alone.
    text->onReturn = [this] {
        if (onSubmit_)
            onSubmit_();
    };
    // textChanged also fires when showDraft() sets the text, unlike the textEdited signal of the
    // line edits, so this path depends on the showing_ guard in edit().
    connect(text, &QTextEdit::textChanged, this, [this, text] {
        edit([&](SayingDraft& d) { d.text = text->text(); });
    });
    text->installEventFilter(this);
    text_ = text;
    textBox_ = new FieldBox(text);
    column->addWidget(textBox_);
    return section;
}

QWidget* SayingFields::makeCreditSection()
{
    auto* section = new QWidget;
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    // One sentence with the aside as its argument, so a translation may move it; the aside is
    // lighter. Both parts are our own texts, escaped all the same.
    const QString aside = tr("(who it's credited to, if you know)");
    const QString sentence = tr("Credit %1");
    // Splitting at the marker lets each part be escaped by itself: "Credit %1" splits at 7 into
    // "Credit ", the span and an empty rest from 9 on. A translation without the marker shows the
    // sentence alone, without the aside.
    const qsizetype at = sentence.indexOf(QLatin1String("%1"));
    QString html;
    if (at < 0) {
        html = sentence.toHtmlEscaped();
    } else {
        html = sentence.left(at).toHtmlEscaped()
             + QStringLiteral("<span style=\"font-weight:400; color:%1\">%2</span>")
                   .arg(solidSecondary(palette()).name(), aside.toHtmlEscaped())
             + sentence.mid(at + 2).toHtmlEscaped();
    }
    auto* title = new QLabel;
    title->setTextFormat(Qt::RichText);
    title->setText(html);
    title->setFont(Styles::font(Styles::TextStyle::callout, QFont::Medium));
    column->addWidget(title);

    credit_ = new QLineEdit;
    credit_->setObjectName(QStringLiteral("credit"));
    credit_->setPlaceholderText(tr("A person, a book, yourself"));
    credit_->setAccessibleName(tr("Credit"));
    credit_->installEventFilter(this);
    connect(credit_, &QLineEdit::textEdited, this, [this](const QString& value) {
        edit([&](SayingDraft& d) { d.credit = value; });
    });
    column->addWidget(credit_);
    return section;
}

QWidget* SayingFields::makeRatingSection()
{
    auto* section = new QWidget;
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(label(tr("How much does it mean to you?"), Styles::font(Styles::TextStyle::callout, QFont::Medium)));

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    stars_ = new StarRating(0, 20, [this](int rating) { edit([&](SayingDraft& d) { d.rating = rating; }); });
    row->addWidget(stars_, 0, Qt::AlignVCenter);
    // The hint takes the rest of the row and keeps to its trailing edge.
    ratingHint_ = label(QString(), Styles::font(Styles::TextStyle::caption), true);
    ratingHint_->setObjectName(QStringLiteral("ratingHint"));
    ratingHint_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ratingHint_->setWordWrap(true);
    // With its width ignored, a long hint cannot widen the form: it wraps in whatever the stars
    // leave, which the stretch of 1 gives it.
    ratingHint_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(ratingHint_, 1, Qt::AlignVCenter);
    column->addLayout(row);
    return section;
}

QWidget* SayingFields::makeMorePanel()
{
    auto* panel = new Panel;
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(12);

    auto* disclosure = new DisclosureButton([this] { return showsMore(); }, panel);
    disclosure->setObjectName(QStringLiteral("disclosure"));
    connect(disclosure, &QAbstractButton::clicked, this, [this] { setShowsMore(!showsMore()); });
    disclosure_ = disclosure;
    column->addWidget(disclosure);

    grid_ = new QWidget;
    grid_->setFont(Styles::font(Styles::TextStyle::callout));
    auto* grid = new QGridLayout(grid_);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    grid->setColumnStretch(1, 1);

    // Each label is as high as its control's first line, so the two read on one line.
    const auto addRow = [&](int row, const QString& title, QWidget* control, int firstLineHeight) {
        QLabel* name = label(title, grid_->font(), true);
        name->setFixedHeight(firstLineHeight);
        name->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        grid->addWidget(name, row, 0, Qt::AlignLeft | Qt::AlignTop);
        grid->addWidget(control, row, 1, Qt::AlignTop);
    };

    auto* kindColumn = new QWidget;
    auto* kindLayout = new QVBoxLayout(kindColumn);
    kindLayout->setContentsMargins(0, 0, 0, 0);
    kindLayout->setSpacing(4);
    kind_ = new QComboBox;
    kind_->setObjectName(QStringLiteral("kind"));
    kind_->setAccessibleName(tr("Kind"));
    // Each kind is stored with its item as an integer, and -1 stands for no kind. The separator
    // takes index 1, so the kinds begin at index 2; reading and selecting therefore go by the item
    // data and not by the index.
    kind_->addItem(tr("Not set"), -1);
    kind_->insertSeparator(1);
    for (Saying::Kind kind : allKinds())
        kind_->addItem(kindDisplayName(kind), int(kind));
    kind_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(kind_, &QComboBox::activated, this, [this](int index) {
        const int value = kind_->itemData(index).toInt();
        edit([&](SayingDraft& d) {
            d.kind = value < 0 ? std::nullopt : std::optional<Saying::Kind>(Saying::Kind(value));
        });
    });
    kindLayout->addWidget(kind_, 0, Qt::AlignLeft);
    verseHint_ = label(tr("Alt+Return starts a new line, and Quillet keeps your line breaks."),
                       Styles::font(Styles::TextStyle::caption), true);
    verseHint_->setObjectName(QStringLiteral("verseHint"));
    verseHint_->setWordWrap(true);
    kindLayout->addWidget(verseHint_);
    addRow(0, tr("Kind"), kindColumn, kind_->sizeHint().height());

    // The store functions are lambdas without captures, which convert to plain function pointers;
    // the field's handler copies the pointer and stays valid after this function returns.
    const auto lineField = [this](const char* name, const QString& title, const QString& prompt,
                                  void (*store)(SayingDraft&, const QString&)) {
        auto* field = new QLineEdit;
        field->setObjectName(QString::fromLatin1(name));
        field->setAccessibleName(title);
        field->setPlaceholderText(prompt);
        field->installEventFilter(this);
        connect(field, &QLineEdit::textEdited, this, [this, store](const QString& value) {
            edit([&](SayingDraft& d) { store(d, value); });
        });
        return field;
    };
    work_ = lineField("work", tr("From"), tr("The book, poem or speech"),
                      [](SayingDraft& d, const QString& v) { d.work = v; });
    addRow(1, tr("From"), work_, work_->sizeHint().height());
    link_ = lineField("link", tr("Link"), tr("Where you found it"), [](SayingDraft& d, const QString& v) { d.link = v; });
    addRow(2, tr("Link"), link_, link_->sizeHint().height());

    addRow(3, tr("Themes"), makeThemePicker(), 24);

    auto* note = new GrowingTextEdit(2, 4);
    note->setObjectName(QStringLiteral("note"));
    note->setAccessibleName(tr("Note"));
    note->setPlaceholderText(tr("Why it matters to you, or where you heard it"));
    connect(note, &QTextEdit::textChanged, this, [this, note] {
        edit([&](SayingDraft& d) { d.note = note->text(); });
    });
    note_ = note;
    addRow(4, tr("Note"), note, note->firstLineHeight());

    column->addWidget(grid_);
    return panel;
}

QWidget* SayingFields::makeThemePicker()
{
    // The button and the line edit take turns at the end of the flow. Both must exist before
    // setNamingTheme(), which shows one and hides the other.
    themes_ = new QWidget;
    themes_->setObjectName(QStringLiteral("themes"));
    themeFlow_ = new FlowLayout(6, themes_);

    newThemeButton_ = new NewThemeButton(themes_);
    newThemeButton_->setObjectName(QStringLiteral("newThemeButton"));
    connect(static_cast<QAbstractButton*>(newThemeButton_), &QAbstractButton::clicked, this,
            [this] { setNamingTheme(true); });
    newTheme_ = new QLineEdit(themes_);
    newTheme_->setObjectName(QStringLiteral("newTheme"));
    newTheme_->setPlaceholderText(tr("New theme"));
    newTheme_->setAccessibleName(tr("New theme"));
    newTheme_->setFont(Styles::font(Styles::TextStyle::caption));
    newTheme_->setFixedWidth(110);
    newTheme_->installEventFilter(this);
    themeFlow_->addWidget(newThemeButton_);
    themeFlow_->addWidget(newTheme_);
    setNamingTheme(false);
    return themes_;
}

bool SayingFields::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        if (watched == text_)
            textBox_->update();
    } else if (event->type() == QEvent::KeyPress && isReturn(static_cast<QKeyEvent*>(event))) {
        // Return is taken here, so that it does not also reach whoever holds the form.
        if (watched == newTheme_) {
            addTheme();
            return true;
        }
        // Return is used up here even without an onSubmit_, so a form without one ignores it in
        // these fields.
        if (watched == credit_ || watched == work_ || watched == link_) {
            if (onSubmit_)
                onSubmit_();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The draft is fetched afresh for each change, so a change to one member keeps what other fields
// or the owner have stored. Nothing happens while the widgets are being filled, or unless both get
// and set are given. Reading back after set() means that the widgets show what was really stored,
// should the setter alter it.
void SayingFields::edit(const std::function<void(SayingDraft&)>& change)
{
    if (showing_ || !draft_.get || !draft_.set)
        return;
    SayingDraft draft = draft_.get();
    change(draft);
    draft_.set(draft);
    showDraft();
}

void SayingFields::showDraft()
{
    const SayingDraft draft = draft_.get ? draft_.get() : SayingDraft();
    // Reset on leaving the function, so that user input counts again. Without it, setting the
    // saying would fire textChanged and run edit() and showDraft() again in the middle of this
    // update.
    const QScopedValueRollback<bool> showing(showing_, true);
    text_->setText(draft.text);
    // Setting a line edit's text sends the cursor to its end, so after each keystroke in the
    // middle of a word the cursor would jump; an equal text is therefore left alone.
    if (credit_->text() != draft.credit)
        credit_->setText(draft.credit);
    stars_->setRating(draft.rating);
    ratingHint_->setText(Words::ratingHint(draft.rating));

    const int kindValue = draft.kind ? int(*draft.kind) : -1;
    const int kindIndex = kind_->findData(kindValue);
    if (kind_->currentIndex() != kindIndex)
        kind_->setCurrentIndex(kindIndex);
    verseHint_->setVisible(draft.kind == Saying::Kind::verse);

    if (work_->text() != draft.work)
        work_->setText(draft.work);
    if (link_->text() != draft.link)
        link_->setText(draft.link);
    note_->setText(draft.note);
    showThemes(draft);
}

bool SayingFields::showsMore() const
{
    // Until the flag has been stored, the panel counts as closed.
    return standard_.boolean(QLatin1String(showsMoreKey)).value_or(false);
}

// The direct call brings this form up to date without relying on the changed signal; a second run
// through the signal just applies the same stored flag again.
void SayingFields::setShowsMore(bool open)
{
    standard_.setBool(QLatin1String(showsMoreKey), open);
    showMore();
}

void SayingFields::showMore()
{
    grid_->setVisible(showsMore());
    disclosure_->update();
}

void SayingFields::showThemes(const SayingDraft& draft)
{
    // on[i] tells whether choices[i] is among the draft's themes: with the choices "Hope" and
    // "Work" and a draft holding "hope", the list is true, false.
    const QStringList choices = Themes::choices(knownThemes_, draft.themes);
    QList<bool> on;
    for (const QString& choice : choices)
        on.append(std::any_of(draft.themes.cbegin(), draft.themes.cend(),
                              [&](const QString& theme) { return sameTheme(theme, choice); }));
    // edit() leads here after each keystroke in the other fields too, so unchanged chips are kept
    // rather than built again. An empty list is not skipped, as there are no chips to keep then.
    if (choices == shownChoices_ && on == shownOn_ && !themeChips_.isEmpty())
        return;
    shownChoices_ = choices;
    shownOn_ = on;

    // A chip may be rebuilt from its own click: the old ones go once the click is over.
    for (QWidget* chip : std::as_const(themeChips_)) {
        themeFlow_->removeWidget(chip);
        chip->hide();
        chip->deleteLater();
    }
    themeChips_.clear();
    // Taken out and added again behind the new chips, so that they stay last; removeWidget() does
    // not delete them, and a half-typed theme name survives.
    themeFlow_->removeWidget(newThemeButton_);
    themeFlow_->removeWidget(newTheme_);
    for (qsizetype i = 0; i < choices.size(); ++i) {
        auto* chip = new ThemeChip(choices[i], on[i], themes_);
        // Captured by value: the handler outlives this loop and the local list.
        const QString theme = choices[i];
        connect(chip, &QAbstractButton::clicked, this, [this, theme] { toggleTheme(theme); });
        themeFlow_->addWidget(chip);
        chip->show();
        themeChips_.append(chip);
    }
    themeFlow_->addWidget(newThemeButton_);
    themeFlow_->addWidget(newTheme_);
}

// Switching off removes every spelling that matches, so a draft with "Hope" and "hope" loses both;
// switching on appends the chip's own spelling at the end.
void SayingFields::toggleTheme(const QString& theme)
{
    edit([&](SayingDraft& d) {
        const bool isOn = std::any_of(d.themes.cbegin(), d.themes.cend(), [&](const QString& t) { return sameTheme(t, theme); });
        if (isOn)
            d.themes.removeIf([&](const QString& t) { return sameTheme(t, theme); });
        else
            d.themes.append(theme);
    });
}

void SayingFields::setNamingTheme(bool naming)
{
    newThemeButton_->setVisible(!naming);
    newTheme_->setVisible(naming);
}

void SayingFields::addTheme()
{
    // Surrounding blanks are dropped first. " Hope " adds nothing when the draft already has
    // "hope", and neither does an empty name; in both cases the field is still cleared and the
    // button comes back, so Return on an empty field simply ends the naming.
    const QString theme = text::trimmed(newTheme_->text());
    const SayingDraft draft = draft_.get ? draft_.get() : SayingDraft();
    const bool known = std::any_of(draft.themes.cbegin(), draft.themes.cend(), [&](const QString& t) { return sameTheme(t, theme); });
    if (!theme.isEmpty() && !known)
        edit([&](SayingDraft& d) { d.themes.append(theme); });
    newTheme_->clear();
    setNamingTheme(false);
}

void SayingFields::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, such as a restored window; filling the form
    // and moving the focus are kept to shows made by the program.
    if (event->spontaneous())
        return;
    // The draft may have changed while the form was hidden, and this class listens to no signal
    // that would tell it.
    showDraft();
    text_->setFocus(Qt::OtherFocusReason);
    // Details open the panel; nothing here ever closes it.
    if (draft_.get && draft_.get().hasDetails() && !showsMore())
        setShowsMore(true);
}

} // namespace quillet
