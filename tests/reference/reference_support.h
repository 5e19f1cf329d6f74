// A data folder with every table made and indexed, opened under the
// program's aliases, and a few helpers to fill and read it back.
#pragma once

#include "data/structure.h"
#include "data/tags.h"
#include "datacmd/areas.h"
#include "datacmd/open.h"
#include "platform/dbf/table.h"
#include "platform/kit/ansi.h"
#include "test_support.h"

#include <QString>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <utility>

namespace reftest {

class DataFolder {
public:
    DataFolder()
    {
        dbf::WorkAreas made;
        EXPECT_TRUE(data::rebuildAll(dir_.path(), made).ok());
        (void)made.closeAll();
        EXPECT_TRUE(data::indexFolder(dir_.path(), false).ok());
        data::setDataFolder(dir_.path());
        open();
    }
    ~DataFolder()
    {
        DBCLOSEALL();
        data::setDataFolder({});
    }
    DataFolder(const DataFolder&) = delete;
    DataFolder& operator=(const DataFolder&) = delete;

    void open() { EXPECT_TRUE(DB_OPENALL()); }
    // As the program does at its end and next start.
    void reopen()
    {
        DBCLOSEALL();
        open();
    }
    const std::filesystem::path& path() const { return dir_.path(); }

private:
    testsupport::TempDir dir_;
};

inline dbf::Table& table(const char* alias)
{
    dbf::Table* t = data::workAreas().find(alias);
    EXPECT_NE(t, nullptr) << alias;
    return *t;
}

// Appends a record with the given character fields; returns its number.
inline std::uint32_t add(const char* alias, std::initializer_list<std::pair<const char*, QString>> fields)
{
    dbf::Table& t = table(alias);
    EXPECT_TRUE(t.appendBlank().ok());
    for (const auto& [field, value] : fields)
        EXPECT_TRUE(t.putText(field, kit::toAnsi(value)).ok()) << field;
    EXPECT_TRUE(t.commit().ok());
    return t.recno();
}

// A field of a record, without trailing blanks.
inline QString read(const char* alias, std::uint32_t recno, const char* field)
{
    dbf::Table& t = table(alias);
    EXPECT_TRUE(t.goTo(recno).ok());
    std::string_view text = t.text(field);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return kit::fromAnsi(text);
}

} // namespace reftest
