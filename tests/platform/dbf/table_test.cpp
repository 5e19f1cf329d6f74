// The open table: the walk in record order (or in an order plugged in) with
// hidden deleted and filtered records, BOF and EOF, the phantom record past
// the end, field reads and writes by name and position, pending changes and
// the hooks an index uses, pack and zap.
#include "dbf_test_helpers.h"

#include "platform/dbf/bulk.h"
#include "platform/dbf/table.h"
#include "platform/dbf/xbase.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace dbf;
using namespace dbftest;
namespace fs = std::filesystem;

namespace {

// Each spec gives name, type, width and decimals. The date, logical and memo fields pass width 0,
// yet the date field later reads back as 8 characters, so those widths come from the type. The
// field order fixes the positions used below: NOMBRE 0, NUM 1, PRECIO 2, FECHA 3, OK 4, NOTAS 5.
const std::vector<FieldSpec> kFields = {
    { "NOMBRE", FieldType::character, 10, 0 },
    { "NUM", FieldType::numeric, 5, 0 },
    { "PRECIO", FieldType::numeric, 7, 2 },
    { "FECHA", FieldType::date, 0, 0 },
    { "OK", FieldType::logical, 0, 0 },
    { "NOTAS", FieldType::memo, 0, 0 },
};

// Each test calls make first, because it sets the path that reopen and the walk helpers use. The
// fixture owns the temporary directory, so the table and memo files go with it.
class TableTest : public ::testing::Test {
protected:
    // Records 1..n named "R<n>" with NUM n; those in `deleted` are flagged.
    void make(int n, const std::vector<int>& deleted = {})
    {
        // make always writes the same file name, and only once per test, so the second file and
        // the memo-file size check can use fixed names.
        path = dir / "t.dbf";
        ASSERT_OK(createTable(path, kFields));
        auto t = Table::open(path);
        ASSERT_TRUE(t.ok()) << t.status().toString();
        // Each record is appended and filled while it is current, and nothing moves the table in
        // between. The later changes therefore land on the record just appended.
        for (int i = 1; i <= n; ++i) {
            ASSERT_OK((*t)->appendBlank());
            ASSERT_OK((*t)->putText("NOMBRE", std::string("R").append(std::to_string(i))));
            ASSERT_OK((*t)->putNumber("NUM", i));
            // Only even-numbered records get a memo, so after packing records 1, 4, 5 and 6 the
            // memos read "", "memo 4", "", "memo 6".
            if (i % 2 == 0)
                ASSERT_OK((*t)->putMemo("NOTAS", "memo " + std::to_string(i)));
            // The deletion flag is set after the fields are written, on the same current record,
            // so a deleted record still holds its name and number.
            if (std::find(deleted.begin(), deleted.end(), i) != deleted.end())
                ASSERT_OK((*t)->deleteRecord());
        }
        // The table is closed so that its changes are written, and then opened again so every test
        // starts from what is on disk, with a fresh table.
        ASSERT_OK((*t)->close());
        reopen();
    }

    void reopen(OpenOptions options = {})
    {
        // The old table is destroyed before the same path is opened again, so two Table objects
        // never hold the file at once.
        table.reset();
        auto t = Table::open(path, options);
        ASSERT_TRUE(t.ok()) << t.status().toString();
        table = std::move(*t);
    }

    // The walk helpers use expectOk rather than ASSERT_OK, because the gtest ASSERT macros can
    // only be used in functions that return void.
    std::vector<std::uint32_t> walkForward()
    {
        std::vector<std::uint32_t> out;
        // Runs from goTop until eof, collecting each visible recno. Deleted, filtered and
        // out-of-order records never appear in the result.
        for (expectOk(table->goTop()); !table->eof(); expectOk(table->skip(1)))
            out.push_back(table->recno());
        return out;
    }

    std::vector<std::uint32_t> walkBackward()
    {
        std::vector<std::uint32_t> out;
        // Runs from goBottom with skip(-1) until bof. It stops when a backward skip finds no
        // earlier record.
        for (expectOk(table->goBottom()); !table->bof(); expectOk(table->skip(-1)))
            out.push_back(table->recno());
        return out;
    }

    testsupport::TempDir dir;
    fs::path path;
    std::unique_ptr<Table> table;
};

using Recnos = std::vector<std::uint32_t>;

} // namespace

