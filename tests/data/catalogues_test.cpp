// The catalogue table against the table declarations: every catalogue's
// alias opens one of the data folder's tables, every field it names is a
// field of that table and leads the tag that orders its items by that
// field, its persons' kinds are those its persons' tag gathers, and its
// letters and loan types each name one catalogue.
#include "data/catalogues.h"
#include "data/schema.h"

#include <cctype>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {

std::string upper(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

TEST(Catalogues, EachIsATableWhoseTagsAreKeyedByTheFieldsItNames)
{
    ASSERT_EQ(data::catalogues().size(), 5u);
    for (const data::CatalogueDef& c : data::catalogues()) {
        SCOPED_TRACE(std::string(c.alias));
        const data::TableDef* table = data::tableByAlias(c.alias);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(&c.table(), table);
        for (std::string_view field : { c.codeField, c.titleField, c.borrowerField, c.loanDateField, c.subjectField,
                 c.locationField, c.publisherField, c.collectionField, c.ownerField, c.supplierField, c.languageField })
            if (!field.empty()) {
                EXPECT_NE(table->field(field), nullptr) << field;
            }
        // The fields that cite a reference list hold a name.
        for (std::string_view field : { c.borrowerField, c.subjectField, c.locationField, c.publisherField,
                 c.collectionField, c.ownerField, c.supplierField, c.languageField })
            if (!field.empty() && table->field(field)) {
                EXPECT_EQ(table->field(field)->type, dbf::FieldType::character) << field;
            }
        // Each field names the tag its items are ordered by under that
        // field; a catalogue without the field has no such tag.
        const std::string title = "+UPPER(" + std::string(c.titleField) + ")";
        struct Role {
            const char* tag;
            std::string key; // empty: the catalogue has no such field
        };
        const auto orderedBy = [&](std::string_view field) {
            return field.empty() ? std::string() : "UPPER(" + std::string(field) + ")" + title;
        };
        const Role roles[] = {
            { "CODIGO", "UPPER(" + std::string(c.codeField) + ")" },
            { "TITULO", "UPPER(" + std::string(c.titleField) + ")" },
            { "MATERIA", orderedBy(c.subjectField) },
            { "UBICACION", orderedBy(c.locationField) },
            { "EDITOR", orderedBy(c.publisherField) },
            { "COLECCION", orderedBy(c.collectionField) },
            { "PRESTADOS",
                c.lends() ? "DTOS(" + std::string(c.loanDateField) + ")+UPPER(" + std::string(c.borrowerField) + ")"
                          : std::string() },
        };
        for (const Role& r : roles) {
            const data::TagDef* tag = data::findTag(*table, r.tag);
            if (r.key.empty()) {
                EXPECT_EQ(tag, nullptr) << r.tag;
                continue;
            }
            ASSERT_NE(tag, nullptr) << r.tag;
            EXPECT_EQ(upper(tag->key), r.key) << r.tag;
        }
        EXPECT_EQ(c.lends(), !c.borrowerField.empty());
        EXPECT_EQ(c.lends(), !c.loanDateField.empty());
    }
}

TEST(Catalogues, ThePersonsKindsAreThoseTheirTagGathers)
{
    // The persons' tag of each catalogue that names persons.
    struct Case {
        const char* alias;
        const char* tag; // nullptr: it names none
    };
    const Case cases[] = {
        { "LI", "ALL_LIBROS" },
        { "MU", "ALL_DISCOS" },
        { "VI", "ALL_VIDEOS" },
        { "SO", nullptr },
        { "IN", nullptr },
    };
    const data::TableDef& persons = *data::tableByAlias("AU");
    std::string every;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.alias);
        const data::CatalogueDef& c = *data::catalogueByAlias(k.alias);
        every += c.personKinds;
        if (!k.tag) {
            EXPECT_TRUE(c.personKinds.empty());
            continue;
        }
        const data::TagDef* tag = data::findTag(persons, k.tag);
        ASSERT_NE(tag, nullptr);
        for (char kind : std::string_view("EICDTRF")) {
            const std::string test = std::string("AUCATEGOR==\"") + kind + '"';
            EXPECT_EQ(std::string(tag->condition).find(test) != std::string::npos,
                c.personKinds.find(kind) != std::string_view::npos)
                << kind;
        }
    }
    // Every kind of person belongs to one catalogue.
    EXPECT_EQ(std::set<char>(every.begin(), every.end()).size(), every.size());
    EXPECT_EQ(every.size(), 7u);
}

