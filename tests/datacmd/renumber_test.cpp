// The renumbering of item codes: physical order, deleted records kept, and a
// disc's tracks following it to its new code.
#include "datacmd/areas.h"
#include "datacmd/open.h"
#include "datacmd/renumber.h"
#include "datacmd/reindex.h"
#include "datacmd_support.h"
#include "platform/kit/responder.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace datatest;

namespace {

using Renumber = DataFolderTest;

TEST_F(Renumber, CodesFollowRecordOrderAndTracksFollowTheirDisc)
{
    write("libros", { { { "LICODIGO", "77" } }, { { "LICODIGO", "ABC" } }, { { "LICODIGO", "" } },
                      { { "LICODIGO", "5" } } },
          { 3 });
    write("musica", { { { "MUCODIGO", "X9" } }, { { "MUCODIGO", "A1" } } });
    write("candisc", { { { "CDMUCODIGO", "A1" }, { "CDORDEN", "01" } },
                       { { "CDMUCODIGO", "X9" }, { "CDORDEN", "01" } },
                       { { "CDMUCODIGO", "A1" }, { "CDORDEN", "02" } } });
    ASSERT_TRUE(data::indexFolder(dir.path(), false).ok());
    ASSERT_TRUE(DB_OPENALL());
    ASSERT_TRUE(renumberItemCodes(nullptr, nullptr));
    DBCLOSEALL();

    const auto books = readTable(dir / "libros.dbf", true);
    ASSERT_EQ(books.size(), 4u);
    EXPECT_EQ(books[0].at("LICODIGO"), "0000000001");
    EXPECT_EQ(books[1].at("LICODIGO"), "0000000002");
    EXPECT_EQ(books[2].at("LICODIGO"), "0000000003");
    EXPECT_EQ(books[3].at("LICODIGO"), "5");  // deleted: keeps its code

    const auto tracks = readTable(dir / "candisc.dbf");
    ASSERT_EQ(tracks.size(), 3u);
    EXPECT_EQ(tracks[0].at("CDMUCODIGO"), "0000000002");
    EXPECT_EQ(tracks[1].at("CDMUCODIGO"), "0000000001");
    EXPECT_EQ(tracks[2].at("CDMUCODIGO"), "0000000002");
}

TEST_F(Renumber, MissingTableStopsBeforeAnyChange)
{
    EXPECT_FALSE(renumberItemCodes(nullptr, nullptr));  // nothing is open
}

} // namespace