// With no records, every move leaves the table at both ends at once. recno is 1, one past lastRec
// of 0, which is the phantom record.
TEST_F(TableTest, EmptyTableIsAtBothEnds)
{
    make(0);
    for (int step = 0; step < 4; ++step) {
        switch (step) {
        case 0:
            ASSERT_OK(table->goTop());
            break;
        case 1:
            ASSERT_OK(table->goBottom());
            break;
        case 2:
            ASSERT_OK(table->skip(1));
            break;
        case 3:
            ASSERT_OK(table->skip(-1));
            break;
        }
        EXPECT_TRUE(table->bof()) << step;
        EXPECT_TRUE(table->eof()) << step;
        EXPECT_EQ(table->recno(), 1u);
        EXPECT_EQ(table->lastRec(), 0u);
    }
    // Position 0 is the NOMBRE field, so the error comes from there being no real record, not from
    // a bad field.
    EXPECT_EQ(table->putText(0, "x").code(), Status::Code::invalidArgument); // no record to change
}

TEST_F(TableTest, WalkHidesDeletedRecordsAndStopsAtTheEnds)
{
    make(6, { 1, 4, 6 });
    EXPECT_EQ(walkForward(), (Recnos { 2, 3, 5 }));
    EXPECT_EQ(walkBackward(), (Recnos { 5, 3, 2 }));

    ASSERT_OK(table->goTop());
    EXPECT_FALSE(table->bof());
    // Starting on record 2, the three steps pass 3 and 5 and then go past 5, so recno becomes
    // lastRec + 1 = 7.
    ASSERT_OK(table->skip(3)); // 2 -> 3 -> 5 -> past the end
    EXPECT_TRUE(table->eof());
    EXPECT_FALSE(table->bof());
    EXPECT_EQ(table->recno(), 7u);
    ASSERT_OK(table->skip(1)); // stays at the end
    EXPECT_EQ(table->recno(), 7u);
    ASSERT_OK(table->skip(-1)); // from the end back to the last visible record
    EXPECT_EQ(table->recno(), 5u);
    EXPECT_FALSE(table->eof());
    // From record 5, the skip passes 3 and 2 and then finds nothing before 2. It stays on record 2
    // and sets bof instead of failing.
    ASSERT_OK(table->skip(-5)); // before the first: stays on it with bof
    EXPECT_TRUE(table->bof());
    EXPECT_EQ(table->recno(), 2u);
    EXPECT_EQ(table->text(0), "R2        ");
    ASSERT_OK(table->skip(1));
    EXPECT_FALSE(table->bof());
    EXPECT_EQ(table->recno(), 3u);

    // goTo ignores the deleted-record hiding. The next skip goes on from record 4 to the next
    // visible one, 5.
    ASSERT_OK(table->goTo(4)); // goto still reaches a deleted record
    EXPECT_TRUE(table->deleted());
    EXPECT_EQ(table->number("NUM"), 4);
    ASSERT_OK(table->skip(1));
    EXPECT_EQ(table->recno(), 5u);
    // Record numbers out of range, both 0 and past lastRec, succeed and land on the phantom at
    // eof.
    ASSERT_OK(table->goTo(0));
    EXPECT_TRUE(table->eof());
    ASSERT_OK(table->goTo(99));
    EXPECT_TRUE(table->eof());

    table->setDeletedHidden(false);
    EXPECT_EQ(walkForward(), (Recnos { 1, 2, 3, 4, 5, 6 }));
}

TEST_F(TableTest, AllDeletedLooksEmpty)
{
    make(3, { 1, 2, 3 });
    ASSERT_OK(table->goTop());
    EXPECT_TRUE(table->eof());
    EXPECT_TRUE(table->bof());
    ASSERT_OK(table->goBottom());
    EXPECT_TRUE(table->eof());
    EXPECT_EQ(table->lastRec(), 3u);
}

TEST_F(TableTest, PastTheEndEveryFieldReadsEmpty)
{
    make(2);
    ASSERT_OK(table->goBottom());
    ASSERT_OK(table->skip(1));
    ASSERT_TRUE(table->eof());
    EXPECT_EQ(table->text("NOMBRE"), std::string(10, ' '));
    EXPECT_EQ(table->number("NUM"), 0);
    EXPECT_TRUE(table->date("FECHA").empty());
    EXPECT_FALSE(table->logical("OK"));
    EXPECT_EQ(table->memo("NOTAS").value(), "");
    EXPECT_FALSE(table->deleted());
    for (int i = 0; i < table->fieldCount(); ++i)
        EXPECT_TRUE(table->empty(i)) << i;
}

