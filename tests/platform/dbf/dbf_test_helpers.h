// Helpers shared by the table-engine tests: status assertions that print the
// status text, whole-file byte access, small builders of table files, and
// the loop that cuts the power at every operation of a job.
#pragma once

#include "platform/dbf/fileio.h"
#include "platform/dbf/page_cache.h"
#include "platform/dbf/status.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#define ASSERT_OK(expr)                                                                                                \
    do {                                                                                                               \
        const ::dbf::Status _st = (expr);                                                                              \
        ASSERT_TRUE(_st.ok()) << #expr << " -> " << _st.toString();                                                    \
    } while (0)

#define EXPECT_OK(expr)                                                                                                \
    do {                                                                                                               \
        const ::dbf::Status _st = (expr);                                                                              \
        EXPECT_TRUE(_st.ok()) << #expr << " -> " << _st.toString();                                                    \
    } while (0)

namespace dbftest {

// (key bytes, record number) pairs in key then record order, compared byte
// by byte: GCC 12's optimiser warns wrongly (-Wstringop-overread) on the
// library's own three-way comparison of byte vectors in a Release build.
struct EntryLess {
    bool operator()(const std::pair<std::vector<std::uint8_t>, std::uint32_t>& a,
        const std::pair<std::vector<std::uint8_t>, std::uint32_t>& b) const
    {
        const std::size_t n = std::min(a.first.size(), b.first.size());
        for (std::size_t i = 0; i < n; ++i)
            if (a.first[i] != b.first[i])
                return a.first[i] < b.first[i];
        if (a.first.size() != b.first.size())
            return a.first.size() < b.first.size();
        return a.second < b.second;
    }
};

// EXPECT_OK as an expression, for the clauses of a for loop.
inline void expectOk(const dbf::Status& s) { EXPECT_TRUE(s.ok()) << s.toString(); }

inline std::string readBytes(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::filesystem::path& p, const std::string& bytes)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::uint32_t u32le(const std::string& b, size_t at)
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at]))
        | static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8
        | static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16
        | static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

inline std::uint32_t u16le(const std::string& b, size_t at)
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at]))
        | static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8;
}

inline std::uint32_t u32be(const std::string& b, size_t at)
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) << 24
        | static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16
        | static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8
        | static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3]));
}

inline void putU32le(std::string& b, size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i) & 0xFF);
}

inline void putU16le(std::string& b, size_t at, std::uint32_t v)
{
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8 & 0xFF);
}

inline void putU32be(std::string& b, size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * (3 - i)) & 0xFF);
}

// A field descriptor for hand-built headers.
struct RawField {
    std::string name;
    char type;
    int width;
    int decimals = 0;
    int flags = 0;
};

// The bytes of a table file as another engine might write it: `version`, the
// descriptors, `trailer` bytes after the terminator (Visual FoxPro's link
// area), then `records` (each image includes its deletion flag) and, when
// `eofByte`, the 0x1A end-of-file byte.
inline std::string buildDbf(unsigned char version, const std::vector<RawField>& fields,
    const std::vector<std::string>& records, bool eofByte = true, size_t trailer = 0)
{
    const size_t headerLength = 32 + 32 * fields.size() + 1 + trailer;
    size_t recordLength = 1;
    for (const auto& f : fields)
        recordLength += static_cast<size_t>(f.width);
    std::string b(headerLength, '\0');
    b[0] = static_cast<char>(version);
    b[1] = 124;
    b[2] = 3;
    b[3] = 15;
    putU32le(b, 4, static_cast<std::uint32_t>(records.size()));
    putU16le(b, 8, static_cast<std::uint32_t>(headerLength));
    putU16le(b, 10, static_cast<std::uint32_t>(recordLength));
    size_t pos = 32;
    size_t offset = 1;
    for (const auto& f : fields) {
        for (size_t i = 0; i < f.name.size() && i < 11; ++i)
            b[pos + i] = f.name[i];
        b[pos + 11] = f.type;
        putU32le(b, pos + 12, static_cast<std::uint32_t>(offset));
        b[pos + 16] = static_cast<char>(f.width);
        b[pos + 17] = static_cast<char>(f.decimals);
        b[pos + 18] = static_cast<char>(f.flags);
        offset += static_cast<size_t>(f.width);
        pos += 32;
    }
    b[pos] = 0x0D;
    for (const auto& r : records) {
        std::string rec = r;
        rec.resize(recordLength, ' ');
        b += rec;
    }
    if (eofByte)
        b += '\x1A';
    return b;
}

// Reads `size` bytes at `offset` of `file` through `cache`; what came back
// (a failure is a test failure and gives nothing).
inline std::string readThrough(dbf::PageCache& cache, const dbf::File& file, std::uint64_t offset, std::size_t size)
{
    std::string out(size, '\0');
    auto n = cache.read(file, offset, out.data(), size);
    EXPECT_TRUE(n.ok()) << n.status().toString();
    out.resize(n.ok() ? *n : 0);
    return out;
}

// Runs `job` on a copy (in memory where the machine allows) of the files of
// `source`, with the engine's power cut at its first write, sync or rename,
// then its second, and so on until it runs to its end; each cut is followed
// by every kind of loss. `check` is given the copy after the loss, whether
// the job ran to its end, the loss, and a text naming the cut for failure
// messages.
// Returns the number of cuts made before the job could finish; -1 when it
// never finished within `maxCuts` or a check failed (the loop stops at the
// first failure).
inline int cutEngineAtEveryOperation(const std::filesystem::path& source,
    const std::function<void(const std::filesystem::path& folder)>& job,
    const std::function<void(const std::filesystem::path& folder, bool finished, dbf::TEST_PowerCut::Loss loss,
        const std::string& what)>& check,
    int maxCuts = 1999)
{
    using Loss = dbf::TEST_PowerCut::Loss;
    const std::pair<Loss, const char*> losses[] = {
        { Loss::dropAll, "nothing unsynced kept" },
        { Loss::keepAll, "everything kept" },
        { Loss::tornLast, "last write torn" },
        { Loss::someInAnyOrder, "some kept, any order" },
    };
    for (int cutAt = 1; cutAt <= maxCuts; ++cutAt) {
        bool finished = false;
        for (const auto& [loss, name] : losses) {
            for (unsigned seed = 0; seed < (loss == Loss::someInAnyOrder ? 3u : 1u); ++seed) {
                testsupport::TempDir dir(testsupport::memoryFolder());
                for (const auto& e : std::filesystem::directory_iterator(source))
                    std::filesystem::copy_file(e.path(), dir.path() / e.path().filename());
                dbf::TEST_PowerCut::start(dir.path(), cutAt);
                job(dir.path());
                finished = !dbf::TEST_PowerCut::cut();
                dbf::TEST_PowerCut::powerLoss(loss, seed);
                check(dir.path(), finished, loss,
                    "cut at " + std::to_string(cutAt) + ", " + name + ", seed " + std::to_string(seed));
                if (::testing::Test::HasFailure())
                    return -1;
            }
        }
        if (finished)
            return cutAt - 1;
    }
    return -1;
}

} // namespace dbftest
