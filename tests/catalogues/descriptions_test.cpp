// The catalogue descriptions against the table declarations, and the entry
// points one registration defines from a description. A typo in a field or
// tag name fails here instead of showing an empty column or a dead tab; two
// lists that share a table are told apart by their kind.
#include "catalogues/collections.h"
#include "catalogues/itemform/catalogueforms.h"
#include "collection/catalogue.h"
#include "data/structure.h"
#include "data/tags.h"
#include "datacmd/areas.h"
#include "platform/kit/responder.h"
#include "shell/entrypoints.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using catalogue::Catalogue;
using catalogue::descriptionProblems;

namespace {

std::string joined(const QStringList& texts) { return texts.join(u"\n"_s).toStdString(); }

TEST(CatalogueDescriptions, EveryCollectionMatchesItsTable)
{
    ASSERT_FALSE(collectionCatalogues().empty());
    for (const Catalogue* desc : collectionCatalogues()) {
        SCOPED_TRACE(desc->name.toStdString());
        EXPECT_FALSE(desc->name.isEmpty());
        EXPECT_FALSE(desc->columns.empty());
        EXPECT_FALSE(desc->tabs.empty());
        const QStringList problems = descriptionProblems(*desc);
        EXPECT_TRUE(problems.isEmpty()) << joined(problems);
    }
}

// Each row damages one name of the books' description; the check must name it.
struct Typo {
    const char* what;
    void (*damage)(Catalogue&);
    const char* named;
};

const Typo kTypos[] = {
    { "column field", [](Catalogue& d) { d.columns[1].field = u"LITITULOS"_s; }, "LITITULOS" },
    { "date column", [](Catalogue& d) { d.columns.back().field = u"LIFCHLECT"_s; }, "LIFCHLECT" },
    { "tab tag", [](Catalogue& d) { d.tabs[3].tag = u"AUTORES"_s; }, "AUTORES" },
    { "picture field", [](Catalogue& d) { d.picturePane->pictureField = u"LIIMAGE"_s; }, "LIIMAGE" },
    { "title field", [](Catalogue& d) { d.titleField = u"TITULO"_s; }, "TITULO" },
    { "alias", [](Catalogue& d) { d.alias = u"LX"_s; }, "LX" },
    { "column without field", [](Catalogue& d) { d.columns[0].field.clear(); }, "Código" },
};

TEST(CatalogueDescriptions, ATypoIsNamed)
{
    const Catalogue* books = nullptr;
    for (const Catalogue* desc : collectionCatalogues())
        if (desc->name == u"LIBROS"_s)
            books = desc;
    ASSERT_NE(books, nullptr);
    ASSERT_TRUE(books->picturePane.has_value());
    for (const Typo& typo : kTypos) {
        SCOPED_TRACE(typo.what);
        Catalogue damaged = *books;
        typo.damage(damaged);
        const QStringList problems = descriptionProblems(damaged);
        ASSERT_EQ(problems.size(), 1) << joined(problems);
        EXPECT_TRUE(problems[0].contains(QString::fromUtf8(typo.named))) << joined(problems);
    }
}

// Two lists of one table (the persons' table holds one list per kind letter).
Catalogue person(const QString& kind, const QString& prefix)
{
    Catalogue d;
    d.name = u"PRUEBAS"_s;
    d.kind = kind;
    d.alias = u"AU"_s;
    d.prefix = u"PR"_s;
    d.settingsPrefix = prefix;
    d.emptyMessage = u"Lista "_s + kind + u" vacía."_s;
    d.columns = { catalogue::Column::of(u"Nombre"_s, u"AUNOMBRE"_s, 100) };
    d.tabs = { { u" Nombre "_s, u"ESCRITORES"_s } };
    return d;
}

TEST(CatalogueRegistration, OneCallDefinesEveryEntryPointFromTheDescription)
{
    registerCollections();
    for (const char* name : { "LIBROS", "LIBARIMAGE", "REFRESHLIIMAGE", "LITABS", "LITECLAS", "LIDBFVACIA" })
        EXPECT_TRUE(hasEntry(QString::fromLatin1(name))) << name;

    // With no table open the guard stops with the books' message.
    kit::ScriptedResponder boxes;
    EXPECT_TRUE(callEntry(u"LIDBFVACIA"_s).toBool());
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_EQ(boxes.texts()[0], u"No hay ningún libro registrado."_s);
}

TEST(CatalogueRegistration, ListsSharingATableAreFoundByNameAndKind)
{
    static const Catalogue writers = person(u"E"_s, u"AuEsc-"_s);
    static const Catalogue musicians = person(u"M"_s, u"AuMus-"_s);
    catalogue::registerCatalogue(writers);
    catalogue::registerCatalogue(musicians);

    EXPECT_EQ(catalogue::findCatalogue(u"pruebas"_s, u"E"_s), &writers);
    EXPECT_EQ(catalogue::findCatalogue(u"PRUEBAS"_s, u"m"_s), &musicians);
    EXPECT_EQ(catalogue::findCatalogue(u"PRUEBAS"_s), nullptr);
    EXPECT_EQ(catalogue::findCatalogue(u"PRUEBAS"_s, u"X"_s), nullptr);
    EXPECT_TRUE(writers.is(u"Pruebas"_s, u"E"_s));
    EXPECT_FALSE(writers.is(u"PRUEBAS"_s, u"M"_s));

    // Registering a kind again replaces it; the other kind stays.
    static const Catalogue writersAgain = person(u"E"_s, u"AuEsc2-"_s);
    catalogue::registerCatalogue(writersAgain);
    EXPECT_EQ(catalogue::findCatalogue(u"PRUEBAS"_s, u"E"_s), &writersAgain);
    EXPECT_EQ(catalogue::findCatalogue(u"PRUEBAS"_s, u"M"_s), &musicians);

    // No window is open: the guard acts for the first kind registered.
    kit::ScriptedResponder boxes;
    EXPECT_TRUE(callEntry(u"PRDBFVACIA"_s).toBool());
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_EQ(boxes.texts()[0], u"Lista M vacía."_s);
    EXPECT_FALSE(catalogue::CatalogueWindow::open(u"PRUEBAS"_s, u"E"_s));
}

// An engine error met by the window's steps is said (the file, what is
// wrong, what helps) instead of being thrown away; the step goes on with
// what it has.
TEST(CatalogueErrors, ATabWhoseTagTheIndexLacksIsReported)
{
    testsupport::TempDir dir;
    dbf::WorkAreas made;
    ASSERT_TRUE(data::rebuildAll(dir.path(), made).ok());
    ASSERT_TRUE(data::indexFolder(dir.path(), false).ok());
    ASSERT_TRUE(data::workAreas().open(dir.path(), "libros", "LI").ok());

    const Catalogue* books = catalogue::findCatalogue(u"LIBROS"_s);
    if (!books) {
        registerCollections();
        books = catalogue::findCatalogue(u"LIBROS"_s);
    }
    ASSERT_NE(books, nullptr);
    Catalogue damaged = *books;
    damaged.tabs[0].tag = u"NOEXISTE"_s;
    kit::ScriptedResponder boxes;
    catalogue::selectTab(damaged, nullptr, 1, nullptr);
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].kind, kit::MessageKind::Stop);
    EXPECT_TRUE(
        boxes.requests()[0].text.startsWith(u"El fichero de índices \"libros.cdx\" no tiene uno de los órdenes"_s))
        << boxes.requests()[0].text.toStdString();
    EXPECT_TRUE(boxes.requests()[0].text.contains(u"Regenere los índices (Utilidades, Reindexar)"_s));
    boxes.clear();
    catalogue::selectTab(*books, nullptr, 1, nullptr); // a sound tab says nothing
    EXPECT_TRUE(boxes.requests().empty());
    (void)data::workAreas().closeAll();
}

