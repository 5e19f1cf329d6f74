// The name check across lists, kinds and modes, as a table of cases over one
// small folder; the boxes it shows are scripted and read back.
#include "reference/namecheck.h"
#include "reference_support.h"

#include "platform/kit/responder.h"

#include <gtest/gtest.h>
#include <utility>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using reference::RefList;

namespace {

// The cases expect this 55-character place cut to 40 characters to be found in aux mode at width
// 40, to go unfound at width 60, and to count as a new name in add mode at the list's own width.
const QString kLongPlace = u"Armario del despacho de la planta alta, estante tercero"_s; // 55 characters
// As with kLongPlace, the 40-character cut of this 45-character owner is expected to be found in
// aux mode at width 40 and to count as new in add mode.
const QString kLongOwner = u"Fundación para la Conservación del Patrimonio"_s; // 45 characters

// A new address-book entry of one role, with the flags its description gives.
std::uint32_t addToAgenda(char16_t role, const QString& name)
{
    // The role letter picks the address-book list, and that list's roleFlags are written onto the
    // new record below.
    const reference::RefList* r = reference::findRefList(u"AG"_s, QChar(role));
    EXPECT_NE(r, nullptr);
    // The record is created with only its name, then its role flags are set on the same table
    // before one commit.
    const std::uint32_t recno = reftest::add("AG", { { "PENOMBRE", name } });
    dbf::Table& t = reftest::table("AG");
    // Each RoleFlag names a logical field and the value it must hold.
    // EntriesBelongToTheirOwnListOnly shows that these flags decide which of the agenda lists hold
    // the record.
    for (const reference::RoleFlag& flag : r->roleFlags)
        EXPECT_TRUE(t.putLogical(flag.field.toStdString(), flag.value).ok());
    EXPECT_TRUE(t.commit().ok());
    return recno;
}

// Fills the data folder with a few entries per table in SetUp and keeps the record numbers that
// the tests look up or stand on.
class NameCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Two writers where one name is a prefix of the other, so the cases can tell an exact
        // match from a prefix match.
        ana = reftest::add("AU", { { "AUCATEGOR", u"E"_s }, { "AUNOMBRE", u"Ana"_s } });
        anaMaria = reftest::add("AU", { { "AUCATEGOR", u"E"_s }, { "AUNOMBRE", u"Ana María"_s } });
        // A composer in the same AU table, kind C, so a name can be checked against one kind only.
        reftest::add("AU", { { "AUCATEGOR", u"C"_s }, { "AUNOMBRE", u"Pedro Soler"_s } });
        reftest::add("ED", { { "EDTIPO", u"L"_s }, { "EDNOMBRE", u"Editorial Ñandú"_s } });
        reftest::add("UB", { { "UBTIPO", u"S"_s }, { "UBUBICACI", kLongPlace } });
        reftest::add("MA", { { "MATIPO", u"M"_s }, { "MAMATERIA", u"Jazz"_s } });
        // ID and SM entries get no kind field, and their lists are looked up with kind 0.
        reftest::add("ID", { { "IDIOMA", u"Español"_s } });
        reftest::add("SM", { { "SMSOPORTE", u"Vinilo"_s } });
        reftest::add("CA", { { "TIPO", u"O"_s }, { "CATEGORIA", u"Senderismo"_s } });
        // Owner, contact and purchase centre use the role letters P, C and O. Their record numbers
        // feed the membership cases.
        owner = addToAgenda(u'P', u"Luis Alonso"_s);
        contact = addToAgenda(u'C', u"Marta Ruiz"_s);
        centre = addToAgenda(u'O', u"Librería Central"_s);
        longOwner = addToAgenda(u'P', kLongOwner);
    }
    // The add-now form is set globally by a test, so clearing it keeps one test's form from
    // reaching the next.
    void TearDown() override { reference::setAddNowForm({}); }

    reftest::DataFolder folder;
    std::uint32_t ana = 0, anaMaria = 0;
    std::uint32_t owner = 0, contact = 0, centre = 0, longOwner = 0;
};

// A kind of 0 becomes a null QChar, the kind of the lists with no kind letter (ID, SM).
const RefList& list(const char16_t* alias, char16_t kind)
{
    const RefList* r = reference::findRefList(QString::fromUtf16(alias), kind ? QChar(kind) : QChar());
    EXPECT_NE(r, nullptr);
    return *r;
}

