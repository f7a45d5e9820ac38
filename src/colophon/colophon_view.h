#pragma once

#include <QIcon>
#include <QString>
#include <QWidget>

#include <optional>

namespace quillet {

// The about window's content for a host application.
class ColophonView : public QWidget {
    Q_OBJECT
public:
    // Who the host application is.
    struct AppIdentity {
        std::optional<QString> id;
        QString name;
        QString version;
        QString tagline;  // already translated by the host
        QIcon icon;

        AppIdentity(std::optional<QString> id, QString name, QString version, QString tagline, QIcon icon)
            : id(std::move(id)), name(std::move(name)), version(std::move(version)), tagline(std::move(tagline)),
              icon(std::move(icon))
        {
        }
    };

    explicit ColophonView(const AppIdentity& app, QWidget* parent = nullptr);

    const AppIdentity& app() const { return app_; }

private:
    AppIdentity app_;
};

} // namespace quillet
