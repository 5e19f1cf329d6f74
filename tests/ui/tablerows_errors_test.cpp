// The grid's row source over a damaged table: an engine error gives the grid
// its empty answer and reaches the kit's error path, once per distinct error,
// instead of being thrown away.
#include "platform/dbf/bulk.h"
#include "platform/dbf/table.h"
#include "platform/kit/responder.h"
#include "test_support.h"
#include "ui/tablerows.h"

#include <fstream>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

TEST(TableRowErrors, AMemoPastTheEndOfItsFileIsReportedOnceAndReadsEmpty)
{
    testsupport::TempDir dir;
    const auto path = dir / "libros.dbf";
    ASSERT_TRUE(dbf::createTable(
        path, { { "LITITULO", dbf::FieldType::character, 12, 0 }, { "LIOBSERV", dbf::FieldType::memo, 0, 0 } })
                    .ok());
    std::uint32_t memoOffset = 0;
    {
        auto t = dbf::Table::open(path);
        ASSERT_TRUE(t.ok());
        ASSERT_TRUE((*t)->appendBlank().ok());
        ASSERT_TRUE((*t)->putText("LITITULO", "Uno").ok());
        ASSERT_TRUE((*t)->putMemo("LIOBSERV", "una nota").ok());
        ASSERT_TRUE((*t)->commit().ok());
        memoOffset = (*t)->header().headerLength + static_cast<std::uint32_t>((*t)->field(1).offset);
        ASSERT_TRUE((*t)->close().ok());
    }
    {
        // The record's memo pointer names a block far past the end of the memo file.
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(memoOffset);
        f << "     99999";
    }
    auto opened = dbf::Table::open(path);
    ASSERT_TRUE(opened.ok()) << opened.status().toString();
    dbf::Table& t = **opened;
    ASSERT_TRUE(t.goTop().ok());

    kit::ScriptedResponder boxes;
    TableRowSource source(t);
    const int memo = source.fieldIndex(u"LIOBSERV"_s);
    ASSERT_EQ(memo, 1);
    EXPECT_EQ(source.fieldValue(memo), QVariant(QString()));
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].kind, kit::MessageKind::Stop);
    EXPECT_TRUE(boxes.requests()[0].text.contains(u"TableRowSource::fieldValue"_s))
        << boxes.requests()[0].text.toStdString();
    // The grid reads the row again on every paint: the error is not said again.
    EXPECT_EQ(source.fieldValue(memo), QVariant(QString()));
    EXPECT_EQ(boxes.requests().size(), 1u);
    // The rest of the record still reads.
    EXPECT_EQ(source.fieldValue(source.fieldIndex(u"LITITULO"_s)).toString(), u"Uno         "_s);
}

} // namespace
