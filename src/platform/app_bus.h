#pragma once

#include "platform/one_copy.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

namespace quillet {

// The program's own D-Bus service: it keeps one running copy per profile, and it is how a
// second launch, the "Add a saying" desktop action and the file manager reach that copy.
class AppBus : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "studio.velmora.quillet.App")
public:
    // The most text, in bytes of UTF-8, that the add form takes from outside.
    static constexpr qsizetype maximumAddedText = 64 * 1024;
    // Whether the text is within that size; logs the refusal when it is not.
    static bool acceptsAddedText(const QString& text);

    static QString serviceName(const QString& profile);
    static QString objectPath();
    static QString interfaceName();

    explicit AppBus(QDBusConnection connection, QObject* parent = nullptr);
    ~AppBus() override;

    enum class Claim {
        first,       // this copy runs the program
        alreadyRuns, // another copy of the same profile runs; hand the request over
        failed,      // neither the bus name nor the lock file could be had
    };
    // Owns the service name, or when that cannot be had a lock file in the runtime folder.
    Claim claim(const QString& profile);

    // Called on the main thread with what another launch or program asked for.
    std::function<void(const QString& text)> onAdd;
    std::function<void(const QStringList& paths, const QString& open)> onOpen;

public slots:
    // Text for the add form; accepted only from the same user, at most 64 KiB.
    void AddToQuillet(const QString& text);
    void Open(const QStringList& paths, const QString& open);

private:
    bool callerIsTrusted();

    QDBusConnection connection_;
    OneCopy copy_;
    bool registered_ = false;
};

// Calls the running copy from a second launch. Returns false when it could not be reached.
bool forwardAdd(QDBusConnection connection, const QString& profile, const QString& text);
bool forwardOpen(QDBusConnection connection, const QString& profile, const QStringList& paths, const QString& open);

} // namespace quillet
