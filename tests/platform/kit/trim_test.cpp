// Trailing padding and trailing white space taken off texts.
#include "platform/kit/trim.h"

#include <gtest/gtest.h>

namespace {

// Each case goes through both functions, so one text shows where they part: withoutPadding stops
// at the first character that is not a space, as "a \t  " keeps "a \t", while withoutTrailingSpace
// also drops tabs, carriage returns and line feeds.
TEST(Trim, PaddingIsOnlySpacesAndWhiteSpaceIsAnyKind)
{
    struct Case {
        QString text, withoutPadding, withoutTrailingSpace;
    };
    const Case cases[] = {
        { QStringLiteral("Niebla   "), QStringLiteral("Niebla"), QStringLiteral("Niebla") },
        { QStringLiteral("  Niebla"), QStringLiteral("  Niebla"), QStringLiteral("  Niebla") },
        { QStringLiteral("línea\r\n"), QStringLiteral("línea\r\n"), QStringLiteral("línea") },
        { QStringLiteral("a\t \t"), QStringLiteral("a\t \t"), QStringLiteral("a") },
        { QStringLiteral("a \t  "), QStringLiteral("a \t"), QStringLiteral("a") },
        { QStringLiteral("    "), QString(), QString() },
        { QString(), QString(), QString() },
    };
    for (const Case& c : cases) {
        // Puts the case's text in any failure report, since every case fails at the same
        // assertions.
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(kit::withoutPadding(c.text), c.withoutPadding);
        EXPECT_EQ(kit::withoutTrailingSpace(c.text), c.withoutTrailingSpace);
    }
}

} // namespace
