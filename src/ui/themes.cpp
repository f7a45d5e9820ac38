#include "ui/themes.h"

#include "core/text_classes.h"

#include <QCoreApplication>
#include <QSet>

namespace quillet::Themes {

const QStringList& suggested()
{
    // A function-local static: initialised once, safely, with the language current at first use.
    static const QStringList themes{
        //: A theme offered for a saying
        QCoreApplication::translate("Themes", "Focus"),
        //: A theme offered for a saying
        QCoreApplication::translate("Themes", "Motivation"),
        //: A theme offered for a saying
        QCoreApplication::translate("Themes", "Wit"),
        //: A theme offered for a saying
        QCoreApplication::translate("Themes", "Calm"),
    };
    return themes;
}

QStringList choices(const QStringList& known, const QStringList& on)
{
    QStringList retained;
    QSet<QString> seen;
    for (const QStringList* list : {&suggested(), &known, &on}) {
        for (const QString& theme : *list) {
            const QString folded = text::lowercased(theme);
            if (seen.contains(folded))
                continue;
            seen.insert(folded);
            retained.append(theme);
        }
    }
    return retained;
}

} // namespace quillet::Themes
