// Orders over the fixture's tags: go top and bottom, skip, seek, scopes,
// filters, key position and count, go to a position, and moves from a record
// that is not in the tag, all checked against a plain list of the tag's
// entries in the order the other engine listed them.
#include "platform/dbf/order.h"

#include "platform/dbf/codepage.h"
#include "platform/dbf/numtext.h"

#include "cdx_test_support.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

namespace {

using dbf::KeyValue;
using dbf::Order;
using Key = std::vector<std::uint8_t>;

struct Entry {
    Key key;
    std::uint32_t recno;
};

class MixedOrders : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto dir = testsupport::fixturesDir() / "xbase";
        table_ = cdxtest::readRawTable(dir / "mixed.dbf");
        orders_ = cdxtest::readOrders(dir / "mixed.orders.txt");
        record_ = std::make_unique<cdxtest::RawRecord>(table_);
        auto index = dbf::CdxIndex::open((dir / "mixed.cdx").string(), *record_, false);
        ASSERT_TRUE(index.ok()) << index.status().message();
        index_ = std::move(index.value());
    }

    dbf::CdxTag& tag(const std::string& name) { return index_->tag(static_cast<std::size_t>(index_->findTag(name))); }

    Key keyOf(dbf::CdxTag& t, std::uint32_t recno)
    {
        record_->go(recno);
        Key k(t.keyLength());
        t.evaluate(*record_, k.data());
        return k;
    }

    // The tag's entries in its own order, as the other engine listed them.
    std::vector<Entry> model(dbf::CdxTag& t)
    {
        std::vector<Entry> out;
        for (std::uint32_t r : orders_.at(t.name()).recnos)
            out.push_back({ keyOf(t, r), r });
        return out;
    }

    cdxtest::RawTable table_;
    std::map<std::string, cdxtest::ListedOrder> orders_;
    std::unique_ptr<cdxtest::RawRecord> record_;
    std::unique_ptr<dbf::CdxIndex> index_;
};

std::vector<std::uint32_t> walkForward(Order& o)
{
    std::vector<std::uint32_t> out;
    EXPECT_TRUE(o.goTop().ok());
    while (!o.eof()) {
        out.push_back(o.recno());
        EXPECT_TRUE(o.skip(1).ok());
    }
    return out;
}

std::vector<std::uint32_t> walkBackward(Order& o)
{
    std::vector<std::uint32_t> out;
    EXPECT_TRUE(o.goBottom().ok());
    while (!o.eof() && !o.bof()) {
        out.push_back(o.recno());
        EXPECT_TRUE(o.skip(-1).ok());
    }
    std::reverse(out.begin(), out.end());
    return out;
}