TEST_F(TableTest, FilterAndLocate)
{
    make(8, { 3 });
    // NUM is odd for records 1, 3, 5 and 7, but record 3 is deleted, so the walk sees 1, 5 and 7.
    table->setFilter([](const Table& t) { return static_cast<int>(t.number("NUM")) % 2 == 1; });
    EXPECT_EQ(walkForward(), (Recnos { 1, 5, 7 }));
    EXPECT_EQ(walkBackward(), (Recnos { 7, 5, 1 }));
    table->clearFilter();

    // locate searches from the top for the first visible match, which is record 5. continueLocate
    // goes on from the current record and finds 6.
    auto found = table->locate([](const Table& t) { return t.number("NUM") > 4; });
    ASSERT_TRUE(found.ok());
    EXPECT_TRUE(*found);
    EXPECT_EQ(table->recno(), 5u);
    found = table->continueLocate([](const Table& t) { return t.number("NUM") > 4; });
    EXPECT_TRUE(*found);
    EXPECT_EQ(table->recno(), 6u);
    found = table->locate([](const Table& t) { return t.number("NUM") == 3; }); // deleted: hidden
    EXPECT_FALSE(*found);
    EXPECT_TRUE(table->eof());
}

TEST_F(TableTest, FieldsByNameAndPositionWithWidthRules)
{
    make(1);
    ASSERT_OK(table->goTop());
    // Field names are matched without regard to case.
    EXPECT_EQ(table->fieldIndex("nombre"), 0);
    EXPECT_EQ(table->fieldIndex("Notas"), 5);
    EXPECT_EQ(table->text("NoMbRe"), table->text(0));

    ASSERT_OK(table->putText("nombre",
        "Mar\355a Jos\xE9 P\xE9rez")); // cut to 10
    EXPECT_EQ(table->text(0), "Mar\355a Jos\xE9");
    ASSERT_OK(table->putText(0, "Ana"));
    EXPECT_EQ(table->text(0), "Ana       ");

    // A number that does not fit is an error and changes nothing.
    ASSERT_OK(table->putNumber("PRECIO", 1234.5));
    // PRECIO is 7 wide with 2 decimals, so 1234.5 is written as "1234.50". 12345.5 would need 8
    // characters, so it is refused and the field is left as it was.
    EXPECT_EQ(table->rawField(2), "1234.50");
    const Status wide = table->putNumber("PRECIO", 12345.5);
    EXPECT_EQ(wide.code(), Status::Code::invalidArgument);
    EXPECT_NE(wide.message().find("PRECIO"), std::string::npos);
    EXPECT_EQ(table->rawField(2), "1234.50");
    // NUM is 5 wide: -99999 needs 6 characters and is refused, while -9999 fits exactly.
    EXPECT_EQ(table->putNumber("NUM", -99999).code(), Status::Code::invalidArgument);
    ASSERT_OK(table->putNumber("NUM", -9999));
    EXPECT_EQ(table->rawField(1), "-9999");

    ASSERT_OK(table->putDate("FECHA", makeDate(2024, 2, 29)));
    EXPECT_EQ(table->rawField(3), "20240229");
    // An empty Date writes 8 blanks, the same width as a full date.
    ASSERT_OK(table->putDate("FECHA", Date {}));
    EXPECT_EQ(table->rawField(3), "        ");
    ASSERT_OK(table->putLogical("OK", true));
    EXPECT_EQ(table->rawField(4), "T");
    ASSERT_OK(table->putLogical("OK", false));
    EXPECT_EQ(table->rawField(4), "F");
    // A logical field holding F counts as empty.
    EXPECT_TRUE(table->empty(4));

    EXPECT_EQ(table->putText("NOPE", "x").code(), Status::Code::invalidArgument);
    EXPECT_EQ(table->putNumber("NOMBRE", 1).code(), Status::Code::invalidArgument);
    EXPECT_EQ(table->putDate("NUM", makeDate(2024, 1, 1)).code(), Status::Code::invalidArgument);
    EXPECT_EQ(table->putLogical("FECHA", true).code(), Status::Code::invalidArgument);
    EXPECT_EQ(table->putMemo("NOMBRE", "x").code(), Status::Code::invalidArgument);
    // Field 5 is the memo, and putRaw is refused on it even though putText is accepted there
    // later.
    EXPECT_EQ(table->putRaw(5, "x").code(), Status::Code::invalidArgument);
    // Only memo reports an unknown field as notFound. text and number quietly give an empty string
    // and 0.
    EXPECT_EQ(table->memo("NOPE").status().code(), Status::Code::notFound);
    EXPECT_EQ(table->text("NOPE"), "");
    EXPECT_EQ(table->number(42), 0);

    // blankField fills PRECIO with its full 7 blanks, and on the memo field it leaves the memo
    // reading "".
    ASSERT_OK(table->blankField(2));
    EXPECT_EQ(table->rawField(2), "       ");
    EXPECT_TRUE(table->empty(2));
    ASSERT_OK(table->putMemo("NOTAS", "algo"));
    ASSERT_OK(table->blankField(5));
    EXPECT_EQ(table->memo(5).value(), "");

    // putText on a memo field stores the memo text as given. empty() treats blanks, CR and LF
    // alike, and the text survives a reopen unchanged.
    ASSERT_OK(table->putText("NOTAS", "  \r\n ")); // text into a memo field
    EXPECT_TRUE(table->empty(5)); // blanks only
    ASSERT_OK(table->commit());
    reopen();
    ASSERT_OK(table->goTop());
    EXPECT_EQ(table->text(0), "Ana       ");
    EXPECT_EQ(table->memo(5).value(), "  \r\n ");
}

