// The loan book kept in step with the lent items: entries written, found,
// changed and removed; a return that clears exactly its own item; the
// repair of a return cut short between its two writes.
#include "data/loanbook.h"
#include "data_support.h"

#include <gtest/gtest.h>

namespace {

using namespace datatest;
using loanbook::ItemType;

const dbf::Date kMay = dbf::makeDate(2023, 5, 14);
const dbf::Date kJune = dbf::makeDate(2024, 6, 2);

struct Item {
    std::string code;
    std::string title;
    std::string borrower;
    dbf::Date date;
};

class LoanBook : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = temp.path();
        makeDataFolder(dir);
        notas = open("notas");
    }

    std::unique_ptr<dbf::Table> open(const char* name)
    {
        auto opened = dbf::Table::open(dir / (std::string(name) + ".dbf"));
        EXPECT_TRUE(opened.ok()) << opened.status().toString();
        return opened.ok() ? std::move(*opened) : nullptr;
    }

    // Appends items to the catalogue table of `type` (opened and kept).
    dbf::Table& items(ItemType type, const std::vector<Item>& list = {})
    {
        auto& slot = catalogues[static_cast<int>(type)];
        if (!slot) {
            const char* files[] = { "", "libros", "musica", "videos", "software" };
            slot = open(files[static_cast<int>(type)]);
        }
        const loanbook::ItemFields& f = loanbook::itemFields(type);
        for (const Item& it : list) {
            EXPECT_TRUE(slot->appendBlank().ok());
            EXPECT_TRUE(slot->putText(f.code, it.code).ok());
            EXPECT_TRUE(slot->putText(f.title, it.title).ok());
            EXPECT_TRUE(slot->putText(f.borrower, it.borrower).ok());
            EXPECT_TRUE(slot->putDate(f.date, it.date).ok());
            EXPECT_TRUE(slot->commit().ok());
        }
        return *slot;
    }

    void lend(ItemType type, const std::string& code, const std::string& title, const std::string& borrower,
        dbf::Date date = kMay)
    {
        const dbf::Status s = loanbook::lend(*notas, { type, code, title, borrower, date });
        ASSERT_TRUE(s.ok()) << s.toString();
    }

    // The live entries as "type|code|title|borrower|date", in record order.
    std::vector<std::string> entries()
    {
        std::vector<std::string> out;
        for (std::uint32_t r = 1; r <= notas->lastRec(); ++r) {
            EXPECT_TRUE(notas->goTo(r).ok());
            if (notas->deleted())
                continue;
            out.push_back(std::to_string(static_cast<int>(notas->number("NOTIPO"))) + "|"
                + std::string(dbf::trimRight(notas->text("NOCODIGO"))) + "|"
                + std::string(dbf::trimRight(notas->text("NOTITULO"))) + "|"
                + std::string(dbf::trimRight(notas->text("NOAQUIEN"))) + "|" + dbf::dtos(notas->date("NOFECHA")));
        }
        return out;
    }

    // The loan of each item of a catalogue as "borrower|date", record order.
    std::vector<std::string> loans(ItemType type)
    {
        dbf::Table& t = items(type);
        const loanbook::ItemFields& f = loanbook::itemFields(type);
        std::vector<std::string> out;
        for (std::uint32_t r = 1; r <= t.lastRec(); ++r) {
            EXPECT_TRUE(t.goTo(r).ok());
            out.push_back(std::string(dbf::trimRight(t.text(f.borrower))) + "|"
                + std::string(dbf::trimRight(dbf::dtos(t.date(f.date)))));
        }
        return out;
    }

    // Makes entry `recno` current in the loan book.
    void onEntry(std::uint32_t recno) { ASSERT_TRUE(notas->goTo(recno).ok()); }

    testsupport::TempDir temp;
    fs::path dir;
    std::unique_ptr<dbf::Table> notas;
    std::unique_ptr<dbf::Table> catalogues[5];
};