TEST_F(MixedOrders, ScopesFiltersPositionsAndSeeksFollowTheListedOrder)
{
    std::mt19937 rng(20240611);
    for (std::size_t t = 0; t < index_->tagCount(); ++t) {
        dbf::CdxTag& tg = index_->tag(t);
        SCOPED_TRACE(tg.name());
        const std::vector<Entry> all = model(tg);
        const bool text = tg.keyType() == dbf::ValueType::character;
        for (int round = 0; round < 12; ++round) {
            Order o(tg);
            // Scope ends from the keys of two random entries, cut at random
            // lengths for text keys; some rounds without scopes, some with
            // ends the wrong way round (an empty order).
            std::optional<Key> top, bottom;
            const auto pick = [&]() {
                const Key& k = all[rng() % all.size()].key;
                const std::size_t len = text ? 1 + rng() % k.size() : k.size();
                return Key(k.begin(), k.begin() + static_cast<std::ptrdiff_t>(len));
            };
            if (round % 4 != 0) {
                top = pick();
                bottom = pick();
                const bool forward = tg.descending() ? *top >= *bottom : *top <= *bottom;
                if (!forward && round % 3 != 0)
                    std::swap(top, bottom);
            }
            // Scope values are given as the text or number they stand for.
            const auto valueOf = [&](const Key& k) {
                if (!text)
                    return KeyValue::ofNumber(dbf::cdx::decodeNumber(k.data()));
                std::string raw(k.size(), ' ');
                dbf::fromCollationWeights(k.data(), k.size(), reinterpret_cast<std::uint8_t*>(raw.data()));
                return KeyValue::ofText(raw);
            };
            if (top) {
                ASSERT_TRUE(o.setTopScope(valueOf(*top)).ok());
            }
            if (bottom) {
                ASSERT_TRUE(o.setBottomScope(valueOf(*bottom)).ok());
            }
            const bool filtered = round % 5 == 2;
            if (filtered)
                o.setFilter([](std::uint32_t r) { return r % 3 != 0; });
            const auto prefixCmp = [](const Key& k, const Key& b) { return std::memcmp(k.data(), b.data(), b.size()); };
            std::vector<std::uint32_t> expected;
            std::vector<const Entry*> visible;
            for (const Entry& e : all) {
                bool in = true;
                if (top)
                    in = in && (tg.descending() ? prefixCmp(e.key, *top) <= 0 : prefixCmp(e.key, *top) >= 0);
                if (bottom)
                    in = in && (tg.descending() ? prefixCmp(e.key, *bottom) >= 0 : prefixCmp(e.key, *bottom) <= 0);
                if (in && (!filtered || e.recno % 3 != 0)) {
                    expected.push_back(e.recno);
                    visible.push_back(&e);
                }
            }
            ASSERT_EQ(walkForward(o), expected) << "round " << round;
            ASSERT_EQ(walkBackward(o), expected) << "round " << round;
            auto count = o.count();
            ASSERT_TRUE(count.ok());
            ASSERT_EQ(count.value(), expected.size());
            // Positions, both ways, at a few places.
            for (int probe = 0; probe < 6 && !expected.empty(); ++probe) {
                const std::size_t i = rng() % expected.size();
                ASSERT_TRUE(o.goToPosition(i + 1).ok());
                ASSERT_FALSE(o.eof());
                ASSERT_EQ(o.recno(), expected[i]);
                auto pos = o.position();
                ASSERT_TRUE(pos.ok());
                ASSERT_EQ(pos.value(), i + 1);
                // Skipping keeps the position in step.
                const std::int64_t jump = static_cast<std::int64_t>(rng() % 7) - 3;
                ASSERT_TRUE(o.skip(jump).ok());
                const std::int64_t j = static_cast<std::int64_t>(i) + jump;
                if (j >= static_cast<std::int64_t>(expected.size())) {
                    ASSERT_TRUE(o.eof());
                } else if (j < 0) {
                    ASSERT_TRUE(o.bof());
                    ASSERT_EQ(o.recno(), expected.front());
                } else {
                    ASSERT_EQ(o.recno(), expected[static_cast<std::size_t>(j)]);
                    ASSERT_EQ(o.position().value(), static_cast<std::uint64_t>(j) + 1);
                }
            }
            ASSERT_TRUE(o.goToPosition(expected.size() + 1).ok());
            ASSERT_TRUE(o.eof());
            ASSERT_EQ(o.position().value(), 0u);
            // Seeks of beginnings of keys: the first visible entry with that
            // beginning in the order, or EOF.
            for (int probe = 0; probe < 6; ++probe) {
                const Key wanted = pick();
                bool found = false;
                ASSERT_TRUE(o.seek(valueOf(wanted), found).ok());
                const auto hit = std::find_if(
                    visible.begin(), visible.end(), [&](const Entry* e) { return prefixCmp(e->key, wanted) == 0; });
                ASSERT_EQ(found, hit != visible.end());
                if (found) {
                    ASSERT_EQ(o.recno(), (*hit)->recno);
                } else {
                    ASSERT_TRUE(o.eof());
                }
            }
        }
    }
}

TEST_F(MixedOrders, MovesFromARecordOutsideTheTagLandBesideWhereItsKeyWouldBe)
{
    // LIBROS holds only kind L; a record of another kind stands between the
    // entries around its key.
    dbf::CdxTag& libros = tag("libros");
    const std::vector<Entry> all = model(libros);
    int checked = 0;
    for (std::uint32_t r = 1; r <= table_.records.size() && checked < 40; r += 37) {
        if (table_.value(r, "MXTIPO") == "L" && !table_.deleted(r))
            continue;
        ++checked;
        const Key k = keyOf(libros, r);
        // Where (k, r) would stand among the entries.
        const auto after = std::find_if(
            all.begin(), all.end(), [&](const Entry& e) { return e.key > k || (e.key == k && e.recno > r); });
        Order o(libros);
        ASSERT_TRUE(o.locate(r, false, k.data()).ok());
        EXPECT_EQ(o.position().value(), 0u);
        ASSERT_TRUE(o.skip(1).ok());
        if (after == all.end()) {
            EXPECT_TRUE(o.eof());
        } else {
            EXPECT_EQ(o.recno(), after->recno);
        }
        ASSERT_TRUE(o.locate(r, false, k.data()).ok());
        ASSERT_TRUE(o.skip(-1).ok());
        if (after == all.begin()) {
            EXPECT_TRUE(o.bof());
        } else {
            EXPECT_EQ(o.recno(), std::prev(after)->recno);
        }
    }
    EXPECT_GT(checked, 10);
    // A member record is found on its own entry.
    Order o(libros);
    const Entry& e = all[all.size() / 2];
    ASSERT_TRUE(o.locate(e.recno, true, e.key.data()).ok());
    EXPECT_EQ(o.recno(), e.recno);
    EXPECT_EQ(o.position().value(), all.size() / 2 + 1);
}