TEST_F(NameCheckTest, Matrix)
{
    // Marks the AU record the cursor stands on before the check. In edit mode the cases show that
    // the current record's own name is not a clash, while another record's name is. None puts the
    // cursor on record 1.
    enum Current { None, OnAna, OnAnaMaria };
    struct Case {
        const char* what;
        const char16_t* alias;
        char16_t kind;
        const char16_t* mode;
        QString name;
        Current current;
        // Zero in every mode but aux.
        int width; // citing width in mode aux
        bool expected;
        QString message; // the one box expected, empty for none
    };
    const RefList& writers = list(u"AU", u'E');
    const RefList& composers = list(u"AU", u'C');
    const RefList& places = list(u"UB", u'S');
    // Add, dup and edit expect this box for a blank or null name. Aux lets an empty name pass with
    // no box.
    const QString stop = u"Es obligatorio rellenar este campo."_s;
    const QString cutPlace = kLongPlace.left(40);
    // Taken together, the cases show that matching ignores case and trailing blanks but not
    // prefixes. A name is matched only within its own kind. Aux accepts a known name silently and
    // asks the add-now question for an unknown one.
    const Case cases[] = {
        { "add new", u"AU", u'E', u"add", u"Luis Cernuda"_s, None, 0, true, {} },
        { "add existing", u"AU", u'E', u"add", u"Ana"_s, None, 0, false, writers.alreadyPresent },
        { "add existing other case", u"AU", u'E', u"ADD", u"aNA  "_s, None, 0, false, writers.alreadyPresent },
        { "add a prefix of a name", u"AU", u'E', u"add", u"An"_s, None, 0, true, {} },
        { "add a longer name", u"AU", u'E', u"add", u"Ana María López"_s, None, 0, true, {} },
        { "add accented other case", u"ED", u'L', u"add", u"EDITORIAL ÑANDÚ"_s, None, 0, false,
            list(u"ED", u'L').alreadyPresent },
        { "add empty", u"AU", u'E', u"add", u"   "_s, None, 0, false, stop },
        { "dup existing", u"AU", u'E', u"dup", u"ana maría"_s, None, 0, false, writers.alreadyPresent },
        { "dup new", u"AU", u'E', u"dup", u"Ana María 2"_s, None, 0, true, {} },
        { "dup empty", u"AU", u'E', u"dup", QString(), None, 0, false, stop },
        { "edit keeps its own name", u"AU", u'E', u"edt", u"ANA"_s, OnAna, 0, true, {} },
        { "edit to another entry's name", u"AU", u'E', u"edt", u"Ana"_s, OnAnaMaria, 0, false, writers.alreadyPresent },
        { "edit to a new name", u"AU", u'E', u"edt", u"Ana Belén"_s, OnAna, 0, true, {} },
        { "edit empty", u"AU", u'E', u"edt", QString(), OnAna, 0, false, stop },
        { "same name in another kind", u"AU", u'C', u"add", u"Ana"_s, None, 0, true, {} },
        { "other kind's name in aux", u"AU", u'C', u"aux", u"Ana"_s, None, 60, false, composers.addNowQuestion() },
        { "aux existing other case", u"AU", u'E', u"aux", u"ana maría"_s, None, 60, true, {} },
        { "aux a prefix is not a name", u"AU", u'E', u"aux", u"Ana Mar"_s, None, 60, false, writers.addNowQuestion() },
        { "aux empty stays empty", u"AU", u'E', u"aux", QString(), None, 60, true, {} },
        { "genre in aux", u"MA", u'M', u"aux", u"JAZZ"_s, None, 40, true, {} },
        { "long name cut at a narrower field", u"UB", u'S', u"aux", cutPlace, None, 40, true, {} },
        { "cut name at the list's own width", u"UB", u'S', u"add", cutPlace, None, 0, true, {} },
        { "cut name at a wide field", u"UB", u'S', u"aux", cutPlace, None, 60, false, places.addNowQuestion() },
        { "language in another case", u"ID", 0, u"add", u"ESPAÑOL"_s, None, 0, false, u"Idioma ya registrado."_s },
        { "new language in aux", u"ID", 0, u"aux", u"Francés"_s, None, 15, false, list(u"ID", 0).addNowQuestion() },
        { "medium in aux", u"SM", 0, u"aux", u"vinilo  "_s, None, 20, true, {} },
        { "medium dup existing", u"SM", 0, u"dup", u"Vinilo"_s, None, 0, false, u"Soporte ya registrado."_s },
        { "category in another case", u"CA", u'O', u"add", u"senderismo"_s, None, 0, false,
            u"Categoría de Ocio ya registrada."_s },
        { "new category asks the feminine question", u"CA", u'O', u"aux", u"Lectura"_s, None, 30, false,
            u"Categoría de Ocio no registrada.\r\n\r\n¿Desea darla de alta ahora?"_s },
        { "owner already present", u"AG", u'P', u"add", u"LUIS alonso"_s, None, 0, false,
            u"Propietario ya registrado."_s },
        { "an owner is no contact", u"AG", u'C', u"aux", u"Luis Alonso"_s, None, 30, false,
            u"Contacto no registrado.\r\n\r\n¿Desea darlo de alta ahora?"_s },
        { "a contact's name may be an owner's too", u"AG", u'P', u"add", u"Marta Ruiz"_s, None, 0, true, {} },
        { "contact as a borrower", u"AG", u'C', u"aux", u"MARTA RUIZ"_s, None, 30, true, {} },
        { "an owner's name may be a purchase centre's", u"AG", u'O', u"add", u"Luis Alonso"_s, None, 0, true, {} },
        { "purchase centre as a supplier", u"AG", u'O', u"aux", u"librería central"_s, None, 40, true, {} },
        { "a purchase centre is no owner", u"AG", u'P', u"aux", u"Librería Central"_s, None, 40, false,
            u"Propietario no registrado.\r\n\r\n¿Desea darlo de alta ahora?"_s },
        { "long owner cut at the owner field", u"AG", u'P', u"aux", kLongOwner.left(40), None, 40, true, {} },
        { "long owner cut is new at the name's width", u"AG", u'P', u"add", kLongOwner.left(40), None, 0, true, {} },
    };
    dbf::Table& au = reftest::table("AU");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RefList& r = list(c.alias, c.kind);
        // The table comes from the list's alias, so agenda cases position the AG table, not AU.
        dbf::Table& t = reftest::table(r.alias.toLatin1().constData());
        ASSERT_TRUE(t.selectOrder(0).ok());
        ASSERT_TRUE(t.goTo(c.current == OnAna ? ana : c.current == OnAnaMaria ? anaMaria : 1).ok());
        const std::uint32_t before = t.recno();
        // The responder records every box's text. One queued "no" answers any add-now question, so
        // nothing is added.
        kit::ScriptedResponder boxes;
        boxes.pushAnswer(false); // "no" to the add-now question
        QString name = c.name;
        EXPECT_EQ(reference::CLAVE(r, name, QString::fromUtf16(c.mode), c.width), c.expected);
        if (c.message.isEmpty()) {
            // On failure, every unexpected box text is shown joined by '|'.
            EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'|').toStdString();
        } else {
            EXPECT_EQ(boxes.texts(), QStringList { c.message });
        }
        EXPECT_EQ(name, c.name);
        // The list's table keeps its place.
        EXPECT_EQ(t.recno(), before);
        EXPECT_EQ(t.orderNumber(), 0);
    }
    (void)au;
}