TEST_F(LoanBook, LendRelendAndEndLoanKeepTheEntryOfTheItem)
{
    lend(ItemType::Book, "0000000007", "El Quijote", "Ana");
    lend(ItemType::Disc, "0000000007", "El Quijote", "Luis");
    EXPECT_EQ(entries(),
        (std::vector<std::string> { "1|0000000007|El Quijote|Ana|20230514", "2|0000000007|El Quijote|Luis|20230514" }));

    // Only the book's entry takes the new loan; the disc of the same code is another item.
    ASSERT_TRUE(loanbook::relend(*notas, { ItemType::Book, "0000000007", "El Quijote", "Berta", kJune }).ok());
    EXPECT_EQ(entries(),
        (std::vector<std::string> {
            "1|0000000007|El Quijote|Berta|20240602", "2|0000000007|El Quijote|Luis|20230514" }));

    // No entry: nothing happens, silently.
    ASSERT_TRUE(loanbook::relend(*notas, { ItemType::Video, "0000000007", "El Quijote", "X", kJune }).ok());
    ASSERT_TRUE(loanbook::endLoan(*notas, ItemType::Software, "0000000007", "El Quijote").ok());
    EXPECT_EQ(entries().size(), 2u);

    ASSERT_TRUE(loanbook::endLoan(*notas, ItemType::Book, "7", "El Quijote").ok()); // "7" is not "0000000007"
    EXPECT_EQ(entries().size(), 2u);
    ASSERT_TRUE(loanbook::endLoan(*notas, ItemType::Book, "0000000007", "El Quijote").ok());
    EXPECT_EQ(entries(), (std::vector<std::string> { "2|0000000007|El Quijote|Luis|20230514" }));
}

TEST_F(LoanBook, EntriesAreFoundByTypeAndCodeAndByTitleWhereCodesAreEmptyOrShared)
{
    lend(ItemType::Book, "", "Sin código", "Ana"); // 1
    lend(ItemType::Book, "", "Otro sin código", "Berta"); // 2
    lend(ItemType::Book, "C1", "Primero", "Carlos"); // 3
    lend(ItemType::Book, "C1", "Segundo", "Dora"); // 4: a code two items share
    lend(ItemType::Book, "abc", "Minúsculas", "Eva"); // 5
    lend(ItemType::Video, "", "Sin código", "Fede"); // 6

    struct Case {
        ItemType type;
        const char* code;
        const char* title;
        std::uint32_t entry;
    };
    const Case cases[] = {
        { ItemType::Book, "", "Sin código", 1 },
        { ItemType::Book, "", "sin código   ", 1 }, // case and trailing blanks do not count
        { ItemType::Book, "", "Otro sin código", 2 },
        { ItemType::Book, "", "Sin", 0 }, // a title's beginning is not the title
        { ItemType::Book, "", "Desconocido", 0 },
        { ItemType::Book, "C1", "Segundo", 4 },
        { ItemType::Book, "C1", "Primero", 3 },
        { ItemType::Book, "C1", "Título cambiado", 3 }, // the code alone, the first entry with it
        { ItemType::Book, "ABC", "Otro título", 5 }, // codes compare upper-cased
        { ItemType::Book, "C2", "Primero", 0 },
        { ItemType::Video, "", "Sin código", 6 },
        { ItemType::Disc, "", "Sin código", 0 },
    };
    for (const Case& c : cases) {
        auto found = loanbook::findEntry(*notas, c.type, c.code, c.title);
        ASSERT_TRUE(found.ok()) << found.status().toString();
        EXPECT_EQ(*found, c.entry) << static_cast<int>(c.type) << " '" << c.code << "' '" << c.title << "'";
    }

    // Changing and ending a loan reach exactly the entry found.
    ASSERT_TRUE(loanbook::relend(*notas, { ItemType::Book, "C1", "Segundo", "Zoe", kJune }).ok());
    ASSERT_TRUE(loanbook::endLoan(*notas, ItemType::Book, "", "Sin código").ok());
    EXPECT_EQ(entries(),
        (std::vector<std::string> { "1||Otro sin código|Berta|20230514", "1|C1|Primero|Carlos|20230514",
            "1|C1|Segundo|Zoe|20240602", "1|abc|Minúsculas|Eva|20230514", "3||Sin código|Fede|20230514" }));
}