// The name of a record's NOMBRE field, trimmed and upper-cased.
std::string upperName(const cdxtest::RawTable& t, std::uint32_t r)
{
    std::string s = dbf::upper(t.value(r, "MXNOMBRE"));
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

TEST_F(MixedOrders, SeeksFindPrefixesSpanishLettersDescendingAndNumbers)
{
    Order nombre(tag("NOMBRE"));
    bool found = false;
    struct Case {
        const char* sought;
        const char* firstName; // the upper-cased name found first
    };
    const Case cases[] = {
        { "ANA", "ANA AZNAR" }, { "ANA M", "ANA MAR\315A ALVAREZ" }, { "ANAB", nullptr }, // checked below: an Anabel
        { "\321AND\xDA", "\321AND\xDA ALVAREZ" },
        { "  BLANCO", "  BLANCO ALVAREZ" }, // leading blanks are part of the key
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(nombre.seek(KeyValue::ofText(c.sought), found).ok());
        ASSERT_TRUE(found) << c.sought;
        const std::string name = upperName(table_, nombre.recno());
        if (c.firstName) {
            EXPECT_EQ(name, c.firstName);
        } else {
            EXPECT_EQ(name.rfind("ANABEL", 0), 0u) << name;
        }
        // The entry before it does not begin with the value.
        ASSERT_TRUE(nombre.skip(-1).ok());
        if (!nombre.bof()) {
            EXPECT_NE(upperName(table_, nombre.recno()).rfind(c.sought, 0), 0u);
        }
    }
    // Every Ñ after every N and before every O.
    ASSERT_TRUE(nombre.seek(KeyValue::ofText("\xD1"), found).ok());
    ASSERT_TRUE(found);
    ASSERT_TRUE(nombre.skip(-1).ok());
    EXPECT_EQ(upperName(table_, nombre.recno())[0], 'N');
    // Not found: EOF; a value longer than the key is cut to it.
    ASSERT_TRUE(nombre.seek(KeyValue::ofText("ZZZZ"), found).ok());
    EXPECT_FALSE(found);
    EXPECT_TRUE(nombre.eof());
    ASSERT_TRUE(nombre.goTop().ok());
    const std::string fullKey = dbf::upper(table_.value(nombre.recno(), "MXNOMBRE"));
    ASSERT_TRUE(nombre.seek(KeyValue::ofText(fullKey + "EXTRA TEXT"), found).ok());
    EXPECT_TRUE(found);

    // Descending: rating 2 seeks the greatest key that begins " 2".
    Order valor(tag("VALORDESC"));
    ASSERT_TRUE(valor.seek(KeyValue::ofText(" 2"), found).ok());
    ASSERT_TRUE(found);
    const std::uint32_t first2 = valor.recno();
    const auto& listed = orders_.at("VALORDESC").recnos;
    const auto firstInList = std::find_if(
        listed.begin(), listed.end(), [&](std::uint32_t r) { return table_.value(r, "MXVALOR") == " 2"; });
    EXPECT_EQ(first2, *firstInList);
    ASSERT_TRUE(valor.goTop().ok());
    EXPECT_EQ(table_.value(valor.recno(), "MXVALOR"), " 5"); // the highest rating first

    // Numeric keys: a number in the tag is found, one that is not gives EOF.
    Order precio(tag("PRECIO"));
    const std::uint32_t some = orders_.at("PRECIO").recnos[100];
    const double value = dbf::val(table_.value(some, "MXPRECIO"));
    ASSERT_TRUE(precio.seek(KeyValue::ofNumber(value), found).ok());
    ASSERT_TRUE(found);
    EXPECT_EQ(dbf::val(table_.value(precio.recno(), "MXPRECIO")), value);
    ASSERT_TRUE(precio.seek(KeyValue::ofNumber(value + 0.001), found).ok());
    EXPECT_FALSE(found);
    EXPECT_TRUE(precio.eof());
    EXPECT_EQ(precio.seek(KeyValue::ofText("12"), found).code(), dbf::Status::Code::invalidArgument);
}

TEST_F(MixedOrders, AnEmptyScopeHasNoPositionAndNoCount)
{
    Order o(tag("NOMBRE"));
    ASSERT_TRUE(o.setTopScope(KeyValue::ofText("QQQQ")).ok());
    ASSERT_TRUE(o.setBottomScope(KeyValue::ofText("QQQQ")).ok());
    ASSERT_TRUE(o.goTop().ok());
    EXPECT_TRUE(o.eof());
    EXPECT_EQ(o.count().value(), 0u);
    EXPECT_EQ(o.position().value(), 0u);
    ASSERT_TRUE(o.goBottom().ok());
    EXPECT_TRUE(o.eof());
    ASSERT_TRUE(o.skip(-1).ok());
    EXPECT_TRUE(o.eof());
}

} // namespace

