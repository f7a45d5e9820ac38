#include "ui/translations.h"

#include <QApplication>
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
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