TEST_F(LoanBook, LookUpsLeaveTheLoanBookWhereItWas)
{
    lend(ItemType::Book, "A", "Alfa", "Ana");
    lend(ItemType::Book, "B", "Beta", "Ana");
    lend(ItemType::Book, "C", "Gamma", "Ana");
    ASSERT_TRUE(notas->selectOrder("LIBROS").ok());
    ASSERT_TRUE(notas->goTo(2).ok());

    ASSERT_TRUE(loanbook::findEntry(*notas, ItemType::Book, "C", "Gamma").ok());
    ASSERT_TRUE(loanbook::relend(*notas, { ItemType::Book, "A", "Alfa", "Luis", kJune }).ok());
    ASSERT_TRUE(loanbook::lend(*notas, { ItemType::Book, "D", "Delta", "Ana", kMay }).ok());
    ASSERT_TRUE(loanbook::endLoan(*notas, ItemType::Book, "C", "Gamma").ok());
    EXPECT_EQ(notas->orderName(), "LIBROS");
    EXPECT_EQ(notas->recno(), 2u);
}

TEST_F(LoanBook, ItemsAreFoundByCodeAndByTitleWhereCodesAreEmptyOrShared)
{
    // Texts are the tables' Windows-1252 bytes: accented capitals match too.
    items(ItemType::Book,
        {
            { "0000000001", "Uno", "Ana", kMay }, // 1
            { "0000000002", "Compartido", "", {} }, // 2: a code shared by two items
            { "0000000002", "Compartido", "Berta", kMay }, // 3: ... the lent one
            { "0000000003", "Tres", "", {} }, // 4
            { "0000000003", "Cuatro", "", {} }, // 5
            { "",
                "Sin c\xF3"
                "digo",
                "", {} }, // 6
            { "",
                "Sin c\xF3"
                "digo",
                "", kMay }, // 7: lent by date alone
            { "0000000009",
                "Sin c\xF3"
                "digo",
                "Carlos", kMay }, // 8: same title, a code
        });
    struct Case {
        const char* code;
        const char* title;
        std::uint32_t item;
    };
    const Case cases[] = {
        { "0000000001", "Uno", 1 }, { "0000000001", "Título viejo", 1 }, // one item with the code: it
        { "0000000002", "Compartido", 3 }, // same title: the lent one
        { "0000000003", "Cuatro", 5 }, { "0000000003", "Tres", 4 },
        { "",
            "Sin c\xF3"
            "digo",
            7 }, // only items without code, the lent one
        { "",
            "SIN C\xD3"
            "DIGO",
            7 },
        { "", "Sin", 0 }, { "0000000010", "Uno", 0 },
        { "", "Uno", 0 }, // an empty code never stands for an item with a code
    };
    dbf::Table& libros = items(ItemType::Book);
    for (const Case& c : cases) {
        auto found = loanbook::findItem(libros, ItemType::Book, c.code, c.title);
        ASSERT_TRUE(found.ok()) << found.status().toString();
        EXPECT_EQ(*found, c.item) << "'" << c.code << "' '" << c.title << "'";
    }

    // A deleted item is no longer there.
    ASSERT_TRUE(libros.goTo(1).ok());
    ASSERT_TRUE(libros.deleteRecord().ok());
    ASSERT_TRUE(libros.commit().ok());
    auto gone = loanbook::findItem(libros, ItemType::Book, "0000000001", "Uno");
    ASSERT_TRUE(gone.ok());
    EXPECT_EQ(*gone, 0u);
}

