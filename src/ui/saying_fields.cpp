/*
 * Builds the form for a saying and keeps it in step with a draft that lives outside it, reached
 * through a get and a set function. A user's change goes through one path: take a copy of the
 * draft, change it, hand it back, then show the draft again in all the fields. A flag set while
 * showing stops the fields' own signals from starting another edit. Whether the further details
 * are open is not part of the draft but a stored setting, which each form reads and listens to.
 */
#include "ui/saying_fields.h"

#include "ui/flow_layout.h"
#include "ui/growing_text_edit.h"
#include "ui/kind_names.h"
#include "ui/named_combo_box.h"
#include "ui/saying_form_parts.h"
#include "ui/star_rating.h"
#include "ui/styles.h"
#include "ui/themes.h"
#include "ui/words.h"
#include "core/text_classes.h"
#include "core/user_defaults.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <utility>

namespace quillet {

using namespace SayingFormParts;

namespace {

// The column that holds one part of the form.
QVBoxLayout* sectionColumn(QWidget* section, int spacing)
{
    // The column is installed on the section at once, so widgets added to it become the section's
    // children. The sections themselves get their parent when the body's layout takes them.
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

// The secondary colour laid over the window background, for rich text that cannot blend.
QColor solidSecondary(const QPalette& palette)
{
    // Only the opacity of the secondary colour is used; the hue comes from the window text. Black
    // text on white at an opacity of 0.6 gives 0 * 0.6 + 1 * 0.4, a solid grey of 0.4 in each
    // channel.
    const QColor text = palette.color(QPalette::WindowText);
    const QColor ground = palette.color(QPalette::Window);
    const float a = Styles::secondary(palette).alphaF();
    return QColor::fromRgbF(text.redF() * a + ground.redF() * (1 - a), text.greenF() * a + ground.greenF() * (1 - a),
                            text.blueF() * a + ground.blueF() * (1 - a));
}

QLabel* label(const QString& text, const QFont& font, bool secondary = false)
{
    auto* label = new QLabel(text);
    // Plain text keeps QLabel from guessing at markup in a string and drawing it as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    if (secondary) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, Styles::secondary(palette));
        label->setPalette(palette);
    }
    return label;
}

// Themes are the same whatever their case, so "Hope" and "hope" count as one. The chips' state,
// toggling and adding all compare through here and must agree, or a chip could show as off for a
// theme the draft holds.
bool sameTheme(const QString& a, const QString& b)
{
    return text::lowercased(a) == text::lowercased(b);
}

// Qt reports the main key as Return and the one on the keypad as Enter.
bool isReturn(const QKeyEvent* key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

// Escape pressed, or about to be offered to the shortcuts (a dialog's or a window's).
bool isEscape(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    // Escape held with a modifier is not counted, so such a combination keeps its usual handling.
    return key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier;
}

} // namespace

// The defaults are held by reference and must outlive the form. The sections are built before
// showMore() and showDraft() run, since those two use the widgets without checking for null.
SayingFields::SayingFields(DraftBinding draft, QStringList knownThemes, std::function<void()> onSubmit,
                           UserDefaults& standard, QWidget* parent)
    : QWidget(parent), draft_(std::move(draft)), knownThemes_(std::move(knownThemes)), onSubmit_(std::move(onSubmit)),
      standard_(standard)
{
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
    auto* column = sectionColumn(section, 6);
    column->addWidget(label(tr("The saying"), Styles::font(Styles::TextStyle::callout, QFont::Medium)));

    auto* text = new GrowingTextEdit(3, 6);
    text->setObjectName(QStringLiteral("text"));
    text->setFrameStyle(QFrame::NoFrame);
    text->setFont(Styles::serifFont(18, QFont::Medium));
    text->setPlaceholderText(tr("What do you want to remember?"));
    text->setAccessibleName(tr("The saying"));
    // No chrome of its own: the box around it draws the ground and the border.
    QPalette clear = text->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    text->setPalette(clear);
    text->viewport()->setAutoFillBackground(false);
    // Return in this field submits from here and not from eventFilter(), which lets the key
    // through to the field.
    text->onReturn = [this] {
        if (onSubmit_)
            onSubmit_();
    };
    // This signal also fires when showDraft() sets the text; edit() ignores it then. After real
    // typing, showDraft() finds the same text in the field and leaves the cursor alone.
    connect(text, &QTextEdit::textChanged, this,
            [this, text] { edit([&](SayingDraft& d) { d.text = text->text(); }); });
    text->installEventFilter(this);
    text_ = text;
    textBox_ = new FieldBox(text);
    column->addWidget(textBox_);
    return section;
}

QWidget* SayingFields::makeCreditSection()
{
    auto* section = new QWidget;
    auto* column = sectionColumn(section, 6);

    // One sentence with the aside as its argument, so a translation may move it; the aside is
    // lighter. Both parts are our own texts, escaped all the same.
    const QString aside = tr("(who it's credited to, if you know)");
    const QString sentence = tr("Credit %1");
    // The sentence is cut at the placeholder so that each piece can be escaped by itself. In
    // "Credit %1" the mark is at 7: the first 7 characters go before the aside, and what follows
    // position 9, here nothing, goes after it. A translation without the mark is shown without the
    // aside.
    const qsizetype at = sentence.indexOf(QLatin1String("%1"));
    QString html;
    if (at < 0) {
        html = sentence.toHtmlEscaped();
    } else {
        html = sentence.left(at).toHtmlEscaped() +
               QStringLiteral("<span style=\"font-weight:400; color:%1\">%2</span>")
                   .arg(solidSecondary(palette()).name(), aside.toHtmlEscaped()) +
               sentence.mid(at + 2).toHtmlEscaped();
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
    // textEdited comes only from the user's typing, not from setText(), so showing the draft does
    // not come back here as an edit. The single-line fields below rely on the same.
    connect(credit_, &QLineEdit::textEdited, this,
            [this](const QString& value) { edit([&](SayingDraft& d) { d.credit = value; }); });
    column->addWidget(credit_);
    return section;
}

QWidget* SayingFields::makeRatingSection()
{
    auto* section = new QWidget;
    auto* column = sectionColumn(section, 2);
    column->addWidget(
        label(tr("How much does it mean to you?"), Styles::font(Styles::TextStyle::callout, QFont::Medium)));

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    stars_ = new StarRating(0, 20, [this](int rating) { edit([&](SayingDraft& d) { d.rating = rating; }); });
    row->addWidget(stars_, 0, Qt::AlignVCenter);
    // The hint takes the rest of the row and keeps to its trailing edge.
    ratingHint_ = label(QString(), Styles::font(Styles::TextStyle::caption), true);
    ratingHint_->setObjectName(QStringLiteral("ratingHint"));
    ratingHint_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ratingHint_->setWordWrap(true);
    // With its own width ignored, a long hint wraps in the space that is left and does not widen
    // the form.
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
    // The click stores the opposite of the stored flag, so the button has no open or closed state
    // that could drift from it.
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
    kind_ = new NamedComboBox;
    kind_->setObjectName(QStringLiteral("kind"));
    kind_->setAccessibleName(tr("Kind"));
    // Each item carries its kind as a number, with -1 for none. The separator takes row 1, so the
    // first kind is at row 2 and a row number must not be read as a kind.
    kind_->addItem(tr("Not set"), -1);
    kind_->insertSeparator(1);
    for (Saying::Kind kind : allKinds())
        kind_->addItem(kindDisplayName(kind), int(kind));
    kind_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // activated reports the user's choice only; the setCurrentIndex() call in showDraft() does not
    // raise it.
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

    // The store functions capture nothing, so they convert to plain function pointers. The
    // connection keeps a copy of the pointer, which stays valid after this method returns.
    const auto lineField = [this](const char* name, const QString& title, const QString& prompt,
                                  void (*store)(SayingDraft&, const QString&)) {
        auto* field = new QLineEdit;
        field->setObjectName(QString::fromLatin1(name));
        field->setAccessibleName(title);
        field->setPlaceholderText(prompt);
        field->installEventFilter(this);
        connect(field, &QLineEdit::textEdited, this,
                [this, store](const QString& value) { edit([&](SayingDraft& d) { store(d, value); }); });
        return field;
    };
    work_ = lineField("work", tr("From"), tr("The book, poem or speech"),
                      [](SayingDraft& d, const QString& v) { d.work = v; });
    addRow(1, tr("From"), work_, work_->sizeHint().height());
    link_ =
        lineField("link", tr("Link"), tr("Where you found it"), [](SayingDraft& d, const QString& v) { d.link = v; });
    addRow(2, tr("Link"), link_, link_->sizeHint().height());

    addRow(3, tr("Themes"), makeThemePicker(), 24);

    auto* note = new GrowingTextEdit(2, 4);
    note->setObjectName(QStringLiteral("note"));
    note->setAccessibleName(tr("Note"));
    note->setPlaceholderText(tr("Why it matters to you, or where you heard it"));
    connect(note, &QTextEdit::textChanged, this,
            [this, note] { edit([&](SayingDraft& d) { d.note = note->text(); }); });
    note_ = note;
    addRow(4, tr("Note"), note, note->firstLineHeight());

    column->addWidget(grid_);
    return panel;
}

QWidget* SayingFields::makeThemePicker()
{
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
    // Starts with the button showing and the field hidden. The field has no focus yet, so this
    // moves none.
    setNamingTheme(false);
    return themes_;
}

bool SayingFields::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        // The box around the text draws the border, so it has to be repainted when the focus
        // enters or leaves the text inside it.
        if (watched == text_)
            textBox_->update();
    } else if (watched == newTheme_ && isEscape(event)) {
        // Escape leaves the new theme only, not the form or the sheet that holds it.
        event->accept();
        // Qt first offers the key as a ShortcutOverride; accepting that makes it arrive as a
        // normal key press instead of running a shortcut. The field is cleared and closed only on
        // that second event, so the work is done once.
        if (event->type() == QEvent::KeyPress) {
            newTheme_->clear();
            setNamingTheme(false);
        }
        return true;
    } else if (event->type() == QEvent::KeyPress && isReturn(static_cast<QKeyEvent*>(event))) {
        // Return is taken here, so that it does not also reach whoever holds the form.
        if (watched == newTheme_) {
            addTheme();
            return true;
        }
        // The saying's own field is watched too but is not listed, as it deals with Return itself.
        // Return in the note is not watched and starts a new line there.
        if (watched == credit_ || watched == work_ || watched == link_) {
            if (onSubmit_)
                onSubmit_();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The one way a field changes the draft. It does nothing while showDraft() fills the fields, or
// when the binding lacks either function. The draft is fetched afresh for each change, so a change
// to one field keeps the current values of the others, and showing it again afterwards brings up
// whatever the binding now holds.
void SayingFields::edit(const std::function<void(SayingDraft&)>& change)
{
    if (showing_ || !draft_.get || !draft_.set)
        return;
    SayingDraft draft = draft_.get();
    change(draft);
    draft_.set(draft);
    showDraft();
}

// Without a get function the form shows an empty draft. It can run after each keystroke, so fields
// that already hold the right value are left untouched: setting a line edit's text would throw its
// cursor to the end.
void SayingFields::showDraft()
{
    const SayingDraft draft = draft_.get ? draft_.get() : SayingDraft();
    // Put back to its earlier value on leaving the method, by whichever way.
    const QScopedValueRollback<bool> showing(showing_, true);
    text_->setText(draft.text);
    if (credit_->text() != draft.credit)
        credit_->setText(draft.credit);
    stars_->setRating(draft.rating);
    ratingHint_->setText(Words::ratingHint(draft.rating));

    const int kindValue = draft.kind ? int(*draft.kind) : -1;
    // Looks for the number stored with the item, so an unset kind, -1, finds "Not set" in row 0.
    // If no item matches, the result is -1 and the box shows no choice.
    const int kindIndex = kind_->findData(kindValue);
    if (kind_->currentIndex() != kindIndex)
        kind_->setCurrentIndex(kindIndex);
    // An unset kind does not equal any kind, so the hint is hidden for it as well.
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
    // A flag that was never stored counts as closed.
    return standard_.boolean(QLatin1String(showsMoreKey)).value_or(false);
}

void SayingFields::setShowsMore(bool open)
{
    // Stored first, because showMore() reads the flag back from the defaults. If the change signal
    // calls showMore() as well, the second call sets the same visibility again.
    standard_.setBool(QLatin1String(showsMoreKey), open);
    showMore();
}

void SayingFields::showMore()
{
    grid_->setVisible(showsMore());
    disclosure_->update();
}

// Rebuilds the chips when the choices or their on states differ from those last shown. The two
// lists run in parallel: on[i] belongs to choices[i]. With two choices at true and false, turning
// the second on gives true and true, and both chips are made anew.
void SayingFields::showThemes(const SayingDraft& draft)
{
    const QStringList choices = Themes::choices(knownThemes_, draft.themes);
    QList<bool> on;
    for (const QString& choice : choices)
        on.append(std::any_of(draft.themes.cbegin(), draft.themes.cend(),
                              [&](const QString& theme) { return sameTheme(theme, choice); }));
    // With no chips yet the method goes on even when the lists match, so the first call always
    // sets the tab order.
    if (choices == shownChoices_ && on == shownOn_ && !themeChips_.isEmpty())
        return;
    shownChoices_ = choices;
    shownOn_ = on;

    // A chip may be rebuilt from its own click: the old ones go once the click is over. The focus
    // stays with the theme it was on.
    std::optional<QString> focusedTheme;
    for (QWidget* chip : std::as_const(themeChips_)) {
        if (chip->hasFocus())
            focusedTheme = static_cast<QAbstractButton*>(chip)->text();
    }
    // Leaves the member list empty for the new chips while the old ones are kept aside until the
    // end.
    const QList<QWidget*> oldChips = std::exchange(themeChips_, {});
    for (QWidget* chip : oldChips)
        themeFlow_->removeWidget(chip);
    // The button and the field are taken out and added again, so that they come after the new
    // chips. They leave the layout only and remain children of the picker.
    themeFlow_->removeWidget(newThemeButton_);
    themeFlow_->removeWidget(newTheme_);
    for (qsizetype i = 0; i < choices.size(); ++i) {
        auto* chip = new ThemeChip(choices[i], on[i], themes_);
        const QString theme = choices[i];
        connect(chip, &QAbstractButton::clicked, this, [this, theme] { toggleTheme(theme); });
        themeFlow_->addWidget(chip);
        // A child added to a parent that is already on screen stays hidden until it is shown.
        chip->show();
        themeChips_.append(chip);
    }
    themeFlow_->addWidget(newThemeButton_);
    themeFlow_->addWidget(newTheme_);
    if (focusedTheme) {
        // The chip that had the focus is about to go, so its theme is found again by its exact
        // text. If the theme is no longer among the choices, the new theme button takes the focus.
        const auto same = std::find_if(themeChips_.cbegin(), themeChips_.cend(), [&](QWidget* chip) {
            return static_cast<QAbstractButton*>(chip)->text() == *focusedTheme;
        });
        (same != themeChips_.cend() ? *same : newThemeButton_)->setFocus(Qt::OtherFocusReason);
    }
    // Hidden after the focus has moved: Qt passes the focus on from a widget that is hidden, and
    // it could land outside the picker.
    for (QWidget* chip : oldChips) {
        chip->hide();
        chip->deleteLater();
    }
    // Tab reads the picker as it shows: the chips in their order, then the way to a new theme.
    QWidget* before = link_;
    for (QWidget* chip : std::as_const(themeChips_)) {
        // Each call places one widget right after another, so the chain is built from the front:
        // link, first chip, second chip, button, field.
        setTabOrder(before, chip);
        before = chip;
    }
    setTabOrder(before, newThemeButton_);
    setTabOrder(newThemeButton_, newTheme_);
}

// Decides from the draft and not from how the chip looks. Turning a theme off removes every
// spelling of it, so "Hope" and "hope" both go; turning it on adds the chip's own spelling.
void SayingFields::toggleTheme(const QString& theme)
{
    edit([&](SayingDraft& d) {
        const bool isOn =
            std::any_of(d.themes.cbegin(), d.themes.cend(), [&](const QString& t) { return sameTheme(t, theme); });
        if (isOn)
            d.themes.removeIf([&](const QString& t) { return sameTheme(t, theme); });
        else
            d.themes.append(theme);
    });
}

void SayingFields::setNamingTheme(bool naming)
{
    // The focus goes between the button and the field it opens, rather than on past them.
    if (naming) {
        // The widget that takes the focus is shown first and the other is hidden last, because
        // hiding a widget that has the focus makes Qt pick the next one itself.
        newTheme_->setVisible(true);
        newTheme_->setFocus(Qt::OtherFocusReason);
        newThemeButton_->setVisible(false);
    } else {
        newThemeButton_->setVisible(true);
        if (newTheme_->hasFocus())
            newThemeButton_->setFocus(Qt::OtherFocusReason);
        newTheme_->setVisible(false);
    }
}

void SayingFields::addTheme()
{
    // Spaces around the name are dropped, so " Hope " becomes "Hope", and it is not added if the
    // draft already has "hope". An empty or known name changes nothing in the draft, but the field
    // is still cleared and closed.
    const QString theme = text::trimmed(newTheme_->text());
    const SayingDraft draft = draft_.get ? draft_.get() : SayingDraft();
    const bool known =
        std::any_of(draft.themes.cbegin(), draft.themes.cend(), [&](const QString& t) { return sameTheme(t, theme); });
    if (!theme.isEmpty() && !known)
        edit([&](SayingDraft& d) { d.themes.append(theme); });
    newTheme_->clear();
    setNamingTheme(false);
}

void SayingFields::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A spontaneous event comes from the window system, as when a minimised window is restored.
    // The form was not opened anew then, so the focus stays where the user left it.
    if (event->spontaneous())
        return;
    // The draft may have changed while the form was hidden, so it is read again before the user
    // sees it.
    showDraft();
    text_->setFocus(Qt::OtherFocusReason);
    // Details open the panel; nothing here ever closes it.
    if (draft_.get && draft_.get().hasDetails() && !showsMore())
        setShowsMore(true);
}

} // namespace quillet