// Answers "yes" to the add-now question in aux mode and checks the three outcomes: the form
// accepts, the form cancels, or no form is set.
TEST_F(NameCheckTest, YesInAuxOpensTheFormAndTakesTheAcceptedName)
{
    const RefList& writers = list(u"AU", u'E');
    struct Case {
        const char* what;
        bool installForm;
        bool formAccepts;
        bool expected;
        QString nameAfter;
    };
    const Case cases[] = {
        { "accepted", true, true, true, u"Ana Mar Ortega"_s },
        { "cancelled", true, false, false, u"Ana Mar"_s },
        { "no form installed", false, false, false, u"Ana Mar"_s },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Captured by reference, so the form's call count, the list it got and the name it started
        // from can be checked after CLAVE returns.
        int calls = 0;
        const RefList* seen = nullptr;
        QString started;
        if (c.installForm) {
            // The form receives the list and the name by reference. Its return value becomes
            // CLAVE's result, and only when it accepts does it write a new name.
            reference::setAddNowForm([&](const RefList& r, QString& name) {
                ++calls;
                seen = &r;
                started = name;
                // The form moves the table; the check must put it back.
                (void)reftest::table("AU").goTo(ana);
                if (c.formAccepts)
                    name = u"Ana Mar Ortega"_s;
                return c.formAccepts;
            });
        } else {
            // With no form, a "yes" still makes CLAVE return false and leave the name as typed.
            reference::setAddNowForm({});
        }
        dbf::Table& t = reftest::table("AU");
        ASSERT_TRUE(t.goTo(anaMaria).ok());
        kit::ScriptedResponder boxes;
        boxes.pushAnswer(true);
        // "Ana Mar" is only a prefix of "Ana María", so it is unknown and the question is asked.
        QString name = u"Ana Mar"_s;
        EXPECT_EQ(reference::CLAVE(writers, name, u"aux"_s, 60), c.expected);
        EXPECT_EQ(name, c.nameAfter);
        // The question box appears exactly once in all three cases, even without a form.
        EXPECT_EQ(boxes.texts(), QStringList { u"Escritor no registrado.\r\n\r\n¿Desea darlo de alta ahora?"_s });
        EXPECT_EQ(calls, c.installForm ? 1 : 0);
        if (c.installForm) {
            // The form gets the very RefList object passed to CLAVE, compared by address.
            EXPECT_EQ(seen, &writers);
            EXPECT_EQ(started, u"Ana Mar"_s);
        }
        EXPECT_EQ(t.recno(), anaMaria);
    }
}