TEST_F(TableTest, ChangesStayPendingUntilTheTableMoves)
{
    make(3);
    const std::string before = readBytes(path);
    ASSERT_OK(table->goTo(2));
    ASSERT_OK(table->putText(0, "cambio"));
    ASSERT_OK(table->deleteRecord());
    EXPECT_TRUE(table->recordChanged());
    EXPECT_TRUE(table->deleted());
    // Byte 0 of a record is the deletion flag, followed by the 10 NOMBRE bytes. originalRecord
    // still shows the record as it is on disk, while peekRecord shows the pending buffer.
    EXPECT_EQ(table->originalRecord().substr(0, 11), " R2        ");
    EXPECT_EQ(table->peekRecord(2).value().substr(0, 11), "*cambio    ");
    EXPECT_EQ(readBytes(path), before); // nothing written yet

    // Moving off the record writes the pending change and clears originalRecord.
    ASSERT_OK(table->skip(1));
    EXPECT_FALSE(table->recordChanged());
    EXPECT_EQ(table->originalRecord(), "");
    EXPECT_EQ(table->peekRecord(2).value().substr(0, 11), "*cambio    ");
    const std::string after = readBytes(path);
    // In the standard xBase header, offset 8 holds the header length and offset 10 the record
    // length, so header plus one record length is where record 2 starts.
    const size_t at = u16le(after, 8) + u16le(after, 10);
    EXPECT_EQ(after.substr(at, 11), "*cambio    ");

    ASSERT_OK(table->goTo(2));
    // recall clears the deletion flag, and the move to the top writes that change, so all three
    // records are visible again.
    ASSERT_OK(table->recall());
    ASSERT_OK(table->goTop());
    EXPECT_EQ(walkForward(), (Recnos { 1, 2, 3 }));
}

namespace {

// Records what the table tells its observers, and can refuse writes.
struct Recorder : TableObserver {
    std::vector<std::string> calls;
    bool refuse = false;

    Status recordWriting(Table&, std::uint32_t recno, std::string_view before, std::string_view after) override
    {
        // Only the first 4 bytes are logged: the flag and three NOMBRE bytes. A newly appended
        // record has an empty before image, which shows as "[]".
        calls.push_back("writing " + std::to_string(recno) + " [" + std::string(before.substr(0, 4)) + "] ["
            + std::string(after.substr(0, 4)) + "]");
        // A non-OK status here is what blocks the write in the refusal test.
        return refuse ? Status::ioError("index full") : Status();
    }
    Status recordWritten(Table&, std::uint32_t recno, std::string_view after) override
    {
        calls.push_back("written " + std::to_string(recno) + " [" + std::string(after.substr(0, 4)) + "]");
        return {};
    }
    Status committing(Table&) override
    {
        calls.push_back("committing");
        return {};
    }
    Status committed(Table&) override
    {
        calls.push_back("committed");
        return {};
    }
    Status rewriting(Table&, Rewrite kind) override
    {
        calls.push_back(kind == Rewrite::pack ? "rewriting pack" : "rewriting zap");
        return {};
    }
    Status rewritten(Table&, Rewrite kind) override
    {
        calls.push_back(kind == Rewrite::pack ? "rewritten pack" : "rewritten zap");
        return {};
    }
    Status closing(Table&) override
    {
        calls.push_back("closing");
        return {};
    }
};

} // namespace

