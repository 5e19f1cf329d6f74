// Building several tags in one pass over a table large enough for the build
// to read its records in batches and turn them into keys in other threads,
// with a sort budget small enough for every tag to sort in runs: each tag
// must hold exactly the records its condition takes, in the order of their
// freshly evaluated keys (then record numbers); the per-record action runs on
// the caller's thread, in record order, and a stop in the middle of a batch
// leaves every tag with exactly the records seen; a read failure half way
// changes nothing.
#include "platform/dbf/cdx_index.h"
#include "platform/dbf/codepage.h"

#include "cdx_test_support.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace {

constexpr std::uint32_t kRecords = 30000;

// Names with accents and many repeats (ties are ordered by record number),
// empty dates, deleted records.
const cdxtest::RawTable& bigTable()
{
    static const cdxtest::RawTable table = [] {
        const char* const names[] = { "ana", "Ana Mar\355a", "anabel", "\xC1lvaro", "\xF1u", "Nu\xF1o", "zoe",
            "Ib\xE1\xF1\x65z", "", "o'Neil", "[x]", "\xFF" };
        std::vector<std::vector<std::string>> rows;
        std::vector<bool> deleted;
        std::uint64_t x = 12345;
        for (std::uint32_t r = 1; r <= kRecords; ++r) {
            x = x * 6364136223846793005ull + 1442695040888963407ull;
            const auto pick = [&](std::uint32_t n) { return static_cast<std::uint32_t>((x >> 33) % n); };
            char date[9];
            std::snprintf(date, sizeof date, "%04u%02u%02u", 1990 + pick(30), 1 + (r % 12), 1 + (r % 28));
            rows.push_back(
                { std::string(names[pick(12)]) + (r % 7 == 0 ? std::string(" ").append(std::to_string(r % 100)) : ""),
                    std::string(1, static_cast<char>('a' + r % 3)), std::to_string(static_cast<int>(pick(2000)) - 1000),
                    r % 5 == 0 ? std::string() : std::string(date) });
            deleted.push_back(r % 11 == 0);
        }
        return cdxtest::makeTable({ { "NOMBRE", 'C', 12, 0, 0 }, { "GRUPO", 'C', 3, 0, 0 }, { "N", 'N', 5, 0, 0 },
                                      { "FECHA", 'D', 8, 0, 0 } },
            rows, deleted);
    }();
    return table;
}

const std::vector<dbf::TagSpec>& specs()
{
    static const std::vector<dbf::TagSpec> s = {
        { "NOMBRE", "upper(nombre)", "! deleted()", false },
        { "GRUPO", "grupo+upper(nombre)", "", false },
        { "NUMERO", "n", "", false },
        { "FECHA", "dtos(fecha)+grupo", "!empty(fecha) .AND. !deleted()", false },
        { "DIA", "fecha", "", false },
    };
    return s;
}

// The order a tag must have over records 1..last, worked out from the
// expressions alone: keys compared as the collation orders text, numbers and
// dates by value, ties by record number.
std::vector<std::uint32_t> expectedOrder(const dbf::TagSpec& tagSpec, std::uint32_t last)
{
    cdxtest::RawRecord record(bigTable());
    const auto key = dbf::Expression::parse(tagSpec.keyExpression, record).value();
    std::optional<dbf::Expression> condition;
    if (!tagSpec.forExpression.empty())
        condition = dbf::Expression::parse(tagSpec.forExpression, record).value();
    struct Entry {
        std::string text;
        double number;
        std::uint32_t recno;
    };
    std::vector<Entry> entries;
    for (std::uint32_t r = 1; r <= last; ++r) {
        record.go(r);
        if (condition && !condition->evalLogical(record))
            continue;
        if (key.type() == dbf::ValueType::numeric)
            entries.push_back({ {}, key.evalNumber(record), r });
        else
            entries.push_back({ key.evalString(record), 0, r });
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.number != b.number)
            return a.number < b.number;
        return dbf::compareCollated(a.text, b.text) < 0;
    });
    std::vector<std::uint32_t> out;
    for (const Entry& e : entries)
        out.push_back(e.recno);
    return out;
}