// matchingEntries returns the record numbers whose names equal the given one apart from case and
// trailing blanks, within the list's kind. A prefix, another kind or an empty name yields none.
TEST_F(NameCheckTest, MatchingEntriesAreExactAndOfTheKind)
{
    const RefList& writers = list(u"AU", u'E');
    EXPECT_EQ(reference::matchingEntries(writers, u"ana"_s), (std::vector<std::uint32_t> { ana }));
    EXPECT_EQ(reference::matchingEntries(writers, u"ANA MARÍA   "_s), (std::vector<std::uint32_t> { anaMaria }));
    EXPECT_TRUE(reference::matchingEntries(writers, u"An"_s).empty());
    EXPECT_TRUE(reference::matchingEntries(list(u"AU", u'C'), u"Ana"_s).empty());
    EXPECT_TRUE(reference::matchingEntries(writers, QString()).empty());
}

// Which list a record belongs to is what the list's name tag holds: the kind
// letter, the address book's role flags, or every live record of a table of
// one list.
TEST_F(NameCheckTest, EntriesBelongToTheirOwnListOnly)
{
    // An owner record that also has PECOMPRAS set true, which the cases expect to put it in both
    // the P and O lists.
    const std::uint32_t both = addToAgenda(u'P', u"Tienda y dueño"_s);
    ASSERT_TRUE(reftest::table("AG").putLogical("PECOMPRAS", true).ok());
    ASSERT_TRUE(reftest::table("AG").commit().ok());
    // A contact deleted after being added, which the cases expect to belong to no list.
    const std::uint32_t gone = addToAgenda(u'C', u"Borrado"_s);
    ASSERT_TRUE(reftest::table("AG").deleteRecord().ok());
    ASSERT_TRUE(reftest::table("AG").commit().ok());
    struct Case {
        const char* what;
        const char* alias;
        std::uint32_t recno;
        // Only the kind of each pair is compared, because the loop already keeps just the lists
        // with this alias.
        std::vector<std::pair<const char16_t*, char16_t>> lists; // every list holding it
    };
    const Case cases[] = {
        { "owner", "AG", owner, { { u"AG", u'P' } } },
        { "contact", "AG", contact, { { u"AG", u'C' } } },
        { "purchase centre", "AG", centre, { { u"AG", u'O' } } },
        { "owner and purchase centre", "AG", both, { { u"AG", u'P' }, { u"AG", u'O' } } },
        { "deleted contact", "AG", gone, {} },
        { "writer", "AU", ana, { { u"AU", u'E' } } },
        { "language", "ID", 1, { { u"ID", 0 } } },
        { "medium", "SM", 1, { { u"SM", 0 } } },
        { "category", "CA", 1, { { u"CA", u'O' } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dbf::Table& t = reftest::table(c.alias);
        ASSERT_TRUE(t.goTo(c.recno).ok());
        // Every list sharing the record's alias is checked, so a record must be absent from the
        // lists not named in its case, not only present in its own.
        for (const RefList& r : reference::refLists()) {
            if (r.alias != QLatin1StringView(c.alias))
                continue;
            bool expected = false;
            for (const auto& [alias, kind] : c.lists)
                expected = expected || (kind ? QChar(kind) : QChar()) == r.kind;
            // On failure, the kind letter of the list that disagreed is printed.
            EXPECT_EQ(reference::isEntryOf(r, t), expected) << r.kind.toLatin1();
        }
    }
}

// checkMode accepts the four three-letter mode words in any case and gives no value for anything
// else, such as "edit".
TEST(NameCheckModes, ModesAreReadInAnyCase)
{
    EXPECT_EQ(reference::checkMode(u"ADD"_s), reference::CheckMode::Add);
    EXPECT_EQ(reference::checkMode(u"edt"_s), reference::CheckMode::Edit);
    EXPECT_EQ(reference::checkMode(u"Dup"_s), reference::CheckMode::Dup);
    EXPECT_EQ(reference::checkMode(u"aux"_s), reference::CheckMode::Aux);
    EXPECT_FALSE(reference::checkMode(u"edit"_s).has_value());
    // Windows-1252 bytes: í upper-cases to Í.
    EXPECT_EQ(reference::matchKey(std::string_view("ana mar\355a  "), 0), std::string("ANA MAR\315A"));
    // A width of 3 cuts "abcdef" to "abc" before upper-casing, giving "ABC".
    EXPECT_EQ(reference::matchKey(std::string_view("abcdef"), 3), std::string("ABC"));
    // The cut comes before the trim: width 4 turns "ab   x" into "ab  ", which trims to "AB". The
    // trailing x never counts.
    EXPECT_EQ(reference::matchKey(std::string_view("ab   x"), 4), std::string("AB"));
}

} // namespace