TEST_F(TableTest, ObserversSeeEveryChangeThroughOnePath)
{
    make(2);
    auto rec = std::make_shared<Recorder>();
    table->addObserver(rec);

    ASSERT_OK(table->appendBlank());
    ASSERT_OK(table->putText(0, "N3"));
    // The expected log shows the order: a pending record is written, with writing then written,
    // before commit, pack or close send their own calls. zap needs no record write because nothing
    // is pending at that point.
    ASSERT_OK(table->goTo(1)); // writes the appended record
    ASSERT_OK(table->putText(0, "X1"));
    ASSERT_OK(table->deleteRecord());
    ASSERT_OK(table->commit());
    ASSERT_OK(table->recall());
    ASSERT_OK(table->pack());
    ASSERT_OK(table->zap());
    const std::vector<std::string> expected = {
        "writing 3 [] [ N3 ]",
        "written 3 [ N3 ]",
        "writing 1 [ R1 ] [*X1 ]",
        "written 1 [*X1 ]",
        "committing",
        "committed",
        "writing 1 [*X1 ] [ X1 ]",
        "written 1 [ X1 ]",
        "rewriting pack",
        "rewritten pack",
        "rewriting zap",
        "rewritten zap",
    };
    EXPECT_EQ(rec->calls, expected);

    // A refusal stops the write: the change stays pending and the file as it was.
    ASSERT_OK(table->appendBlank());
    ASSERT_OK(table->putText(0, "Z"));
    rec->refuse = true;
    // The refused write makes goTop fail, and the appended record stays pending. The later commit
    // writes it.
    EXPECT_EQ(table->goTop().code(), Status::Code::ioError);
    EXPECT_TRUE(table->recordChanged());
    rec->refuse = false;
    ASSERT_OK(table->commit());
    rec->calls.clear();
    ASSERT_OK(table->close());
    // The commit just before left nothing pending, so close reports only committing, committed and
    // closing.
    EXPECT_EQ(rec->calls, (std::vector<std::string> { "committing", "committed", "closing" }));
    reopen();
    // zap left the table empty, so the one record appended afterwards is the only one.
    EXPECT_EQ(table->lastRec(), 1u);
}

namespace {

// An order given as a list of record numbers, as an index tag would give it.
struct ListOrder : RecordSequence {
    std::vector<std::uint32_t> recnos;
    // A record number of 0 means there is none. It is returned for an empty list and at either end
    // of the list.
    Result<std::uint32_t> first(Table&) override { return recnos.empty() ? 0u : recnos.front(); }
    Result<std::uint32_t> last(Table&) override { return recnos.empty() ? 0u : recnos.back(); }
    Result<std::uint32_t> next(Table&, std::uint32_t r) override
    {
        auto it = std::find(recnos.begin(), recnos.end(), r);
        // A record that is not in the list also gives 0, so the walk ends instead of jumping.
        return (it == recnos.end() || it + 1 == recnos.end()) ? 0u : *(it + 1);
    }
    Result<std::uint32_t> prev(Table&, std::uint32_t r) override
    {
        auto it = std::find(recnos.begin(), recnos.end(), r);
        return (it == recnos.end() || it == recnos.begin()) ? 0u : *(it - 1);
    }
};

} // namespace

TEST_F(TableTest, NavigationFollowsAnOrderPluggedIn)
{
    make(6, { 2 });
    auto order = std::make_shared<ListOrder>();
    // Record 2 is deleted, so the walk skips it even though the order lists it. Record 4 is never
    // reached.
    order->recnos = { 5, 2, 1, 6, 3 }; // 4 is outside the order (a conditional tag)
    table->setOrder(order);
    EXPECT_EQ(walkForward(), (Recnos { 5, 1, 6, 3 }));
    EXPECT_EQ(walkBackward(), (Recnos { 3, 6, 1, 5 }));
    // goTo moves to a record without reading the order. skip then follows the order from there: 1
    // to 6 to 3.
    ASSERT_OK(table->goTo(1));
    ASSERT_OK(table->skip(2));
    EXPECT_EQ(table->recno(), 3u);
    ASSERT_OK(table->skip(1));
    EXPECT_TRUE(table->eof());
    table->setOrder(nullptr);
    EXPECT_EQ(walkForward(), (Recnos { 1, 3, 4, 5, 6 }));
}

