// Helpers of the data commands' tests: a data folder of empty tables made
// the program's data folder, with scripted answers to the message boxes.
#pragma once

#include "../data/data_support.h"
#include "datacmd/areas.h"
#include "datacmd/open.h"
#include "platform/kit/ansi.h"
#include "platform/kit/responder.h"

namespace datatest {

// A text as the tables keep it (Windows-1252), from this file's UTF-8.
inline std::string ansi(const char* utf8) { return kit::toAnsi(QString::fromUtf8(utf8)); }

// A data folder holding every table of the program, empty, made the data
// layer's folder for the test; messages are answered by a scripted responder.
class DataFolderTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    kit::ScriptedResponder boxes;

    void SetUp() override
    {
        dbf::WorkAreas areas;
        ASSERT_TRUE(data::rebuildAll(dir.path(), areas).ok());
        data::setDataFolder(dir.path());
        DB_SETUP();
    }
    void TearDown() override
    {
        DBCLOSEALL();
        data::setDataFolder({});
    }
    // Writes the records of one of the program's tables.
    void write(const char* table, const std::vector<Record>& records, const std::set<size_t>& deleted = {})
    {
        writeTable(dir / (std::string(table) + ".dbf"), data::fieldSpecs(*data::tableByName(table)), records, deleted);
    }
};

} // namespace datatest
