/*
 * Looks up texts that carry a count through QCoreApplication::translate and compares the wording
 * for one, two and zero. The lookups run under two default locales in turn, and the previous
 * default is put back at the end.
 */
#include "ui/translations.h"

#include <QCoreApplication>
#include <QLocale>

#include <gtest/gtest.h>

namespace {

// The test program installs the table at start, as the program does. Every counted text reads
// in the singular for one and in the plural otherwise, whatever the locale's own language.
TEST(TranslationsTest, CountedTextsReadInTheSingularForOne)
{
    struct Case {
        const char* context;
        // The count replaces %Ln, while %1 stays in the result for the caller to fill in.
        const char* source;
        const char* one;
        const char* two;
    };
    const Case cases[] = {
        {"quillet::ImportSheet", "%Ln new sayings.", "1 new saying.", "2 new sayings."},
        {"quillet::ImportSheet", "%Ln are in your list already.", "1 is in your list already.",
         "2 are in your list already."},
        {"quillet::ImportSheet", "Add %Ln Sayings", "Add 1 Saying", "Add 2 Sayings"},
        {"quillet::AddCollectionView", "%Ln sayings", "1 saying", "2 sayings"},
        {"quillet::AddCollectionView", "%Ln sayings, collected by %1", "1 saying, collected by %1",
         "2 sayings, collected by %1"},
        {"CollectionCard", "%Ln sayings", "1 saying", "2 sayings"},
        {"CollectionCard", "%Ln sayings, collected by %1", "1 saying, collected by %1", "2 sayings, collected by %1"},
        {"quillet::MakeCollectionView", "%Ln sayings", "1 saying", "2 sayings"},
    };
    // A default-constructed QLocale copies the current default, so it has to be taken before the
    // loop changes it.
    const QLocale before;
    for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale::c()}) {
        QLocale::setDefault(locale);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.source);
            EXPECT_EQ(QCoreApplication::translate(c.context, c.source, nullptr, 1), c.one);
            EXPECT_EQ(QCoreApplication::translate(c.context, c.source, nullptr, 2), c.two);
            // Zero takes the plural: "2 new sayings." becomes the expected "0 new sayings."
            EXPECT_EQ(QCoreApplication::translate(c.context, c.source, nullptr, 0),
                      QString::fromUtf8(c.two).replace(u'2', u'0'));
        }
    }
    QLocale::setDefault(before);
}

} // namespace
