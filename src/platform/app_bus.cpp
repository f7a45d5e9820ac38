/*
 * Lets one running copy per profile receive text and files from later ones over the session's
 * message bus. A starting copy calls claim(); the first keeps its object registered and hands
 * incoming calls to onAdd and onOpen, while another can pass its input on with forwardAdd() or
 * forwardOpen(). Both sides build the address from the same three name functions, so they have to
 * agree on the profile.
 */
#include "platform/app_bus.h"

#include "platform/log.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QStandardPaths>

#include <unistd.h>

namespace quillet {

// The profile "ab" gives the ending "p6162". The leading p is needed because a part of a bus name
// may not begin with a digit.
QString AppBus::serviceName(const QString& profile)
{
    if (profile.isEmpty())
        return QStringLiteral("studio.velmora.quillet");
    // Bus names allow only a few characters; the profile's bytes in hexadecimal always fit.
    return QStringLiteral("studio.velmora.quillet.p") + QString::fromLatin1(profile.toUtf8().toHex());
}

QString AppBus::objectPath()
{
    return QStringLiteral("/studio/velmora/quillet");
}

QString AppBus::interfaceName()
{
    return QStringLiteral("studio.velmora.quillet.App");
}

AppBus::AppBus(QDBusConnection connection, QObject* parent) : QObject(parent), connection_(std::move(connection))
{}

AppBus::~AppBus()
{
    if (registered_)
        connection_.unregisterObject(objectPath());
}

AppBus::Claim AppBus::claim(const QString& profile)
{
    if (connection_.isConnected()) {
        // The object is registered before the name is claimed, so a caller that finds the name
        // also finds something to answer it.
        registered_ = connection_.registerObject(
            objectPath(), this, QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportAllSlots);
        if (!registered_)
            qCWarning(lcPlatform, "The bus name %s could not be had: %s", qUtf8Printable(serviceName(profile)),
                      qUtf8Printable(connection_.lastError().message()));
    }
    // Without a registered object the claim gets no connection, but it is still made, and its
    // result alone decides what is returned.
    const OneCopy::Claim claim = copy_.claim(registered_ ? &connection_ : nullptr, serviceName(profile));
    // A copy that is not the first takes its object back, and the cleared flag keeps the
    // destructor from doing so again.
    if (claim != OneCopy::Claim::first && registered_) {
        connection_.unregisterObject(objectPath());
        registered_ = false;
    }
    switch (claim) {
    case OneCopy::Claim::first:
        return Claim::first;
    case OneCopy::Claim::alreadyRuns:
        return Claim::alreadyRuns;
    case OneCopy::Claim::failed:
        break;
    }
    return Claim::failed;
}

bool AppBus::callerIsTrusted()
{
    // A direct call within the process has no bus message to look up a sender from.
    if (!calledFromDBus())
        return true;
    // The bus itself is asked which user owns the sender's connection; if it cannot say, the call
    // is refused.
    const auto uid = connection().interface()->serviceUid(message().service());
    return uid.isValid() && uid.value() == ::getuid();
}

// The limit counts UTF-8 bytes, not letters, so "é" counts as two. A text exactly at the limit
// passes.
bool AppBus::acceptsAddedText(const QString& text)
{
    // A UTF-16 unit takes at least one byte of UTF-8, so a longer text is refused without
    // converting it.
    if (text.size() > maximumAddedText || text.toUtf8().size() > maximumAddedText) {
        qCWarning(lcPlatform, "Text longer than 64 KiB was refused.");
        return false;
    }
    return true;
}

void AppBus::AddToQuillet(const QString& text)
{
    if (!callerIsTrusted()) {
        qCWarning(lcPlatform, "Text from another user was refused.");
        return;
    }
    if (!acceptsAddedText(text))
        return;
    if (onAdd)
        onAdd(text);
}

void AppBus::Open(const QStringList& paths, const QString& open)
{
    if (!callerIsTrusted()) {
        qCWarning(lcPlatform, "A request from another user was refused.");
        return;
    }
    if (onOpen)
        onOpen(paths, open);
}

namespace {

// True means only that an answer without an error came back. A refused text also gives true, since
// the receiving slot logs it and returns normally.
bool call(QDBusConnection connection, const QString& profile, const QString& method, const QVariantList& arguments)
{
    if (!connection.isConnected())
        return false;
    QDBusMessage message = QDBusMessage::createMethodCall(AppBus::serviceName(profile), AppBus::objectPath(),
                                                          AppBus::interfaceName(), method);
    message.setArguments(arguments);
    // Blocks the calling thread for up to five seconds while waiting for the answer.
    const QDBusMessage reply = connection.call(message, QDBus::Block, 5000);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        qCCritical(lcPlatform, "The running Quillet could not be reached: %s", qUtf8Printable(reply.errorMessage()));
        return false;
    }
    return true;
}

} // namespace

// The method string has to match the slot's name exactly, and the arguments its parameters in
// order; the same holds for forwardOpen().
bool forwardAdd(QDBusConnection connection, const QString& profile, const QString& text)
{
    return call(connection, profile, QStringLiteral("AddToQuillet"), {text});
}

bool forwardOpen(QDBusConnection connection, const QString& profile, const QStringList& paths, const QString& open)
{
    return call(connection, profile, QStringLiteral("Open"), {paths, open});
}

} // namespace quillet
