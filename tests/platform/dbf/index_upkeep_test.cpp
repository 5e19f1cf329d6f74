// Keeping the tags current through record writes: a write is weighed by the
// bytes the tags read (their keys' and conditions' fields and the deletion
// flag), so a write to a field no tag reads must leave every tag as it was,
// and a write to any byte a tag reads must move the keys it changes. After
// each kind of write, committed, every tag holds exactly the keys made
// afresh from the records.
#include "dbf_test_helpers.h"
#include "platform/dbf/bulk.h"
#include "platform/dbf/table.h"
#include "platform/dbf/table_index.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace dbf;

namespace {

const std::vector<FieldSpec> kFields = {
    { "NOMBRE", FieldType::character, 10, 0 },
    { "GRUPO", FieldType::character, 3, 0 },
    { "NOTA", FieldType::character, 10, 0 }, // no tag reads it
    { "N", FieldType::numeric, 4, 0 },
};

const std::vector<TagSpec> kTags = {
    { "NOMBRE", "upper(nombre)", "grupo = 'a'", false },
    { "VIVOS", "str(n,4)", "!deleted()", false },
};

TEST(IndexUpkeep, EveryKindOfWriteLeavesTheTagsExact)
{
    struct Case {
        const char* what;
        std::function<Status(Table&)> write; // on record 2
    };
    const Case cases[] = {
        { "a field no tag reads", [](Table& t) { return t.putText(2, "otra nota"); } },
        { "a key field",
            [](Table& t) {
                return t.putText(0,
                    "zacar\xED"
                    "as");
            } },
        { "a condition field", [](Table& t) { return t.putText(1, "b"); } },
        { "a number key", [](Table& t) { return t.putNumber(3, 7); } },
        { "the deletion flag", [](Table& t) { return t.deleteRecord(); } },
        { "the deletion flag back",
            [](Table& t) {
                Status s = t.deleteRecord();
                return s.ok() ? t.recall() : s;
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        const auto path = dir / "t.dbf";
        ASSERT_OK(createTable(path, kFields));
        auto t = Table::open(path);
        ASSERT_TRUE(t.ok()) << t.status().toString();
        const char* const names[] = { "ana", "bruno", "carla" };
        for (int r = 0; r < 3; ++r) {
            ASSERT_OK((*t)->appendBlank());
            ASSERT_OK((*t)->putText(0, names[r]));
            ASSERT_OK((*t)->putText(1, "a"));
            ASSERT_OK((*t)->putText(2, "nota"));
            ASSERT_OK((*t)->putNumber(3, 10 - r));
        }
        ASSERT_OK((*t)->createTags(kTags));
        ASSERT_OK((*t)->goTo(2));
        ASSERT_OK(c.write(**t));
        ASSERT_OK((*t)->commit());
        std::vector<std::string> report;
        EXPECT_OK((*t)->index()->check(report));
        for (const std::string& line : report)
            EXPECT_NE(line.find(" ok "), std::string::npos) << line;
        ASSERT_OK((*t)->close());
    }
}

} // namespace
