/*
 * Replaces Qt's message handler for as long as a guard stands and holds the usage text. The
 * guard's constructor installs handle() and its destructor puts the former handler back. The
 * former handler is also kept in a file-wide pointer, because a plain function has no way to reach
 * the guard; so only one guard may stand at a time.
 */
#include "graphical_session.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

namespace quillet {

namespace {

QtMessageHandler previousHandler = nullptr;

void handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    // Any fatal message counts as a missing session while the guard stands. This test comes first,
    // or a fatal message in a qt.qpa category would be swallowed below.
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(GraphicalSessionGuard::message()));
        std::fflush(stderr);
        // Returning would let Qt abort the program. _Exit runs no destructors and need not flush
        // streams, hence the fflush before it.
        std::_Exit(1);
    }
    // The windowing plug-ins' own lines ("could not connect to display") would only confuse.
    if (context.category && QByteArray(context.category).startsWith("qt.qpa"))
        return;
    // Still null between the installing in the constructor's initializer and the assignment in its
    // body; a message in that gap is dropped.
    if (previousHandler)
        previousHandler(type, context, text);
}

} // namespace

GraphicalSessionGuard::GraphicalSessionGuard() : previous_(qInstallMessageHandler(handle))
{
    previousHandler = previous_;
}

GraphicalSessionGuard::~GraphicalSessionGuard()
{
    qInstallMessageHandler(previous_);
    previousHandler = nullptr;
}

QString GraphicalSessionGuard::message()
{
    // Without a translator installed, translate() gives back the source text, so this works before
    // the application object exists.
    return QCoreApplication::translate("quillet",
                                       "Quillet needs a graphical session (X11 or Wayland), and none could be reached. "
                                       "Start it from your desktop, or set DISPLAY or WAYLAND_DISPLAY.");
}

QString usageText()
{
    return QCoreApplication::translate("quillet",
                                       "Usage: quillet [options] [FILE.quillet...]\n"
                                       "Quillet lives in the tray and hands you one saying at a time.\n"
                                       "\n"
                                       "  --add TEXT        add TEXT as a saying (in the running Quillet)\n"
                                       "  --add-selection   add the selected text as a saying\n"
                                       "  -open PAGE        open today, add, library, collections, settings, about\n"
                                       "                    or notification (post the current saying)\n"
                                       "  -profile NAME     keep a separate set of sayings and settings\n"
                                       "  -h, --help        show this help and end\n"
                                       "  --version         show the version and end\n"
                                       "\n"
                                       "Collection files given are offered for adding.\n");
}

} // namespace quillet
