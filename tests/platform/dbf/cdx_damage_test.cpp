// Damaged index files: each kind of damage is found on opening or on use and
// reported as corruption asking for a re-index; nothing loops, crashes, or
// writes through the damaged file afterwards.
#include "platform/dbf/cdx_index.h"

#include "cdx_test_support.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using dbf::Status;

std::string readFile(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeFile(const std::filesystem::path& p, const std::string& bytes)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

void putU16(std::string& b, std::size_t at, unsigned v)
{
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8);
}

void putU32(std::string& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
}

void putU32BE(std::string& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * (3 - i)));
}

// Where things are in the pristine mixed.cdx (found through the engine).
struct Landmarks {
    std::uint32_t header = 0; // tag NOMBRE's header
    std::uint32_t root = 0; // its root (an interior node)
    std::uint32_t firstLeaf = 0;
    std::uint32_t secondLeaf = 0;
    std::uint16_t keyLength = 0;
};

Landmarks find(const cdxtest::RawTable& table)
{
    cdxtest::RawRecord layout(table);
    auto index = dbf::CdxIndex::open((testsupport::fixturesDir() / "xbase" / "mixed.cdx").string(), layout, false);
    EXPECT_TRUE(index.ok());
    dbf::CdxTag& tag = index.value()->tag(static_cast<std::size_t>(index.value()->findTag("NOMBRE")));
    Landmarks m;
    m.header = tag.tree().headerOffset();
    m.root = tag.tree().header().root;
    m.keyLength = tag.keyLength();
    dbf::cdx::Cursor c;
    EXPECT_TRUE(tag.tree().first(c).ok());
    m.firstLeaf = c.leaf;
    m.secondLeaf = c.node->right;
    return m;
}

// Uses every tag every way; returns the first failure.
Status exercise(dbf::CdxIndex& index)
{
    for (std::size_t t = 0; t < index.tagCount(); ++t) {
        dbf::CdxTag& tag = index.tag(t);
        Status s;
        cdxtest::walkTag(tag, &s);
        if (!s.ok())
            return s;
        dbf::cdx::Cursor c;
        s = tag.tree().last(c);
        while (s.ok() && c.valid())
            s = tag.tree().prev(c);
        if (!s.ok())
            return s;
        auto size = tag.tree().size();
        if (!size.ok())
            return size.status();
        s = tag.tree().atRank(size.value() / 2, c);
        if (!s.ok())
            return s;
        s = tag.tree().verify({});
        if (!s.ok())
            return s;
    }
    return {};
}

TEST(DamagedIndex, IsReportedAndNeverWrittenThrough)
{
    const auto table = cdxtest::readRawTable(testsupport::fixturesDir() / "xbase" / "mixed.dbf");
    const Landmarks m = find(table);
    const std::string pristine = readFile(testsupport::fixturesDir() / "xbase" / "mixed.cdx");
    struct Damage {
        const char* what;
        std::function<void(std::string&)> apply;
    };
    const Damage damages[] = {
        { "key length 0 in a tag header", [&](std::string& b) { putU16(b, m.header + 12, 0); } },
        { "key length above 240", [&](std::string& b) { putU16(b, m.header + 12, 300); } },
        { "not a compact header", [&](std::string& b) { b[m.header + 14] = 0; } },
        { "root outside the file", [&](std::string& b) { putU32(b, m.header, 0x7FFFFE00u); } },
        { "wrong key length", [&](std::string& b) { putU16(b, m.header + 12, 30); } },
        { "directory entry outside the file", [&](std::string& b) { putU32(b, 0, 0x7FFFFE00u); } },
        { "truncated file", [&](std::string& b) { b.resize(b.size() - 100); } },
        { "leaf loop", [&](std::string& b) { putU32(b, m.secondLeaf + 8, m.firstLeaf); } },
        { "leaf pointing at itself", [&](std::string& b) { putU32(b, m.firstLeaf + 8, m.firstLeaf); } },
        { "interior node loop", [&](std::string& b) { putU32BE(b, m.root + 12 + m.keyLength + 4, m.root); } },
        { "child outside the file", [&](std::string& b) { putU32BE(b, m.root + 12 + m.keyLength + 4, 0x7FFFFE00u); } },
        { "key count beyond the leaf", [&](std::string& b) { putU16(b, m.firstLeaf + 2, 0xFFFF); } },
        { "key count beyond the interior node", [&](std::string& b) { putU16(b, m.root + 2, 200); } },
        { "bad entry layout", [&](std::string& b) { b[m.firstLeaf + 23] = 0; } },
        { "duplicate count beyond the key",
            [&](std::string& b) {
                b[m.firstLeaf + 21] = 8;
                b[m.firstLeaf + 18] = static_cast<char>(0xFF);
            } },
        { "unknown node attributes", [&](std::string& b) { putU16(b, m.secondLeaf, 9); } },
        { "keys out of order", [&](std::string& b) { b[m.secondLeaf + 511] = static_cast<char>(0x01); } },
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        testsupport::TempDir dir;
        const auto path = dir / "mixed.cdx";
        std::string bytes = pristine;
        d.apply(bytes);
        writeFile(path, bytes);
        cdxtest::RawRecord record(table);
        Status failure;
        auto index = dbf::CdxIndex::open(path.string(), record, true);
        if (!index.ok()) {
            failure = index.status();
        } else {
            failure = exercise(*index.value());
            ASSERT_FALSE(failure.ok()) << "damage not found";
            // Once damage is known, writes are refused.
            EXPECT_EQ(index.value()->failure().code(), Status::Code::corruption);
            record.go(1);
            const auto snap = index.value()->snapshot(record);
            EXPECT_FALSE(index.value()->update(1, nullptr, snap).ok());
            EXPECT_FALSE(index.value()->flush().ok());
            index.value().reset();
            EXPECT_EQ(readFile(path), bytes) << "written through";
        }
        EXPECT_EQ(failure.code(), Status::Code::corruption) << failure.message();
        EXPECT_NE(failure.message().find("rebuild the indexes"), std::string::npos) << failure.message();
    }
}

} // namespace
