/*
 * Holds which section the window shows, restoring it from the defaults on construction and writing
 * it back on each setSection(). Listeners hear only of real changes.
 */
#include "window_router.h"

#include "core/user_defaults.h"

namespace quillet {

namespace {

const QString sectionKey = QStringLiteral("windowSection");

} // namespace

// These strings are what gets stored, so changing one makes an earlier stored choice fall back to
// sayings.
QString WindowRouter::rawValue(Section section)
{
    switch (section) {
    case Section::sayings:
        return QStringLiteral("sayings");
    case Section::collections:
        return QStringLiteral("collections");
    case Section::settings:
        return QStringLiteral("settings");
    }
    return {};
}

const QList<WindowRouter::Section>& WindowRouter::allSections()
{
    static const QList<Section> sections{Section::sayings, Section::collections, Section::settings};
    return sections;
}

WindowRouter::WindowRouter(UserDefaults& standardDefaults, QObject* parent)
    : QObject(parent), defaults_(standardDefaults)
{
    const QString stored = defaults_.string(sectionKey).value_or(QString());
    if (stored == rawValue(Section::collections))
        section_ = Section::collections;
    else if (stored == rawValue(Section::settings))
        section_ = Section::settings;
}

void WindowRouter::setSection(Section section)
{
    const bool changed = section_ != section;
    section_ = section;
    // The member is already set, so a listener that asks section() gets the new value.
    if (changed)
        emit sectionChanged(section);
    defaults_.setString(sectionKey, rawValue(section));
}

} // namespace quillet
