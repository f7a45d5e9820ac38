// The autostart entry: any file found in its place reads without crashing, an entry that the
// session settings switched off (Hidden=true in its main group) reads as not registered
// whatever follows, and other groups do not count. The input, up to its first NUL byte, also
// serves as the program's path: the entry written for it reads back, by the desktop entry
// rules, as exactly that one program and nothing else.

#include "fuzz_check.h"

#include "core/safe_file.h"
#include "platform/login_item.h"

#include <QSet>
#include <QTemporaryDir>

using namespace quillet;

namespace {

// The user's configuration folder of this run; the entry lives under it.
QTemporaryDir configHome;

void putEntry(const QByteArray& bytes)
{
    FUZZ_CHECK(SafeFile::write(LoginItem::filePath(), bytes));
}

// A string value with the desktop entry escapes (\s \n \t \r \\) undone; nothing for another escape.
std::optional<QString> unescapedValue(QStringView value)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value.at(i) != u'\\') {
            out += value.at(i);
            continue;
        }
        if (++i == value.size())
            return std::nullopt;
        switch (value.at(i).unicode()) {
        case 's':
            out += u' ';
            break;
        case 'n':
            out += u'\n';
            break;
        case 't':
            out += u'\t';
            break;
        case 'r':
            out += u'\r';
            break;
        case '\\':
            out += u'\\';
            break;
        default:
            return std::nullopt;
        }
    }
    return out;
}

// The arguments of an Exec value (escapes already undone): quoted arguments with their
// backslash escapes, "%%" for a literal '%'; nothing for a field code or a broken quote.
std::optional<QStringList> execArguments(QStringView exec)
{
    QStringList arguments;
    qsizetype i = 0;
    while (i < exec.size()) {
        if (exec.at(i) == u' ') {
            ++i;
            continue;
        }
        QString argument;
        if (exec.at(i) == u'"') {
            for (++i;; ++i) {
                if (i == exec.size())
                    return std::nullopt;
                const QChar c = exec.at(i);
                if (c == u'"')
                    break;
                if (c == u'\\') {
                    if (++i == exec.size() || !QStringView(u"\"`$\\").contains(exec.at(i)))
                        return std::nullopt;
                    argument += exec.at(i);
                } else {
                    argument += c;
                }
            }
            ++i;
        } else {
            while (i < exec.size() && exec.at(i) != u' ')
                argument += exec.at(i++);
        }
        QString plain;
        for (qsizetype j = 0; j < argument.size(); ++j) {
            if (argument.at(j) == u'%') {
                if (j + 1 == argument.size() || argument.at(j + 1) != u'%')
                    return std::nullopt;
                ++j;
            }
            plain += argument.at(j);
        }
        arguments.append(plain);
    }
    return arguments;
}

// Checks the entry written for the program, line by line, as a desktop reads it.
void checkEntry(const QString& program)
{
    const SafeFile::ReadResult file = SafeFile::read(LoginItem::filePath());
    FUZZ_CHECK(file.ok());
    const QString text = QString::fromUtf8(file.bytes);
    FUZZ_CHECK(text.toUtf8() == file.bytes);
    QStringList lines = text.split(u'\n');
    FUZZ_CHECK(lines.takeLast().isEmpty());
    FUZZ_CHECK(lines.takeFirst() == u"[Desktop Entry]");
    QSet<QString> keys;
    std::optional<QStringList> exec;
    for (const QString& line : std::as_const(lines)) {
        const qsizetype equals = line.indexOf(u'=');
        FUZZ_CHECK(equals > 0 && !line.startsWith(u'[') && !line.startsWith(u'#'));
        const QString key = line.left(equals);
        FUZZ_CHECK(!keys.contains(key));
        keys.insert(key);
        const std::optional<QString> value = unescapedValue(QStringView(line).mid(equals + 1));
        FUZZ_CHECK(value.has_value());
        if (key == u"Exec")
            exec = execArguments(*value);
    }
    FUZZ_CHECK(keys == QSet<QString>({QStringLiteral("Type"), QStringLiteral("Name"), QStringLiteral("Exec"),
                                      QStringLiteral("Icon"), QStringLiteral("Terminal"),
                                      QStringLiteral("X-GNOME-Autostart-enabled")}));
    FUZZ_CHECK(exec == QStringList{program});
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FUZZ_CHECK(configHome.isValid());
    qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);

    // Whatever the file holds, switched off in its main group it is not registered, and a
    // group other than the main one says nothing.
    putEntry(input);
    const bool registered = LoginItem::isRegistered();
    putEntry("[Desktop Entry]\nHidden=true\n" + input);
    FUZZ_CHECK(!LoginItem::isRegistered());
    putEntry(input + "\n[Desktop Action Other]\nHidden=true\n");
    FUZZ_CHECK(LoginItem::isRegistered() == registered);

    // Registering writes the entry for the program, unregistering removes it.
    const qsizetype end = input.indexOf('\0');
    const QString program = QString::fromUtf8(end < 0 ? input : input.left(end));
    QString error;
    FUZZ_CHECK(LoginItem::set(true, program, &error));
    FUZZ_CHECK(LoginItem::isRegistered());
    checkEntry(program);
    FUZZ_CHECK(LoginItem::set(false, program, &error));
    FUZZ_CHECK(!LoginItem::isRegistered());
    return 0;
}
