/*
 * Takes over Qt's process-wide message handler for the life of an object, then puts the previous
 * one back. The handler is a plain function without a context argument, so it finds the object
 * through active(), which holds one pointer: captures must not overlap.
 */
#pragma once

// Collects the log lines written while it lives, instead of printing them.

#include <QList>
#include <QString>
#include <QtGlobal>

namespace quillet::testing {

class LogCapture {
public:
    struct Line {
        QtMsgType type;
        QString category;
        QString message;
    };

    LogCapture() : previous_(qInstallMessageHandler(&LogCapture::handle)) { active() = this; }
    ~LogCapture()
    {
        // Cleared first, so a message that still reaches handle() finds no object to append to.
        active() = nullptr;
        qInstallMessageHandler(previous_);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const QList<Line>& lines() const { return lines_; }

private:
    // The static sits in an inline member function, so all files that include this header share
    // one pointer.
    static LogCapture*& active()
    {
        static LogCapture* capture = nullptr;
        return capture;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (LogCapture* capture = active())
            capture->lines_.append({type, QString::fromUtf8(context.category), message});
    }

    QtMessageHandler previous_;
    QList<Line> lines_;
};

} // namespace quillet::testing