TEST(Catalogues, LettersAndLoanTypesFindTheirCatalogue)
{
    std::set<int> loanTypes;
    for (const data::CatalogueDef& c : data::catalogues()) {
        EXPECT_EQ(data::catalogueByAlias(c.alias), &c);
        EXPECT_EQ(data::catalogueByKind(static_cast<char>(std::tolower(c.kind))), &c);
        if (c.houseKind) {
            EXPECT_EQ(data::catalogueByHouseKind(c.houseKind), &c);
        }
        for (char k : c.personKinds)
            EXPECT_EQ(data::catalogueByPersonKind(static_cast<char>(std::tolower(k))), &c) << k;
        if (c.lends()) {
            EXPECT_EQ(data::catalogueByLoanType(c.loanType), &c);
            loanTypes.insert(c.loanType);
        }
    }
    EXPECT_EQ(loanTypes, (std::set<int> { 1, 2, 3, 4 }));
    // Each catalogue's report suffix tells its reference lists' report keys
    // apart from the others'.
    std::set<std::string_view> suffixes;
    for (const data::CatalogueDef& c : data::catalogues()) {
        EXPECT_EQ(c.reportSuffix.size(), 2u) << c.alias;
        suffixes.insert(c.reportSuffix);
    }
    EXPECT_EQ(suffixes.size(), data::catalogues().size());
    EXPECT_EQ(data::catalogueByAlias("li"), data::catalogueByAlias("LI"));
    EXPECT_EQ(data::catalogueByAlias("CN"), nullptr); // songs are no catalogue of items
    EXPECT_EQ(data::catalogueByLoanType(0), nullptr);
    EXPECT_EQ(data::catalogueByHouseKind(0), nullptr);
    EXPECT_EQ(data::catalogueByPersonKind(0), nullptr);
    EXPECT_EQ(data::catalogueByPersonKind('X'), nullptr);
    // The settings keys spell the alias in title case.
    EXPECT_EQ(data::catalogueByAlias("LI")->settingsName(), "Li");
    EXPECT_EQ(data::catalogueByAlias("in")->settingsName(), "In");
}

// A filed list's report key finds its caption only for a list the
// catalogue has, spelled exactly.
TEST(Catalogues, FiledListsFindTheirReportCaptions)
{
    struct Case {
        const char* key;
        const char16_t* caption; // nullptr: no such list
    };
    const Case cases[] = {
        { "EDLI", u"Informes de editores de libros" },
        { "MADI", u"Informes de géneros musicales" },
        { "CLVI", u"Informes de colecciones de videos" },
        { "UBSO", u"Informes de ubicaciones de software" },
        { "MAIN", u"Informes de materias de internet" },
        { "CLSO", nullptr }, // software has no collections
        { "EDIN", nullptr }, // nor internet addresses publishers
        { "UBIN", nullptr },
        { "edli", nullptr },
        { "EDLIX", nullptr },
        { "ED", nullptr },
        { "LI", nullptr }, // the catalogue's own report is not a list's
        { "AULI", nullptr },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.key);
        const char16_t* caption = data::filedListReportCaption(k.key);
        if (!k.caption) {
            EXPECT_EQ(caption, nullptr);
            continue;
        }
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(std::u16string_view(caption), std::u16string_view(k.caption));
    }
}

} // namespace