// ---- Orders through the table ----

#include "platform/dbf/bulk.h"
#include "platform/dbf/table.h"

namespace {

TEST(TableOrders, NamesNumbersScopesAndTheIndexOpeningWithItsTable)
{
    testsupport::TempDir dir;
    const auto path = dir / "libros.dbf";
    ASSERT_TRUE(dbf::createTable(
        path, { { "LITITULO", dbf::FieldType::character, 20, 0 }, { "LITITORIG", dbf::FieldType::character, 20, 0 } })
                    .ok());
    {
        auto t = dbf::Table::open(path);
        ASSERT_TRUE(t.ok());
        dbf::Table& table = **t;
        const char* titles[] = { "Zeta", "alfa", "Beta", "Alfa segunda", "\xC1rbol" };
        for (const char* title : titles) {
            ASSERT_TRUE(table.appendBlank().ok());
            ASSERT_TRUE(table.putText("LITITULO", title).ok());
            ASSERT_TRUE(table.putText("LITITORIG", std::string("x") + title).ok());
        }
        ASSERT_TRUE(table.commit().ok());
        // A longer name is cut to ten characters: TITULORIGI.
        ASSERT_TRUE(table.createTag({ "TITULORIGINAL", "upper(LiTitOrig)", "! deleted()", false }).ok());
        ASSERT_TRUE(table.createTag({ "TITULO", "upper(LiTitulo)", "! deleted()", false }).ok());
        EXPECT_FALSE(table.createTag({ "MALA", "upper(LiTitulo", "", false }).ok());
        ASSERT_TRUE(table.close().ok());
    }
    auto t = dbf::Table::open(path); // the index opens with the table
    ASSERT_TRUE(t.ok()) << t.status().toString();
    dbf::Table& table = **t;
    ASSERT_EQ(table.orderCount(), 2);
    ASSERT_TRUE(table.selectOrder("titulo").ok());
    EXPECT_EQ(table.orderName(), "TITULO"); // never TITULORIGI
    EXPECT_EQ(table.orderNumber(), 2);
    ASSERT_TRUE(table.selectOrder("tituloriginales").ok());
    EXPECT_EQ(table.orderName(), "TITULORIGI");
    EXPECT_EQ(table.selectOrder("titu").code(), dbf::Status::Code::notFound);
    EXPECT_EQ(table.orderName(), "TITULORIGI"); // unchanged

    // Scopes stay with their tag while another order is current.
    ASSERT_TRUE(table.selectOrder(2).ok());
    ASSERT_TRUE(table.setScope("ALFA").ok());
    ASSERT_TRUE(table.goTop().ok());
    EXPECT_EQ(table.recno(), 2u);
    EXPECT_EQ(table.keyCount().value(), 2u); // "alfa", "Alfa segunda"
    ASSERT_TRUE(table.selectOrder(0).ok());
    ASSERT_TRUE(table.goTop().ok());
    EXPECT_EQ(table.recno(), 1u); // record order
    EXPECT_EQ(table.keyCount().value(), 5u);
    ASSERT_TRUE(table.selectOrder("TITULO").ok());
    EXPECT_EQ(table.keyCount().value(), 2u);
    table.clearScopes();
    std::vector<std::uint32_t> walked;
    ASSERT_TRUE(table.goTop().ok());
    while (!table.eof()) {
        walked.push_back(table.recno());
        ASSERT_TRUE(table.skip(1).ok());
    }
    EXPECT_EQ(walked, (std::vector<std::uint32_t> { 2, 4, 5, 3, 1 })); // Alfa, Alfa segunda, Árbol, Beta, Zeta
    auto found = table.seek("BE");
    ASSERT_TRUE(found.ok());
    EXPECT_TRUE(*found);
    EXPECT_EQ(table.recno(), 3u);
    EXPECT_EQ(table.keyPosition().value(), 4u);
    found = table.seek("BZ");
    ASSERT_TRUE(found.ok());
    EXPECT_FALSE(*found);
    EXPECT_TRUE(table.eof());
    ASSERT_TRUE(table.close().ok());

    // Opened without its index, the table has no orders.
    dbf::OpenOptions noIndex;
    noIndex.noIndex = true;
    auto plain = dbf::Table::open(path, noIndex);
    ASSERT_TRUE(plain.ok());
    EXPECT_EQ((*plain)->orderCount(), 0);
    EXPECT_EQ((*plain)->selectOrder("titulo").code(), dbf::Status::Code::notFound);
}

} // namespace
