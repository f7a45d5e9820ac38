#pragma once

#include <QObject>
#include <QString>

namespace quillet {

class UserDefaults;

// The library window's section, remembered in the standard defaults under "windowSection".
class WindowRouter : public QObject {
    Q_OBJECT
public:
    enum class Section { sayings, collections, settings };
    Q_ENUM(Section)

    static QString rawValue(Section section);
    static const QList<Section>& allSections();

    // Reads the last section from the standard defaults: sayings when nothing (or nothing known) is stored.
    explicit WindowRouter(UserDefaults& standardDefaults, QObject* parent = nullptr);

    Section section() const { return section_; }
    // Signals only a change, and stores the section every time.
    void setSection(Section section);

signals:
    void sectionChanged(quillet::WindowRouter::Section section);

private:
    UserDefaults& defaults_;
    Section section_ = Section::sayings;
};

} // namespace quillet
