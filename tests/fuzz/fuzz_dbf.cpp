// Fuzz target: an input is a table file. It is opened read-only and walked
// both ways reading every field and memo, then opened for writing and, when
// sound, given a record, committed, read back and packed. Nothing may crash,
// read out of bounds or leak; a damaged table must refuse the writes.
#include "fuzz_common.h"

#include "platform/dbf/memo.h"
#include "platform/dbf/table.h"

#include <cstdint>
#include <string>

using namespace dbf;

namespace {

// Memo files beside the table, so that tables with memo fields open and
// their pointers find texts (or garbage) to read.
std::string fptImage()
{
    std::string fpt = MemoFile::emptyFptImage(64);
    for (int i = 0; i < 4; ++i) {
        std::string block(64, '\0');
        block[3] = 1; // text
        block[7] = static_cast<char>(10 + i);
        block.replace(8, 10 + i, std::string(10 + i, static_cast<char>('a' + i)));
        fpt += block;
    }
    fpt[3] = 12; // next free block
    return fpt;
}

std::string dbtImage()
{
    std::string dbt(512, '\0');
    dbt[0] = 3;
    dbt += "texto\x1A\x1A";
    dbt.resize(1024, '\0');
    dbt += std::string("\xFF\xFF\x08\x00\x0D\x00\x00\x00hola!", 13);
    dbt.resize(1536, '\0');
    return dbt;
}

void readAll(Table& t)
{
    for (int i = 0; i < t.fieldCount(); ++i) {
        const Field& f = t.field(i);
        fuzzing::require(t.rawField(i).size() == static_cast<size_t>(f.width));
        (void)t.number(i);
        (void)t.date(i);
        (void)t.logical(i);
        (void)t.empty(i);
        if (f.type == FieldType::memo) {
            auto text = t.memo(i);
            fuzzing::require(text.ok() || !text.status().message().empty());
        }
    }
}

void walk(Table& t)
{
    int steps = 0;
    for (Status s = t.goTop(); s.ok() && !t.eof() && steps < 5000; s = t.skip(1), ++steps)
        readAll(t);
    steps = 0;
    for (Status s = t.goBottom(); s.ok() && !t.bof() && !t.eof() && steps < 50; s = t.skip(-1), ++steps)
        readAll(t);
    (void)t.goTo(t.lastRec());
    readAll(t);
    (void)t.goTo(t.lastRec() + 1);
    readAll(t);
}

void write(Table& t)
{
    if (!t.damage().empty()) {
        fuzzing::require(!t.appendBlank().ok());
        return;
    }
    if (!t.appendBlank().ok())
        return;
    int text = -1;
    for (int i = 0; i < t.fieldCount(); ++i) {
        switch (t.field(i).type) {
        case FieldType::character:
            (void)t.putText(i, "fuzz");
            if (text < 0)
                text = i;
            break;
        case FieldType::numeric:
        case FieldType::floating:
            (void)t.putNumber(i, 7);
            break;
        case FieldType::date:
            (void)t.putDate(i, makeDate(2024, 2, 29));
            break;
        case FieldType::logical:
            (void)t.putLogical(i, true);
            break;
        case FieldType::memo:
            (void)t.putMemo(i, "memo escrito");
            break;
        }
    }
    (void)t.deleteRecord();
    if (!t.commit().ok())
        return;
    const std::uint32_t last = t.lastRec();
    if (t.goTo(last).ok() && text >= 0)
        fuzzing::require(t.rawField(text).substr(0, 4) == std::string("fuzz").substr(0, t.rawField(text).size()));
    if (t.pack().ok())
        fuzzing::require(t.lastRec() < last);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const auto& dir = fuzzing::scratch();
    const auto path = dir / "t.dbf";
    fuzzing::writeFile(path, data, size);
    fuzzing::writeFile(dir / "t.fpt", fptImage());
    fuzzing::writeFile(dir / "t.dbt", dbtImage());
    {
        OpenOptions o;
        o.access = Access::readOnly;
        o.deletedHidden = size % 2 == 0;
        auto t = Table::open(path, o);
        if (t.ok())
            walk(**t);
        else
            fuzzing::require(!t.status().message().empty());
    }
    {
        auto t = Table::open(path);
        if (t.ok())
            write(**t);
    }
    return 0;
}
