/*
 * Turns a kind of saying into translated display text and into search text. The search text ends
 * with the display function's result, so a new kind needs a case in both switches.
 */
#include "ui/kind_names.h"

#include <QCoreApplication>

namespace quillet {

QString kindDisplayName(Saying::Kind kind)
{
    switch (kind) {
    case Saying::Kind::proverb:
        return QCoreApplication::translate("Saying", "Proverb");
    case Saying::Kind::quote:
        return QCoreApplication::translate("Saying", "Quote");
    case Saying::Kind::verse:
        return QCoreApplication::translate("Saying", "Verse");
    case Saying::Kind::noteToSelf:
        return QCoreApplication::translate("Saying", "Note to self");
    }
    // A value outside the cases gives a null string.
    return {};
}

QString searchWord(Saying::Kind kind)
{
    // The words end in a space, which parts them from the name added below.
    QString fixed;
    switch (kind) {
    case Saying::Kind::proverb:
        fixed = QStringLiteral("proverb ");
        break;
    case Saying::Kind::quote:
        fixed = QStringLiteral("quote ");
        break;
    case Saying::Kind::verse:
        fixed = QStringLiteral("verse poem ");
        break;
    case Saying::Kind::noteToSelf:
        fixed = QStringLiteral("note to self ");
        break;
    }
    return fixed + kindDisplayName(kind);
}

} // namespace quillet