// The item forms against the table declarations: a name the table lacks, a
// field a form edits but never saves, or a reference field with no list
// would show an empty field, lose the user's typing or skip the name check.
TEST(CatalogueForms, EveryFormMatchesItsTable)
{
    using itemform::ItemKind;
    for (ItemKind kind :
        { ItemKind::Books, ItemKind::Discs, ItemKind::Videos, ItemKind::Software, ItemKind::Addresses }) {
        const itemform::CatalogueForm& form = itemform::catalogueForm(kind);
        SCOPED_TRACE(form.prefix.toStdString());
        EXPECT_FALSE(form.head.empty());
        // A form has pages exactly when it has a folder to hold them.
        EXPECT_EQ(form.pages.empty(), form.folder == 0);
        const QStringList problems = itemform::formProblems(form);
        EXPECT_TRUE(problems.isEmpty()) << joined(problems);
    }
}

// Each row damages one name of the books' form; the check must name it.
struct FormTypo {
    const char* what;
    void (*damage)(itemform::CatalogueForm&);
    const char* named;
};

const FormTypo kFormTypos[] = {
    { "row field", [](itemform::CatalogueForm& f) { f.head[2].field = u"LITITORI"_s; }, "LITITORI" },
    { "edited but not saved", [](itemform::CatalogueForm& f) { f.save.fieldOrder.removeAll(u"LIFCHLEC"_s); },
        "LIFCHLEC" },
    { "cited row without a list",
        [](itemform::CatalogueForm& f) { std::erase_if(f.cited, [](auto& c) { return c.field == u"LIEDITOR"_s; }); },
        "LIEDITOR" },
    { "page field", [](itemform::CatalogueForm& f) { f.pages[1][0].more[0] = u"LINUMTOMO"_s; }, "LINUMTOMO" },
    { "loan field", [](itemform::CatalogueForm& f) { f.save.loan.date = u"LIFECHA"_s; }, "LIFECHA" },
    { "tab without a page", [](itemform::CatalogueForm& f) { f.tabs << u"&Otra"_s; }, "8 tabs" },
};

// An edit whose own save order leaves out a field the dialog edits would
// lose what the user typed there.
TEST(CatalogueForms, AFieldMissingFromTheEditsOrderIsNamed)
{
    itemform::CatalogueForm damaged = itemform::catalogueForm(itemform::ItemKind::Addresses);
    ASSERT_TRUE(damaged.editSave.has_value());
    EXPECT_TRUE(itemform::formProblems(damaged).isEmpty());
    damaged.editSave->fieldOrder.removeAll(u"INEMAIL"_s);
    const QStringList problems = itemform::formProblems(damaged);
    EXPECT_TRUE(problems.join(u"\n"_s).contains(u"INEMAIL"_s)) << joined(problems);
}

TEST(CatalogueForms, ATypoIsNamed)
{
    const itemform::CatalogueForm& books = itemform::catalogueForm(itemform::ItemKind::Books);
    for (const FormTypo& typo : kFormTypos) {
        SCOPED_TRACE(typo.what);
        itemform::CatalogueForm damaged = books;
        typo.damage(damaged);
        const QStringList problems = itemform::formProblems(damaged);
        ASSERT_FALSE(problems.isEmpty());
        EXPECT_TRUE(problems.join(u"\n"_s).contains(QString::fromUtf8(typo.named))) << joined(problems);
    }
}

} // namespace