TEST(ThreadedTagBuild, EveryTagHoldsTheRecordsSeenInKeyOrder)
{
    struct Case {
        std::uint32_t stopAt; // 0: never stopped
    };
    // Stopped at the first record, in the middle of a batch, at the last.
    for (const Case c : { Case { 0 }, Case { 1 }, Case { 12345 }, Case { kRecords } }) {
        SCOPED_TRACE(c.stopAt);
        testsupport::TempDir dir;
        cdxtest::RawRecord layout(bigTable());
        cdxtest::RawSource source(bigTable());
        dbf::IndexOptions options;
        options.sortBudget = 256u << 10;
        auto index = dbf::CdxIndex::create((dir / "t.cdx").string(), layout, options);
        ASSERT_TRUE(index.ok()) << index.status().message();

        std::vector<std::uint32_t> calls;
        bool otherThread = false;
        bool stopped = false;
        const auto caller = std::this_thread::get_id();
        const dbf::Status s = index.value()->createTags(
            specs(), source,
            [&](std::uint32_t recno) {
                otherThread = otherThread || std::this_thread::get_id() != caller;
                calls.push_back(recno);
                return recno != c.stopAt;
            },
            &stopped);
        ASSERT_TRUE(s.ok()) << s.message();
        const std::uint32_t last = c.stopAt ? c.stopAt : kRecords;
        EXPECT_EQ(stopped, c.stopAt != 0);
        EXPECT_FALSE(otherThread);
        ASSERT_EQ(calls.size(), last);
        for (std::uint32_t i = 0; i < last; ++i)
            ASSERT_EQ(calls[i], i + 1);

        // As written, and as read back from the file.
        for (int pass = 0; pass < 2; ++pass) {
            dbf::CdxIndex& ours = *index.value();
            ASSERT_EQ(ours.tagCount(), specs().size());
            for (std::size_t t = 0; t < specs().size(); ++t) {
                SCOPED_TRACE(specs()[t].name);
                EXPECT_EQ(cdxtest::walkTag(ours.tag(t)), expectedOrder(specs()[t], last));
            }
            index.value().reset();
            index = dbf::CdxIndex::open((dir / "t.cdx").string(), layout, false);
            ASSERT_TRUE(index.ok()) << index.status().message();
        }
    }
}

// Every entry of a tag in stored order (key bytes, record number), as the
// tree's structural check walks them; empty when the check fails.
std::vector<std::pair<std::string, std::uint32_t>> entriesOf(dbf::CdxTag& tag)
{
    std::vector<std::pair<std::string, std::uint32_t>> out;
    const dbf::Status s = tag.tree().verify([&](const std::uint8_t* key, std::uint32_t recno) {
        out.emplace_back(std::string(reinterpret_cast<const char*>(key), tag.keyLength()), recno);
    });
    EXPECT_TRUE(s.ok()) << tag.name() << ": " << s.message();
    return s.ok() ? out : decltype(out) {};
}

