#pragma once

#include "core/saying.h"

#include <QStringList>
#include <QWidget>

#include <functional>

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;

namespace quillet {

class FlowLayout;
class GrowingTextEdit;
class StarRating;
class UserDefaults;

// A draft that lives elsewhere, read and written through these two (a two-way binding).
struct DraftBinding {
    std::function<SayingDraft()> get;
    std::function<void(const SayingDraft&)> set;
};

// The form in which the user types one saying and its details. Every control writes straight into
// the bound draft; the form keeps no copy of it. Text, credit and rating are always shown; kind,
// work, link, themes and note sit in a "More about it" panel whose open state is kept in the
// standard defaults under `addShowsMore` and shared by every form on screen.
//
// Return in the saying, credit, "From" and "Link" fields runs onSubmit; Alt+Return in the saying
// field starts a new line. Each time the form comes on screen it puts the focus into the saying
// field, and opens the panel when the draft has details. "New theme" opens a field for a theme
// and puts the focus into it; Return files the theme, Escape drops it, and either way the field
// closes (and only the field) with the focus back on "New theme".
class SayingFields : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* showsMoreKey = "addShowsMore";

    // `standard` is the standard defaults; it must outlive the form.
    SayingFields(DraftBinding draft, QStringList knownThemes, std::function<void()> onSubmit, UserDefaults& standard,
                 QWidget* parent = nullptr);

    // Shows the bound draft again; the owner calls it when someone else wrote the draft.
    void showDraft();

    bool showsMore() const;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeSayingSection();
    QWidget* makeCreditSection();
    QWidget* makeRatingSection();
    QWidget* makeMorePanel();
    QWidget* makeThemePicker();

    void edit(const std::function<void(SayingDraft&)>& change);
    void setShowsMore(bool open);
    void showMore();
    void showThemes(const SayingDraft& draft);
    void toggleTheme(const QString& theme);
    void setNamingTheme(bool naming);
    void addTheme();

    DraftBinding draft_;
    QStringList knownThemes_;
    std::function<void()> onSubmit_;
    UserDefaults& standard_;

    GrowingTextEdit* text_ = nullptr;
    QWidget* textBox_ = nullptr;
    QLineEdit* credit_ = nullptr;
    StarRating* stars_ = nullptr;
    QLabel* ratingHint_ = nullptr;
    QWidget* disclosure_ = nullptr;
    QWidget* grid_ = nullptr;
    QComboBox* kind_ = nullptr;
    QLabel* verseHint_ = nullptr;
    QLineEdit* work_ = nullptr;
    QLineEdit* link_ = nullptr;
    GrowingTextEdit* note_ = nullptr;
    QWidget* themes_ = nullptr;
    FlowLayout* themeFlow_ = nullptr;
    QList<QWidget*> themeChips_;
    QStringList shownChoices_; // the chips as last built, with their on states
    QList<bool> shownOn_;
    QWidget* newThemeButton_ = nullptr;
    QLineEdit* newTheme_ = nullptr;
    bool showing_ = false; // the controls are being set from the draft
};

} // namespace quillet
