// A header whose lengths disagree with its fields: the field list's
// terminator not where the header length puts it, or a record length other
// than the deletion flag and the fields' widths. Read through such a header
// every record is shifted, so the table opens damaged, for reading only,
// and nothing writes to it. The layouts other engines write (one NUL after
// the terminator, Visual FoxPro's 263-byte database link) open sound.
#include "dbf_test_helpers.h"

#include "platform/dbf/bulk.h"
#include "platform/dbf/table.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <functional>

using namespace dbf;
using namespace dbftest;
namespace fs = std::filesystem;

namespace {

// Header 32 + 2 * 32 + 1 = 97 bytes; records of 1 + 8 + 4 = 13 bytes.
constexpr std::uint32_t kHeader = 97;
constexpr std::uint32_t kRecord = 13;

void writeSound(const fs::path& path)
{
    ASSERT_OK(createTable(path, { { "NOMBRE", FieldType::character, 8, 0 }, { "NUM", FieldType::numeric, 4, 0 } }));
    auto t = Table::open(path);
    ASSERT_TRUE(t.ok());
    for (int i = 1; i <= 6; ++i) {
        ASSERT_OK((*t)->appendBlank());
        ASSERT_OK((*t)->putText(0, "Nombre" + std::to_string(i)));
        ASSERT_OK((*t)->putNumber(1, i));
    }
    ASSERT_OK((*t)->close());
}

} // namespace

TEST(HeaderLayout, LengthsThatDisagreeWithTheFieldsOpenDamagedAndReadOnly)
{
    const std::pair<const char*, std::function<void(std::string&)>> cases[] = {
        { "header length 32 too large", [](std::string& d) { putU16le(d, 8, kHeader + 32); } },
        { "header length 32 too small", [](std::string& d) { putU16le(d, 8, kHeader - 32); } },
        { "header length 1 too large", [](std::string& d) { putU16le(d, 8, kHeader + 1); } },
        { "record length 1 too large", [](std::string& d) { putU16le(d, 10, kRecord + 1); } },
        { "terminator gone", [](std::string& d) { d[kHeader - 1] = ' '; } },
    };
    for (const auto& [why, damage] : cases) {
        SCOPED_TRACE(why);
        testsupport::TempDir dir;
        const fs::path path = dir / "t.dbf";
        ASSERT_NO_FATAL_FAILURE(writeSound(path));
        std::string bytes = readBytes(path);
        damage(bytes);
        writeBytes(path, bytes);
        {
            auto t = Table::open(path);
            ASSERT_TRUE(t.ok()) << t.status().toString();
            Table& table = **t;
            EXPECT_NE(table.damage(), "");
            EXPECT_EQ(table.appendBlank().code(), Status::Code::corruption);
            if (table.lastRec() > 0) {
                ASSERT_OK(table.goTo(1));
                EXPECT_EQ(table.putText(0, "x").code(), Status::Code::corruption);
                EXPECT_EQ(table.deleteRecord().code(), Status::Code::corruption);
            }
            EXPECT_EQ(table.pack().code(), Status::Code::corruption);
            EXPECT_EQ(table.zap().code(), Status::Code::corruption);
            EXPECT_FALSE(table.createTag({ "NOMBRE", "NOMBRE", "", false }).ok());
            EXPECT_OK(table.close());
        }
        EXPECT_EQ(readBytes(path), bytes) << "nothing is written to a damaged table";
        EXPECT_FALSE(fs::exists(dir / "t.cdx"));
    }
}

TEST(HeaderLayout, TheLayoutsOtherEnginesWriteOpenSound)
{
    struct Case {
        const char* why;
        std::string bytes;
    };
    std::string padded = buildDbf(0x03, { { "NOMBRE", 'C', 5 } }, { " Ana  " });
    padded.insert(32 + 32 + 1, 1, '\0'); // one NUL after the terminator, counted by the header
    putU16le(padded, 8, 32 + 32 + 2);
    std::string vfp = buildDbf(0x30, { { "NOMBRE", 'C', 5 } }, { " Ana  " }, true, 263);
    const Case cases[] = {
        { "terminator only", buildDbf(0x03, { { "NOMBRE", 'C', 5 } }, { " Ana  " }) },
        { "one NUL after the terminator", padded },
        { "Visual FoxPro database link", vfp },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        testsupport::TempDir dir;
        writeBytes(dir / "t.dbf", c.bytes);
        auto t = Table::open(dir / "t.dbf", OpenOptions { Access::readOnly, false, true });
        ASSERT_TRUE(t.ok()) << t.status().toString();
        EXPECT_EQ((*t)->damage(), "");
        EXPECT_EQ((*t)->lastRec(), 1u);
        EXPECT_EQ((*t)->text("NOMBRE"), "Ana  ");
    }

    // A Visual FoxPro table without its link, or a NUL padding that is a
    // record's flag: the lengths do not fit.
    std::string noLink = buildDbf(0x30, { { "NOMBRE", 'C', 5 } }, { " Ana  " });
    std::string flagAsPadding = buildDbf(0x03, { { "NOMBRE", 'C', 5 } }, { " Ana  ", " Eva  " });
    putU16le(flagAsPadding, 8, 32 + 32 + 2);
    for (const std::string& bytes : { noLink, flagAsPadding }) {
        testsupport::TempDir dir;
        writeBytes(dir / "t.dbf", bytes);
        auto t = Table::open(dir / "t.dbf", OpenOptions { Access::readOnly, false, true });
        ASSERT_TRUE(t.ok()) << t.status().toString();
        EXPECT_NE((*t)->damage(), "");
    }
}
