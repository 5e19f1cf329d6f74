// Fuzz target for the CDX index reader: any bytes, opened as a table's index
// file, must give either a usable index or an error, never a crash, a hang
// or a read outside the file. Every tag found is walked both ways, counted,
// positioned, checked and written to, so the damage checks of every path are
// exercised.
#include "fuzz_common.h"

#include "platform/dbf/cdx_index.h"
#include "platform/dbf/order.h"

#include <cstdint>
#include <string>

namespace {

// A table with fields of every kind the fixtures' tags use.
class FuzzRecord : public dbf::RecordAccess {
public:
    int fieldCount() const override { return 9; }
    dbf::FieldInfo fieldInfo(int i) const override
    {
        static const dbf::FieldInfo fields[] = {
            { "MXTIPO", 'C', 1, 0 },
            { "MXNOMBRE", 'C', 40, 0 },
            { "MXCODIGO", 'C', 10, 0 },
            { "MXPRECIO", 'N', 10, 2 },
            { "MXNUMERO", 'N', 5, 0 },
            { "MXFECHA", 'D', 8, 0 },
            { "MXPRESTA", 'L', 1, 0 },
            { "MXVALOR", 'N', 2, 0 },
            { "B", 'C', 1, 0 },
        };
        return fields[i];
    }
    std::string_view fieldBytes(int i) const override
    {
        static const char* values[] = { "L", "Ana Mar\355a                              ", "0000000042", "   -123.45",
            "  777", "20240229", "T", " 3", "A" };
        return values[i];
    }
    bool isDeleted() const override { return false; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = (fuzzing::scratch() / "input.cdx").string();
    fuzzing::writeFile(path, data, size);
    FuzzRecord record;
    dbf::IndexOptions options;
    options.file.durability = dbf::cdx::Durability::none;
    options.file.cacheBytes = 64 * 1024; // small, so eviction paths run too
    static dbf::cdx::PageStore pages(64 * 1024); // likewise for raw pages
    options.file.pages = &pages;
    auto index = dbf::CdxIndex::open(path, record, true, options);
    if (index.ok()) {
        dbf::CdxIndex& idx = *index.value();
        for (std::size_t t = 0; t < idx.tagCount() && idx.failure().ok(); ++t) {
            dbf::Order order(idx.tag(t));
            bool found = false;
            if (order.goTop().ok())
                for (int i = 0; i < 100000 && !order.eof() && order.skip(1).ok(); ++i) { }
            if (order.goBottom().ok())
                for (int i = 0; i < 100000 && !order.eof() && !order.bof() && order.skip(-1).ok(); ++i) { }
            (void)order.count();
            (void)order.goToPosition(3);
            (void)order.position();
            (void)order.seek(idx.tag(t).keyType() == dbf::ValueType::character ? dbf::KeyValue::ofText("AN")
                                                                               : dbf::KeyValue::ofNumber(1),
                found);
            (void)idx.tag(t).tree().verify({});
        }
        // Writing through whatever was read: a record added to every tag.
        if (idx.failure().ok()) {
            const dbf::KeySnapshot after = idx.snapshot(record);
            (void)idx.update(7, nullptr, after);
            (void)idx.update(7, &after, after);
            (void)idx.flush();
        }
    }
    return 0;
}