// A table opened without its index is searched record by record, with the
// same answers as through the tags.
TEST_F(LoanBook, LookUpsWithoutTheTagsFindWhatTheTagsFind)
{
    lend(ItemType::Book, "", "Sin código", "Ana");
    lend(ItemType::Book, "C1", "Primero", "Carlos");
    lend(ItemType::Book, "C1", "Segundo", "Dora");
    lend(ItemType::Book, "", "Sin código largo", "Eva");
    lend(ItemType::Video, "", "Sin código", "Fede");
    ASSERT_TRUE(loanbook::endLoan(*notas, ItemType::Book, "C1", "Segundo").ok()); // a deleted entry
    items(ItemType::Book,
        { { "0000000002", "Compartido", "", {} }, { "0000000002", "Compartido", "Berta", kMay },
            { "", "Sin código", "", kMay }, { "", "Sin código largo", "", {} } });

    struct Case {
        ItemType type;
        const char* code;
        const char* title;
    };
    const Case cases[] = { { ItemType::Book, "", "Sin código" }, { ItemType::Book, "", "sin código largo" },
        { ItemType::Book, "C1", "Segundo" }, { ItemType::Book, "C1", "Otro" }, { ItemType::Video, "", "Sin código" },
        { ItemType::Book, "0000000002", "Compartido" }, { ItemType::Book, "", "Sin" } };
    const auto answers = [&] {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
        for (const Case& c : cases) {
            auto entry = loanbook::findEntry(*notas, c.type, c.code, c.title);
            auto item = loanbook::findItem(items(ItemType::Book), ItemType::Book, c.code, c.title);
            EXPECT_TRUE(entry.ok() && item.ok());
            out.emplace_back(entry.ok() ? *entry : 99, item.ok() ? *item : 99);
        }
        return out;
    };
    const auto byTags = answers();
    EXPECT_EQ(byTags[0], (std::pair<std::uint32_t, std::uint32_t> { 1, 3 }));
    EXPECT_EQ(byTags[2].first, 2u); // the returned loan's entry is gone: the code alone finds "Primero"

    ASSERT_TRUE(notas->close().ok());
    ASSERT_TRUE(catalogues[static_cast<int>(ItemType::Book)]->close().ok());
    const dbf::OpenOptions bare { dbf::Access::readOnly, true };
    auto n = dbf::Table::open(dir / "notas.dbf", bare);
    auto l = dbf::Table::open(dir / "libros.dbf", bare);
    ASSERT_TRUE(n.ok() && l.ok());
    ASSERT_EQ((*n)->orderCount(), 0);
    notas = std::move(*n);
    catalogues[static_cast<int>(ItemType::Book)] = std::move(*l);
    EXPECT_EQ(answers(), byTags);
}

TEST_F(LoanBook, AReturnClearsExactlyItsItemAndDeletesItsEntry)
{
    // Software: the type whose fields differ most from the books'.
    items(ItemType::Software,
        {
            { "", "Editor", "Ana", kMay }, // 1
            { "", "Editor", "", {} }, // 2: same title, not lent
            { "S1", "Hoja", "Berta", kMay }, // 3
            { "S1", "Hoja de cálculo", "Carlos", kJune }, // 4: shares the code
            { "", "Otro", "Dora", kMay }, // 5
        });
    lend(ItemType::Software, "", "Editor", "Ana");
    lend(ItemType::Software, "S1", "Hoja de cálculo", "Carlos", kJune);
    lend(ItemType::Software, "S1", "Hoja", "Berta");
    lend(ItemType::Software, "", "Otro", "Dora");

    onEntry(2);
    auto done = loanbook::returnEntry(*notas, items(ItemType::Software));
    ASSERT_TRUE(done.ok()) << done.status().toString();
    EXPECT_EQ(*done, loanbook::ReturnOutcome::returned);
    EXPECT_EQ(loans(ItemType::Software),
        (std::vector<std::string> { "Ana|20230514", "|", "Berta|20230514", "|", "Dora|20230514" }));

    onEntry(1);
    done = loanbook::returnEntry(*notas, items(ItemType::Software));
    ASSERT_TRUE(done.ok());
    EXPECT_EQ(*done, loanbook::ReturnOutcome::returned);
    EXPECT_EQ(
        loans(ItemType::Software), (std::vector<std::string> { "|", "|", "Berta|20230514", "|", "Dora|20230514" }));
    EXPECT_EQ(entries(), (std::vector<std::string> { "4|S1|Hoja|Berta|20230514", "4||Otro|Dora|20230514" }));
    EXPECT_FALSE(fs::exists(loanbook::pendingReturnPath(*notas)));

    // Read back from the files: both writes were committed.
    notas.reset();
    catalogues[4].reset();
    EXPECT_EQ(readTable(dir / "notas.dbf").size(), 2u);
    const auto software = readTable(dir / "software.dbf");
    ASSERT_EQ(software.size(), 5u);
    EXPECT_EQ(software[3].at("SOPRESTAD"), "");
    EXPECT_EQ(software[2].at("SOPRESTAD"), "Berta");
}