TEST(ThreadedTagBuild, TreesBuiltAtOnceHoldWhatOneThreadBuilds)
{
    std::vector<dbf::TagSpec> tags = specs();
    tags.push_back({ "NDESC", "n", "", true });
    tags.push_back({ "NADA", "grupo", "grupo = 'zz'", false }); // takes no record
    const cdxtest::RawTable empty = cdxtest::makeTable(
        { { "NOMBRE", 'C', 12, 0, 0 }, { "GRUPO", 'C', 3, 0, 0 }, { "N", 'N', 5, 0, 0 }, { "FECHA", 'D', 8, 0, 0 } },
        {});
    struct Case {
        const char* what;
        const cdxtest::RawTable* table;
        std::size_t budget;
    };
    for (const Case c : { Case { "in memory", &bigTable(), 64u << 20 }, Case { "in runs", &bigTable(), 256u << 10 },
             Case { "empty", &empty, 64u << 20 } }) {
        SCOPED_TRACE(c.what);
        // One thread, then three (two helpers, whatever the machine), then
        // more threads than tags: the tags with the longest keys are made and
        // sorted in several parts at once, merged as their trees are built.
        std::vector<std::vector<std::vector<std::pair<std::string, std::uint32_t>>>> built;
        for (const std::size_t threads : { 1u, 3u, 16u }) {
            testsupport::TempDir dir;
            cdxtest::RawRecord layout(*c.table);
            cdxtest::RawSource source(*c.table);
            dbf::IndexOptions options;
            options.sortBudget = c.budget;
            options.buildThreads = threads;
            auto index = dbf::CdxIndex::create((dir / "t.cdx").string(), layout, options);
            ASSERT_TRUE(index.ok()) << index.status().message();
            const dbf::Status s = index.value()->createTags(tags, source);
            ASSERT_TRUE(s.ok()) << s.message();
            index.value().reset();
            // Read back from the file, then changed: a key added to every
            // tag goes where a lookup finds it, in pages left over or new.
            auto reopened = dbf::CdxIndex::open((dir / "t.cdx").string(), layout, true);
            ASSERT_TRUE(reopened.ok()) << reopened.status().message();
            built.emplace_back();
            for (std::size_t t = 0; t < tags.size(); ++t) {
                dbf::CdxTag& tag = reopened.value()->tag(t);
                EXPECT_EQ(tag.name(), tags[t].name);
                EXPECT_EQ(tag.forExpression(), tags[t].forExpression);
                EXPECT_EQ(tag.descending(), tags[t].descending);
                built.back().push_back(entriesOf(tag));
                const std::string key(tag.keyLength(), '\x01');
                ASSERT_TRUE(tag.tree().insert(reinterpret_cast<const std::uint8_t*>(key.data()), 99999).ok());
                const auto after = entriesOf(tag);
                ASSERT_EQ(after.size(), built.back().back().size() + 1);
                EXPECT_EQ(after.front(), std::make_pair(key, 99999u));
            }
            ASSERT_TRUE(reopened.value()->flush().ok());
        }
        ASSERT_EQ(built.size(), 3u);
        for (std::size_t t = 0; t < tags.size(); ++t) {
            SCOPED_TRACE(tags[t].name);
            EXPECT_EQ(built[1][t], built[0][t]);
            EXPECT_EQ(built[2][t], built[0][t]);
        }
        if (c.table == &bigTable()) {
            EXPECT_EQ(built[0][0].size(), expectedOrder(specs()[0], kRecords).size());
        }
    }
}

// A source that fails to read one record.
class FailingSource : public dbf::RecordSource {
public:
    FailingSource(const cdxtest::RawTable& table, std::uint32_t failAt)
        : inner_(table)
        , failAt_(failAt)
    {
    }
    std::uint32_t recordCount() const override { return inner_.recordCount(); }
    dbf::Result<const dbf::RecordAccess*> record(std::uint32_t recno) override
    {
        if (recno == failAt_)
            return dbf::Status::ioError("cannot read record " + std::to_string(recno));
        return inner_.record(recno);
    }

private:
    cdxtest::RawSource inner_;
    std::uint32_t failAt_;
};

TEST(ThreadedTagBuild, AReadFailureHalfWayChangesNothing)
{
    testsupport::TempDir dir;
    cdxtest::RawRecord layout(bigTable());
    cdxtest::RawSource source(bigTable());
    auto index = dbf::CdxIndex::create((dir / "t.cdx").string(), layout);
    ASSERT_TRUE(index.ok()) << index.status().message();
    dbf::CdxIndex& ours = *index.value();
    // NOMBRE over the first records only, then all the tags again (NOMBRE
    // among them) from a source that fails after several batches.
    ASSERT_TRUE(ours.createTags({ specs()[0] }, source, [](std::uint32_t r) { return r < 500; }).ok());
    const std::vector<std::uint32_t> before = cdxtest::walkTag(ours.tag(0));
    ASSERT_EQ(before, expectedOrder(specs()[0], 500));

    FailingSource failing(bigTable(), 20000);
    const dbf::Status s = ours.createTags(specs(), failing);
    EXPECT_EQ(s.code(), dbf::Status::Code::ioError);
    EXPECT_NE(s.message().find("20000"), std::string::npos) << s.message();
    ASSERT_EQ(ours.tagCount(), 1u);
    EXPECT_EQ(cdxtest::walkTag(ours.tag(0)), before);
}

} // namespace
