// The index as another xBase engine reads it: that engine knows nothing of
// the "being changed" mark, so it reads whatever pages the disk holds. The
// tables and index of a folder are copied, the copy's mark cleared, and
// every tag walked from its first key to its last. The keys are compared
// with those of a sound index made afresh over the expected records.
#pragma once

#include "dbf_test_helpers.h"

#include "platform/dbf/bulk.h"
#include "platform/dbf/cdx_file.h"
#include "platform/dbf/table.h"
#include "platform/dbf/table_index.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace dbftest {

// Tag name -> (key as stored, without trailing blanks; record number), sorted.
using TagEntries = std::map<std::string, std::vector<std::pair<std::string, std::uint32_t>>>;

inline void sortEntries(TagEntries& tags)
{
    for (auto& [name, entries] : tags)
        std::sort(entries.begin(), entries.end());
}

// Every tag of the index of `table` (a .dbf in `folder`, its .fpt and .cdx
// beside it), read heedless of the mark. A tag that cannot be walked fails
// the test.
inline TagEntries readTagsAsAnotherEngine(const std::filesystem::path& folder, const std::string& table)
{
    namespace fs = std::filesystem;
    testsupport::TempDir copy;
    const fs::path dbf = folder / table;
    for (const char* ext : { ".dbf", ".fpt", ".cdx" }) {
        fs::path from = dbf;
        from.replace_extension(ext);
        if (fs::exists(from))
            fs::copy_file(from, copy / from.filename());
    }
    fs::path cdx = copy / table;
    cdx.replace_extension(".cdx");
    std::string bytes = readBytes(cdx);
    if (bytes.size() >= dbf::cdx::kChangingMarkOffset + sizeof dbf::cdx::kChangingMark)
        std::memset(bytes.data() + dbf::cdx::kChangingMarkOffset, 0, sizeof dbf::cdx::kChangingMark);
    writeBytes(cdx, bytes);

    TagEntries tags;
    auto t = dbf::Table::open(copy / table, { .access = dbf::Access::readOnly });
    EXPECT_TRUE(t.ok()) << t.status().toString();
    if (!t.ok() || !(*t)->index()) {
        ADD_FAILURE() << "no index to read";
        return tags;
    }
    dbf::CdxIndex& index = (*t)->index()->cdx();
    for (std::size_t i = 0; i < index.tagCount(); ++i) {
        dbf::CdxTag& tag = index.tag(i);
        auto& entries = tags[tag.name()];
        dbf::cdx::Cursor c;
        for (dbf::Status s = tag.tree().first(c); c.valid(); s = tag.tree().next(c)) {
            EXPECT_TRUE(s.ok()) << s.toString();
            if (!s.ok())
                break;
            std::string key(c.key.begin(), c.key.end());
            while (!key.empty() && (key.back() == ' ' || key.back() == '\0'))
                key.pop_back();
            entries.emplace_back(key, c.recno);
        }
    }
    sortEntries(tags);
    return tags;
}

// The tags a sound index holds for some records: a table made afresh in a
// folder of its own with `fields`, filled by `fill`, its tags built from
// `tags` and read as above. Keys are compared in the form the index stores.
inline TagEntries tagsOfFreshTable(const std::vector<dbf::FieldSpec>& fields,
    const std::function<void(dbf::Table&)>& fill, const std::vector<dbf::TagSpec>& tags)
{
    testsupport::TempDir dir;
    EXPECT_TRUE(dbf::createTable(dir / "fresh.dbf", fields).ok());
    {
        auto t = dbf::Table::open(dir / "fresh.dbf");
        EXPECT_TRUE(t.ok()) << t.status().toString();
        if (!t.ok())
            return {};
        fill(**t);
        EXPECT_TRUE((*t)->createTags(tags).ok());
        EXPECT_TRUE((*t)->close().ok());
    }
    return readTagsAsAnotherEngine(dir.path(), "fresh.dbf");
}

} // namespace dbftest