TEST_F(LoanBook, AReturnFromTheItemClearsItAndDeletesItsEntryOnly)
{
    items(ItemType::Book,
        {
            { "", "Sin código", "Ana", kMay }, // 1
            { "L5", "Cinco", "Berta", kJune }, // 2
            { "L6", "Seis", "Carlos", kMay }, // 3: lent, but its entry is missing
        });
    lend(ItemType::Book, "L5", "Cinco", "Berta", kJune);
    lend(ItemType::Book, "", "Sin código", "Ana");
    dbf::Table& libros = items(ItemType::Book);
    ASSERT_TRUE(notas->goTo(1).ok());

    for (std::uint32_t item : { 2u, 1u }) {
        ASSERT_TRUE(libros.goTo(item).ok());
        auto done = loanbook::returnItem(*notas, libros, ItemType::Book);
        ASSERT_TRUE(done.ok()) << done.status().toString();
        EXPECT_TRUE(*done);
        EXPECT_EQ(libros.recno(), item);
    }
    EXPECT_EQ(loans(ItemType::Book), (std::vector<std::string> { "|", "|", "Carlos|20230514" }));
    EXPECT_TRUE(entries().empty());
    EXPECT_FALSE(fs::exists(loanbook::pendingReturnPath(*notas)));

    // No entry: refused, nothing changed.
    ASSERT_TRUE(libros.goTo(3).ok());
    auto refused = loanbook::returnItem(*notas, libros, ItemType::Book);
    ASSERT_TRUE(refused.ok());
    EXPECT_FALSE(*refused);
    EXPECT_EQ(loans(ItemType::Book), (std::vector<std::string> { "|", "|", "Carlos|20230514" }));
}

TEST_F(LoanBook, AnEntryWhoseItemIsGoneStaysAndNoItemIsTouched)
{
    items(ItemType::Video, { { "V1", "Otra película", "Ana", kMay }, { "", "Sin código", "Luis", kMay } });
    lend(ItemType::Video, "V2", "Película borrada", "Ana"); // its item no longer exists
    lend(ItemType::Video, "", "Otra", "Luis"); // no item without code has this title
    const auto before = entries();

    for (std::uint32_t entry : { 1u, 2u }) {
        onEntry(entry);
        auto done = loanbook::returnEntry(*notas, items(ItemType::Video));
        ASSERT_TRUE(done.ok()) << done.status().toString();
        EXPECT_EQ(*done, loanbook::ReturnOutcome::itemMissing);
        EXPECT_EQ(notas->recno(), entry);
        EXPECT_FALSE(fs::exists(loanbook::pendingReturnPath(*notas)));
    }
    EXPECT_EQ(entries(), before);
    EXPECT_EQ(loans(ItemType::Video), (std::vector<std::string> { "Ana|20230514", "Luis|20230514" }));

    // No live entry current: nothing to return.
    onEntry(2);
    ASSERT_TRUE(notas->deleteRecord().ok());
    auto none = loanbook::returnEntry(*notas, items(ItemType::Video));
    ASSERT_TRUE(none.ok());
    EXPECT_EQ(*none, loanbook::ReturnOutcome::notAnEntry);
}

TEST_F(LoanBook, AReturnCutShortIsFinishedAtTheNextStart)
{
    // The state a crash leaves between the two writes of a return: the item's
    // loan cleared and committed, its entry still there, the marker naming it.
    items(ItemType::Disc,
        { { "D1", "Devuelto", "", {} }, { "D2", "Aún prestado", "Luis", kMay }, { "D3", "Otro", "Eva", kMay } });
    lend(ItemType::Disc, "D1", "Devuelto", "Ana");
    lend(ItemType::Disc, "D2", "Aún prestado", "Luis");
    lend(ItemType::Disc, "D3", "Otro", "Eva");
    auto tables = [&](ItemType type) -> dbf::Table* { return &items(type); };
    const fs::path marker = loanbook::pendingReturnPath(*notas);

    struct Case {
        const char* marker;
        bool removed;
        std::vector<std::string> left;
    };
    const Case cases[] = {
        // Its item is still lent: the return never reached it, both stay.
        { "2 2\n", false,
            { "2|D1|Devuelto|Ana|20230514", "2|D2|Aún prestado|Luis|20230514", "2|D3|Otro|Eva|20230514" } },
        // A marker of another type does not match the entry.
        { "1 1\n", false,
            { "2|D1|Devuelto|Ana|20230514", "2|D2|Aún prestado|Luis|20230514", "2|D3|Otro|Eva|20230514" } },
        { "garbage", false,
            { "2|D1|Devuelto|Ana|20230514", "2|D2|Aún prestado|Luis|20230514", "2|D3|Otro|Eva|20230514" } },
        // Its item is no longer lent: the entry goes.
        { "1 2\n", true, { "2|D2|Aún prestado|Luis|20230514", "2|D3|Otro|Eva|20230514" } },
        // Finished already: the entry is deleted, nothing more happens.
        { "1 2\n", false, { "2|D2|Aún prestado|Luis|20230514", "2|D3|Otro|Eva|20230514" } },
    };
    for (const Case& c : cases) {
        {
            std::ofstream out(marker, std::ios::binary);
            out << c.marker;
        }
        auto finished = loanbook::finishPendingReturn(*notas, tables);
        ASSERT_TRUE(finished.ok()) << finished.status().toString();
        EXPECT_EQ(*finished, c.removed) << c.marker;
        EXPECT_EQ(entries(), c.left) << c.marker;
        EXPECT_FALSE(fs::exists(marker));
    }
    EXPECT_EQ(loans(ItemType::Disc), (std::vector<std::string> { "|", "Luis|20230514", "Eva|20230514" }));

    // Without a marker nothing is looked at.
    auto idle = loanbook::finishPendingReturn(*notas, tables);
    ASSERT_TRUE(idle.ok());
    EXPECT_FALSE(*idle);
}

