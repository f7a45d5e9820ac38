#pragma once

// Collects the log lines written while it lives.

#include <QLoggingCategory>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace quillet::testing {

class LogCapture {
public:
    struct Line {
        QtMsgType type;
        QString category;
        QString text;

        friend bool operator==(const Line&, const Line&) = default;
    };

    LogCapture() : previous_(qInstallMessageHandler(&LogCapture::handle)) { current() = this; }
    ~LogCapture()
    {
        qInstallMessageHandler(previous_);
        current() = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QList<Line> lines;

    // How many lines of the type were written under the category.
    int count(QtMsgType type, QLatin1StringView category) const
    {
        int n = 0;
        for (const Line& line : lines)
            n += line.type == type && line.category == category ? 1 : 0;
        return n;
    }
    // Every line's text, one per line, for failure messages.
    QString text() const
    {
        QStringList texts;
        for (const Line& line : lines)
            texts.append(line.text);
        return texts.join(QLatin1Char('\n'));
    }

private:
    static LogCapture*& current()
    {
        static LogCapture* capture = nullptr;
        return capture;
    }

    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (LogCapture* capture = current())
            capture->lines.append(Line{type, QString::fromUtf8(context.category), text});
    }

    QtMessageHandler previous_;
};

} // namespace quillet::testing
