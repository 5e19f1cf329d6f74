// The completion-list cache: lists start stale and empty, Load refills exactly
// the stale ones in place (a holder of a list sees the new names), a change
// marked by a reference module reloads only its list, once, and every table
// and kind finds its list's key.
#include "shell/aget.h"

#include <gtest/gtest.h>
#include <map>

namespace {

// A reader over names kept in memory per list key, counting its reads.
struct FakeTables {
    std::map<QString, QStringList> names;
    std::map<QString, int> reads;

    TAGet::Reader reader()
    {
        return [this](const AGetSource& s) {
            const QString key = QString::fromUtf16(s.key);
            ++reads[key];
            return names[key];
        };
    }
};

class AGetTest : public ::testing::Test {
protected:
    void SetUp() override { TAGet::setReader(tables.reader()); }
    void TearDown() override { TAGet::setReader({}); }

    int totalReads() const
    {
        int n = 0;
        for (const auto& [key, count] : tables.reads)
            n += count;
        return n;
    }

    FakeTables tables;
};

TEST_F(AGetTest, StartsStaleAndEmptyAndTheFirstLoadFillsEveryList)
{
    TAGet cache;
    for (const AGetSource& s : TAGet::sources()) {
        const QString key = QString::fromUtf16(s.key);
        EXPECT_TRUE(cache.TEST_isStale(key)) << key.toStdString();
        ASSERT_NE(cache.list(key), nullptr);
        EXPECT_TRUE(cache.list(key)->isEmpty());
    }
    tables.names[QStringLiteral("AuLi")] = { QStringLiteral("Cervantes"), QStringLiteral("Quevedo") };
    cache.Load();
    EXPECT_EQ(totalReads(), TAGet::kLists);
    EXPECT_EQ(
        *cache.list(QStringLiteral("AuLi")), (QStringList { QStringLiteral("Cervantes"), QStringLiteral("Quevedo") }));
    for (const AGetSource& s : TAGet::sources())
        EXPECT_FALSE(cache.TEST_isStale(QString::fromUtf16(s.key)));

    // Nothing stale: nothing is read again.
    cache.Load();
    EXPECT_EQ(totalReads(), TAGet::kLists);
}

TEST_F(AGetTest, AMarkedChangeReloadsOnlyThatListOnceAndInPlace)
{
    TAGet cache;
    cache.Load();
    const TAGet::List held = cache.list(QStringLiteral("MaLi")); // as an open form holds it
    const TAGet::List other = cache.list(QStringLiteral("MaMu"));
    tables.names[QStringLiteral("MaLi")] = { QStringLiteral("Historia") };
    tables.names[QStringLiteral("MaMu")] = { QStringLiteral("Jazz") };
    tables.reads.clear();

    cache.markChanged({ QStringLiteral("MaLi"), QStringLiteral("nothing") });
    EXPECT_EQ(tables.reads[QStringLiteral("MaLi")], 1);
    EXPECT_EQ(totalReads(), 1);
    EXPECT_EQ(held.get(), cache.list(QStringLiteral("MaLi")).get());
    EXPECT_EQ(*held, QStringList { QStringLiteral("Historia") });
    EXPECT_TRUE(other->isEmpty()); // not marked, not read
    EXPECT_FALSE(cache.TEST_isStale(QStringLiteral("MaLi")));

    // The last entry of the kind deleted: the list empties in place.
    tables.names[QStringLiteral("MaLi")].clear();
    cache.markChanged({ QStringLiteral("mali") });
    EXPECT_TRUE(held->isEmpty());
    EXPECT_EQ(tables.reads[QStringLiteral("MaLi")], 2);
}

TEST_F(AGetTest, OnDemandEachListIsReadWhenFirstHandedOut)
{
    TAGet cache;
    tables.names[QStringLiteral("AuLi")] = { QStringLiteral("Cervantes") };
    tables.names[QStringLiteral("Id")] = { QStringLiteral("Latín") };
    cache.LoadOnDemand();
    EXPECT_EQ(totalReads(), 0); // the start-up reads nothing
    EXPECT_TRUE(cache.TEST_isStale(QStringLiteral("AuLi")));

    // A form asks for its list: that one is read, complete, once.
    const TAGet::List writers = cache.list(QStringLiteral("AuLi"));
    EXPECT_EQ(*writers, QStringList { QStringLiteral("Cervantes") });
    EXPECT_EQ(totalReads(), 1);
    EXPECT_FALSE(cache.TEST_isStale(QStringLiteral("AuLi")));
    EXPECT_EQ(cache.list(QStringLiteral("AuLi")).get(), writers.get());
    EXPECT_EQ(totalReads(), 1);

    // A change marked by a reference module reloads the list held in place
    // and reads no list nobody has asked for.
    tables.names[QStringLiteral("AuLi")] << QStringLiteral("Quevedo");
    cache.markChanged({ QStringLiteral("AuLi"), QStringLiteral("Id") });
    EXPECT_EQ(*writers, (QStringList { QStringLiteral("Cervantes"), QStringLiteral("Quevedo") }));
    EXPECT_EQ(totalReads(), 2);
    EXPECT_EQ(*cache.list(QStringLiteral("Id")), QStringList { QStringLiteral("Latín") });
    EXPECT_EQ(totalReads(), 3);

    // An empty read (a table not open) is tried again the next time, into
    // the same list.
    const TAGet::List subjects = cache.list(QStringLiteral("MaLi"));
    EXPECT_TRUE(subjects->isEmpty());
    tables.names[QStringLiteral("MaLi")] = { QStringLiteral("Historia") };
    EXPECT_EQ(cache.list(QStringLiteral("MaLi")).get(), subjects.get());
    EXPECT_EQ(*subjects, QStringList { QStringLiteral("Historia") });
}

TEST_F(AGetTest, WithoutAReaderLoadKeepsTheFlags)
{
    TAGet::setReader({});
    TAGet cache;
    cache.Load();
    EXPECT_TRUE(cache.TEST_isStale(QStringLiteral("AuLi")));
}

TEST(AGetKeys, EveryTableAndKindFindsItsList)
{
    struct Case {
        const char16_t* alias;
        char16_t kind;
        const char16_t* key;
    };
    const Case cases[] = {
        { u"MA", u'L', u"MaLi" },
        { u"MA", u'I', u"MaIn" },
        { u"ma", u'v', u"MaVi" },
        { u"AU", u'E', u"AuLi" },
        { u"AU", u'I', u"AuMI" },
        { u"AU", u'C', u"AuMC" },
        { u"AU", u'D', u"AuMD" },
        { u"AU", u'T', u"AuVT" },
        { u"AU", u'R', u"AuVR" },
        { u"AU", u'F', u"AuVF" },
        { u"UB", u'S', u"UbSo" },
        { u"ED", u'D', u"EdMu" },
        { u"ED", u'S', u"EdSo" },
        { u"CL", u'D', u"ClMu" },
        { u"CL", u'V', u"ClVi" },
        { u"AG", u'P', u"AgPr" },
        { u"AG", u'O', u"AgCo" },
        { u"AG", u'C', u"AgTo" },
        { u"ID", 0, u"Id" },
        { u"CA", u'X', u"Ca" },
        { u"SM", 0, u"Sm" },
        // Kinds that no list holds.
        { u"MA", u'X', u"" },
        { u"CL", u'S', u"" },
        { u"AG", u'Z', u"" },
        { u"LI", u'L', u"" },
    };
    for (const Case& c : cases) {
        const QString got = TAGet::keyFor(QString::fromUtf16(c.alias), c.kind ? QChar(c.kind) : QChar());
        EXPECT_EQ(got, QString::fromUtf16(c.key)) << QString::fromUtf16(c.alias).toStdString() << " " << char(c.kind);
        if (!got.isEmpty()) {
            EXPECT_NE(TAGet().list(got), nullptr);
        }
    }
}

} // namespace
