#pragma once

namespace quillet::Translations {

// Installs the English plural forms of the counted texts on the application, so that a count of
// one reads "1 new saying." (the source texts are English, in their plural form). Call once,
// after the application object exists; a translation installed later takes precedence. Gives
// false when the table could not be loaded.
bool install();

} // namespace quillet::Translations
