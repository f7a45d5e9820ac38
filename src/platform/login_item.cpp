#include "platform/login_item.h"

#include "core/safe_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace quillet::LoginItem {

namespace {

// An autostart entry is a few hundred bytes; anything much larger is not ours.
constexpr qint64 entryReadLimit = 64 * 1024;

// The escapes of a desktop entry's string values, applied after the Exec quoting.
QString escapedValue(const QString& value)
{
    QString escaped;
    escaped.reserve(value.size() + 8);
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\':
            escaped += QLatin1String("\\\\");
            break;
        case '\n':
            escaped += QLatin1String("\\n");
            break;
        case '\t':
            escaped += QLatin1String("\\t");
            break;
        case '\r':
            escaped += QLatin1String("\\r");
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

// Whether the entry's main group says Hidden=true.
bool saysHidden(const QString& text)
{
    bool inMainGroup = false;
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (!inMainGroup || equals < 0)
            continue;
        if (line.left(equals).trimmed() == QLatin1String("Hidden"))
            return line.mid(equals + 1).trimmed() == QLatin1String("true");
    }
    return false;
}

} // namespace

QString filePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/studio.velmora.quillet.desktop");
}

QString execArgument(const QString& program)
{
    // Quoting is always allowed, so every path is quoted; inside the quotes ", `, $ and \ take
    // a backslash. A literal % is written %% so it is not read as a field code.
    QString quoted = QStringLiteral("\"");
    for (const QChar c : program) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    return escapedValue(quoted);
}

QString entry(const QString& program)
{
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Quillet\n"
                          "Exec=%1\n"
                          "Icon=studio.velmora.quillet\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(execArgument(program));
}

bool set(bool on, QString* error)
{
    return set(on, QCoreApplication::applicationFilePath(), error);
}

bool set(bool on, const QString& program, QString* error)
{
    const QString path = filePath();
    if (on)
        return SafeFile::write(path, entry(program).toUtf8(), error);
    QFile file(path);
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return true;
    if (!file.remove()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

bool isRegistered()
{
    const SafeFile::ReadResult file = SafeFile::read(filePath(), entryReadLimit);
    return file.ok() && !saysHidden(QString::fromUtf8(file.bytes));
}

} // namespace quillet::LoginItem