// A new loan cut short between its two writes: the item lent and committed,
// its entry never made, the lending marker naming the item.
TEST_F(LoanBook, ALoanCutShortGetsItsEntryAtTheNextStart)
{
    items(ItemType::Book,
        { { "L1", "Prestado", "Ana", kMay }, { "L2", "Sin prestar", "", {} }, { "L3", "Con su nota", "Eva", kMay } });
    lend(ItemType::Book, "L3", "Con su nota", "Eva");
    auto tables = [&](ItemType type) -> dbf::Table* { return &items(type); };
    const fs::path marker = loanbook::pendingLendPath(*notas);

    struct Case {
        const char* what;
        const char* marker;
        bool made;
        std::vector<std::string> left;
    };
    const Case cases[] = {
        // The item's write never happened: nothing to make.
        { "item not lent", "1\nL2\nSin prestar\n", false, { "1|L3|Con su nota|Eva|20230514" } },
        // The entry was made, only the marker was left: nothing more.
        { "entry there", "1\nL3\nCon su nota\n", false, { "1|L3|Con su nota|Eva|20230514" } },
        { "no such item", "1\nL9\nNinguno\n", false, { "1|L3|Con su nota|Eva|20230514" } },
        { "another type", "2\nL1\nPrestado\n", false, { "1|L3|Con su nota|Eva|20230514" } },
        { "cut short", "1\nL1\n", false, { "1|L3|Con su nota|Eva|20230514" } },
        // Lent without its entry: the entry is made from the item.
        { "lent, no entry", "1\nL1\nPrestado\n", true,
            { "1|L3|Con su nota|Eva|20230514", "1|L1|Prestado|Ana|20230514" } },
        // Finished already: one entry, not two.
        { "again", "1\nL1\nPrestado\n", false, { "1|L3|Con su nota|Eva|20230514", "1|L1|Prestado|Ana|20230514" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            std::ofstream out(marker, std::ios::binary);
            out << c.marker;
        }
        std::string title;
        auto finished = loanbook::finishPendingLend(*notas, tables, &title);
        ASSERT_TRUE(finished.ok()) << finished.status().toString();
        EXPECT_EQ(*finished, c.made);
        EXPECT_EQ(title, c.made ? "Prestado" : "");
        EXPECT_EQ(entries(), c.left);
        EXPECT_FALSE(fs::exists(marker));
    }

    // Without a marker nothing is looked at; beginLend and endLend make and
    // remove it.
    auto idle = loanbook::finishPendingLend(*notas, tables);
    ASSERT_TRUE(idle.ok());
    EXPECT_FALSE(*idle);
    ASSERT_TRUE(loanbook::beginLend(*notas, { ItemType::Book, "L2", "Sin prestar", "Ana", kMay }).ok());
    EXPECT_TRUE(fs::exists(marker));
    ASSERT_TRUE(loanbook::endLend(*notas).ok());
    EXPECT_FALSE(fs::exists(marker));
}

} // namespace
