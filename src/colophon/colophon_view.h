#pragma once

#include <QIcon>
#include <QScrollArea>
#include <QString>

#include <optional>

namespace quillet {

// The whole about window: one scrolling column with the host application's identity, a card
// about the maker, a grid of the maker's other apps, a newsletter card, a card for the maker's
// app-review service and a footer with the year, the maker's company and three links. Links to
// the maker's hosts name the host application (see Studio::link). The view fills the size the
// host gives it, keeps nothing but the identity and calls nothing back.
class ColophonView : public QScrollArea {
    Q_OBJECT
public:
    // Who the host application is.
    struct AppIdentity {
        std::optional<QString> id; // none: no link names the host, and the grid lists every app
        QString name;              // shown as it stands
        QString version;
        QString tagline; // already translated by the host
        QIcon icon;

        AppIdentity(std::optional<QString> id, QString name, QString version, QString tagline, QIcon icon)
            : id(std::move(id)), name(std::move(name)), version(std::move(version)), tagline(std::move(tagline)),
              icon(std::move(icon))
        {}
    };

    explicit ColophonView(const AppIdentity& app, QWidget* parent = nullptr);

    const AppIdentity& app() const { return app_; }

protected:
    // A new language or locale builds the content anew (its texts and the footer's year).
    void changeEvent(QEvent* event) override;

private:
    void build();
    QWidget* header();
    QWidget* studio();
    QWidget* moreApps();
    QWidget* keepPosted();
    QWidget* reviewService();
    QWidget* footer();

    AppIdentity app_;
};

} // namespace quillet
