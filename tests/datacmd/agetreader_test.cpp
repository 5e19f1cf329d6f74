// How the completion lists are read from the tables: exactly the entries of
// the list's kind, deleted ones left out, trailing blanks cut, sorted by the
// engine's collation of the stored names (not by the upper-cased tag keys,
// where case makes the two orders differ), with the table's order and record
// as they were; and through the cache, a reload after a change in place.
#include "datacmd_support.h"

#include "datacmd/agetreader.h"
#include "platform/dbf/codepage.h"
#include "shell/aget.h"

#include <algorithm>

using namespace datatest;

namespace {

class AGetReaderTest : public DataFolderTest {
protected:
    const AGetSource& source(const char16_t* key)
    {
        for (const AGetSource& s : TAGet::sources())
            if (QStringView(s.key) == QStringView(key))
                return s;
        throw std::logic_error("no such list");
    }
    void indexAndOpen()
    {
        ASSERT_TRUE(data::indexFolder(dir.path(), false).ok());
        ASSERT_TRUE(DB_OPEN(QStringLiteral("Autores"), QStringLiteral("AU")));
    }
};

// Names whose upper-cased order (the tag's) is not their own order: capitals
// sort before every small letter, accents after their plain letter.
const char* const kWriters[] = {
    "de la Fuente",
    "Del Olmo",
    "Garcilaso",
    "García Márquez",
    "garcía",
    "GARCÍA",
    "Ñúñez",
    "Nuñez",
    "Peña",
    "pena",
    "Álvarez",
    "Alvarez",
    "Zorrilla",
    "Cervantes Saavedra, Miguel de",
};

TEST_F(AGetReaderTest, ListsTheKindsNamesInTheCollationOfTheStoredText)
{
    std::vector<Record> records;
    for (const char* name : kWriters)
        records.push_back({ { "AUCATEGOR", "E" }, { "AUNOMBRE", ansi(name) } });
    records.push_back({ { "AUCATEGOR", "C" }, { "AUNOMBRE", ansi("Bach") } }); // another kind
    records.push_back({ { "AUCATEGOR", "E" }, { "AUNOMBRE", ansi("Borrado") } }); // deleted
    write("autores", records, { records.size() - 1 });
    indexAndOpen();

    dbf::Table* t = data::workAreas().find("AU");
    ASSERT_TRUE(data::selectOrder(*t, "COMPOSITOR").ok());
    ASSERT_TRUE(t->goTo(3).ok());

    const QStringList got = readCompletionList(source(u"AuLi"));

    std::vector<std::string> expected;
    for (const char* name : kWriters)
        expected.push_back(ansi(name));
    std::sort(expected.begin(), expected.end(), dbf::CollatedLess());
    QStringList want;
    for (const std::string& n : expected)
        want.append(kit::fromAnsi(n));
    EXPECT_EQ(got, want);
    EXPECT_EQ(got.front(), QStringLiteral("Alvarez"));
    EXPECT_EQ(got.back(), QStringLiteral("pena"));

    // The table is left as it was found.
    EXPECT_EQ(data::orderName(*t), "COMPOSITOR");
    EXPECT_EQ(t->recno(), 3u);

    EXPECT_EQ(readCompletionList(source(u"AuMC")), QStringList { QStringLiteral("Bach") });
    EXPECT_TRUE(readCompletionList(source(u"AuVF")).isEmpty());
}

TEST_F(AGetReaderTest, ATableThatIsNotOpenGivesAnEmptyList)
{
    EXPECT_TRUE(readCompletionList(source(u"MaLi")).isEmpty());
    EXPECT_TRUE(boxes.requests().empty());
}

TEST_F(AGetReaderTest, TheCacheReloadsAChangedListInPlace)
{
    write("autores", { { { "AUCATEGOR", "E" }, { "AUNOMBRE", ansi("Quevedo") } } });
    indexAndOpen();
    TAGet::setReader(readCompletionList);
    TAGet cache;
    cache.Load();
    const TAGet::List writers = cache.list(QStringLiteral("AuLi"));
    EXPECT_EQ(*writers, QStringList { QStringLiteral("Quevedo") });

    dbf::Table* t = data::workAreas().find("AU");
    ASSERT_TRUE(t->appendBlank().ok());
    ASSERT_TRUE(t->putText("AUCATEGOR", "E").ok());
    ASSERT_TRUE(t->putText("AUNOMBRE", ansi("Góngora")).ok());
    ASSERT_TRUE(t->commit().ok());
    cache.markChanged({ TAGet::keyFor(QStringLiteral("AU"), u'E') });
    EXPECT_EQ(*writers, (QStringList { QStringLiteral("Góngora"), QStringLiteral("Quevedo") }));
    TAGet::setReader({});
}

} // namespace