TEST_F(TableTest, PackRemovesDeletedRecordsAndKeepsTheRest)
{
    // Records 1, 4, 5 and 6 survive the pack and are renumbered 1 to 4. The table is left on
    // record 1.
    make(7, { 2, 3, 7 });
    ASSERT_OK(table->pack());
    EXPECT_EQ(table->lastRec(), 4u);
    EXPECT_EQ(table->recno(), 1u);
    std::vector<int> nums;
    std::vector<std::string> memos;
    // Deleted records are shown so the walk proves none of them remain after the pack.
    table->setDeletedHidden(false);
    for (expectOk(table->goTop()); !table->eof(); expectOk(table->skip(1))) {
        EXPECT_FALSE(table->deleted());
        nums.push_back(static_cast<int>(table->number("NUM")));
        memos.push_back(table->memo("NOTAS").value());
    }
    EXPECT_EQ(nums, (std::vector<int> { 1, 4, 5, 6 }));
    EXPECT_EQ(memos, (std::vector<std::string> { "", "memo 4", "", "memo 6" }));
    ASSERT_OK(table->close());

    const std::string b = readBytes(path);
    EXPECT_EQ(u32le(b, 4), 4u);
    // The xBase count at offset 4 is 4, and the file size is the header, plus four records, plus
    // the one 0x1A end byte.
    EXPECT_EQ(b.size(), u16le(b, 8) + 4 * u16le(b, 10) + 1);
    EXPECT_EQ(b.back(), 0x1A);
    for (const auto& e : fs::directory_iterator(dir.path())) // no temporary file left behind
        EXPECT_EQ(e.path().extension() == ".tmp", false) << e.path();
    reopen();
    EXPECT_EQ(walkForward(), (Recnos { 1, 2, 3, 4 }));
}

TEST_F(TableTest, ZapEmptiesTableAndMemoFile)
{
    make(5);
    ASSERT_OK(table->zap());
    EXPECT_EQ(table->lastRec(), 0u);
    EXPECT_TRUE(table->eof());
    EXPECT_TRUE(table->bof());
    ASSERT_OK(table->appendBlank());
    ASSERT_OK(table->putMemo("NOTAS", "nuevo"));
    ASSERT_OK(table->close());
    const std::string b = readBytes(path);
    EXPECT_EQ(u32le(b, 4), 1u);
    // Records 2 and 4 held memos before the zap, so this exact size checks that the memo file was
    // emptied too, not only the table.
    EXPECT_EQ(fs::file_size(dir / "t.fpt"), 512u + 64u);
    reopen();
    ASSERT_OK(table->goTop());
    EXPECT_EQ(table->memo("NOTAS").value(), "nuevo");
}

TEST_F(TableTest, ReadOnlyTableRefusesEveryChange)
{
    make(2);
    // The read-only open is checked by showing that every change is refused and the file bytes
    // stay the same.
    reopen(OpenOptions { Access::readOnly, false, true });
    const std::string before = readBytes(path);
    ASSERT_OK(table->goTop());
    EXPECT_EQ(table->putText(0, "x").code(), Status::Code::invalidArgument);
    EXPECT_EQ(table->appendBlank().code(), Status::Code::invalidArgument);
    EXPECT_EQ(table->deleteRecord().code(), Status::Code::invalidArgument);
    EXPECT_EQ(table->pack().code(), Status::Code::invalidArgument);
    EXPECT_EQ(table->zap().code(), Status::Code::invalidArgument);
    ASSERT_OK(table->close());
    EXPECT_EQ(readBytes(path), before);
}

TEST_F(TableTest, ClosedTableFailsCleanly)
{
    make(2);
    ASSERT_OK(table->close());
    EXPECT_FALSE(table->isOpen());
    // Once the table is closed, operations return invalidArgument, eof reports true, and a second
    // close still succeeds.
    EXPECT_EQ(table->goTop().code(), Status::Code::invalidArgument);
    EXPECT_EQ(table->appendBlank().code(), Status::Code::invalidArgument);
    EXPECT_TRUE(table->eof());
    EXPECT_OK(table->close());
}
