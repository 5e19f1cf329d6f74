// The catalogue table against the schema: every catalogue's table is one of
// the data folder's under its alias, every field it names is a field of that
// table, and its letters and loan types each name one catalogue.
#include "data/catalogues.h"
#include "data/schema.h"

#include <cctype>
#include <gtest/gtest.h>
#include <set>

namespace {

TEST(Catalogues, EveryFieldNamedIsAFieldOfTheCataloguesTable)
{
    ASSERT_EQ(data::catalogues().size(), 5u);
    for (const data::CatalogueDef& c : data::catalogues()) {
        SCOPED_TRACE(std::string(c.alias));
        const data::TableDef* table = data::tableByAlias(c.alias);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->file, c.table);
        for (std::string_view field : { c.codeField, c.titleField, c.borrowerField, c.loanDateField, c.subjectField,
                 c.locationField, c.publisherField, c.collectionField })
            if (!field.empty()) {
                EXPECT_NE(table->field(field), nullptr) << field;
            }
        EXPECT_EQ(c.lends(), !c.borrowerField.empty());
        EXPECT_EQ(c.lends(), !c.loanDateField.empty());
    }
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
        if (c.lends()) {
            EXPECT_EQ(data::catalogueByLoanType(c.loanType), &c);
            loanTypes.insert(c.loanType);
        }
    }
    EXPECT_EQ(loanTypes, (std::set<int> { 1, 2, 3, 4 }));
    EXPECT_EQ(data::catalogueByAlias("li"), data::catalogueByAlias("LI"));
    EXPECT_EQ(data::catalogueByAlias("CN"), nullptr); // songs are no catalogue of items
    EXPECT_EQ(data::catalogueByLoanType(0), nullptr);
    EXPECT_EQ(data::catalogueByHouseKind(0), nullptr);
}

} // namespace
