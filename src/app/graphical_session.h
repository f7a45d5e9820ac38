#pragma once

#include <QString>
#include <QtMessageHandler>

namespace quillet {

// Qt ends a program whose windowing system cannot be reached with an abort and the advice to
// reinstall it. While this guard stands (around the making of the application object), that
// failure is said plainly instead and the program ends with status 1.
class GraphicalSessionGuard {
public:
    GraphicalSessionGuard();
    ~GraphicalSessionGuard();
    GraphicalSessionGuard(const GraphicalSessionGuard&) = delete;
    GraphicalSessionGuard& operator=(const GraphicalSessionGuard&) = delete;

    // The line written when no graphical session can be reached.
    static QString message();

private:
    QtMessageHandler previous_ = nullptr;
};

// What `quillet --help` writes.
QString usageText();

} // namespace quillet
