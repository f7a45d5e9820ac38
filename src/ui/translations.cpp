#include "translations.h"

#include <QCoreApplication>
#include <QTranslator>

namespace quillet::Translations {

bool install()
{
    // Owned by the application, for its whole life.
    auto* english = new QTranslator(QCoreApplication::instance());
    if (!english->load(QStringLiteral(":/i18n/quillet_en.qm"))) {
        delete english;
        return false;
    }
    return QCoreApplication::installTranslator(english);
}

} // namespace quillet::Translations
