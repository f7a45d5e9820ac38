#include "ui/translations.h"

#include <QApplication>
#include <QLocale>
#include <gtest/gtest.h>

// Tests run headless; discovery also runs the executables, so set the platform here too.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // As the program does: one saying reads "1 saying".
    if (!quillet::Translations::install())
        return 1;
    // Texts and formats the tests expect are those of American English, whatever the machine's
    // locale; a test that needs another sets it for itself.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
