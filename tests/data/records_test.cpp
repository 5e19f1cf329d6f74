// The routines over the current record of an open table: the loan test.
#include "data_support.h"

#include "data/areas.h"
#include "data/open.h"
#include "data/records.h"
#include "platform/kit/responder.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace datatest;
using namespace Qt::Literals::StringLiterals;

namespace {

// Fixture for the loan tests: SetUp builds a data folder in a fresh temporary directory and makes
// it the current one before DB_SETUP runs. TearDown closes every table, clears the data folder,
// and fails the test if the scripted responder received any request, printing their texts joined
// by '|'.
class Records : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    kit::ScriptedResponder boxes;

    void SetUp() override
    {
        makeDataFolder(dir.path());
        data::setDataFolder(dir.path());
        DB_SETUP();
    }
    void TearDown() override
    {
        DBCLOSEALL();
        // Setting an empty folder stops a later test from inheriting this test's temporary
        // directory.
        data::setDataFolder({});
        EXPECT_TRUE(boxes.requests().empty()) << boxes.texts().join(u'|').toStdString();
    }
};

} // namespace

// Each table gets four records: empty, borrower only, date only, and both. Only the first counts
// as not lent, so filling either field alone is enough.
TEST_F(Records, AnItemIsLentWhenItsBorrowerOrItsLoanDateIsFilled)
{
    struct Case {
        const char* table;
        const char* alias;
        const char* borrower;
        const char* date;
    };
    const Case cases[] = {
        { "libros", "LI", "LIPRESTAD", "LIFECHAPR" },
        { "musica", "MU", "MUPRESTAD", "MUFCHPRES" },
        { "videos", "VI", "VIPRESTAD", "VIFCHPRES" },
        { "software", "SO", "SOPRESTAD", "SOFECHA" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alias);
        writeTable(dir / (std::string(c.table) + ".dbf"), data::fieldSpecs(*data::tableByName(c.table)),
                   { {}, { { c.borrower, "Luis" } }, { { c.date, "20240105" } },
                     { { c.borrower, "Ana" }, { c.date, "20240105" } } });
        ASSERT_TRUE(DB_OPENNOINDEX(QString::fromLatin1(c.table), QString::fromLatin1(c.alias)));
        dbf::Table* t = data::workAreas().current();
        const bool expected[] = { false, true, true, true };
        for (std::uint32_t r = 1; r <= 4; ++r) {
            ASSERT_TRUE(t->goTo(r).ok());
            // The alias is passed in lower case here and in upper case below, so the lookup by
            // alias must ignore case.
            EXPECT_EQ(ISPRESTADO(QString::fromLatin1(c.alias).toLower()), expected[r - 1]) << "record " << r;
        }
        // With four records, goTo(5) still succeeds and leaves the table past its end, where no
        // record is lent.
        ASSERT_TRUE(t->goTo(5).ok()); // past the end
        EXPECT_FALSE(ISPRESTADO(QString::fromLatin1(c.alias)));
        DBCLOSEALL();
    }
    // After DBCLOSEALL no table is open under LI, so the answer is false rather than a failure.
    EXPECT_FALSE(ISPRESTADO(u"LI"_s)); // not open
    EXPECT_FALSE(ISPRESTADO(u"IN"_s)); // internet addresses are never lent
}
