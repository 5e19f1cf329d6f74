// The catalogues of items, declared in one place: books, discs, videos,
// software and internet addresses. For each, its alias (its table comes
// from the table declarations, schema.h, under that alias), its code and
// title fields, the loan fields and loan-book type of the four that lend,
// the kind letters its reference lists file it under (its persons' kinds
// among them), the fields that cite those lists, and the names the program
// gives it. Every floor above reads what a catalogue is from here: the loan
// book, the renumbering, the integrity pass and its plan, the reference
// lists and their windows, the delete refusals and the reports.
//
// All data here is constant and lives for the whole program. Thread-safe
// (read-only).
#pragma once

#include "platform/dbf/status.h"

#include <span>
#include <string>
#include <string_view>

namespace dbf {
class Table;
}

namespace data {

struct TableDef;

// A field of an item that a reference entry's items list shows after its
// title: the column's header, the field and the column's width.
struct ShownField {
    const char16_t* header = nullptr;
    std::string_view field;
    int width = 0;
};

struct CatalogueDef {
    std::string_view alias; // work-area alias and form prefix ("LI": "LIFORM")
    std::string_view codeField; // "LICODIGO", "VINUMERO"
    std::string_view titleField; // "LITITULO", "INNOMBRE"
    // Loans: the borrower and loan-date fields and the loan book's
    // `NOTIPO` (1 to 4); empty fields and 0 for a catalogue that does not lend.
    std::string_view borrowerField;
    std::string_view loanDateField;
    int loanType;
    // The kind letter of its subjects and locations (L, M, V, S, I), and of
    // its publishers and collections (L, D, V, S; 0 where it has none).
    char kind;
    char houseKind;
    // The kind letters of the persons' lists filed under it ("ICD":
    // performers, composers and conductors are the discs'); empty for none.
    std::string_view personKinds;
    // The fields that cite its subject, location, publisher and collection
    // (empty where it has none).
    std::string_view subjectField;
    std::string_view locationField;
    std::string_view publisherField;
    std::string_view collectionField;
    // The fields that cite its owner, its supplier (a purchase centre) and
    // its language (empty where it has none).
    std::string_view ownerField;
    std::string_view supplierField;
    std::string_view languageField;
    // Names: the catalogue ("Libros"), one item as a sentence names it
    // ("libro") and as a line of a list ("Libro").
    const char16_t* plural;
    const char16_t* singular;
    const char16_t* noun;
    // The reference windows' items lists: their caption ("Libros de"), the
    // usage counter's header ("Nº Libros"), the command that shows them
    // ("Ver libros") and its bitmap; and the report dialog's caption.
    const char16_t* itemsOf;
    const char16_t* usageHeader;
    const char16_t* showItems;
    const char16_t* showItemsBitmap;
    const char16_t* reportCaption;
    // The report keys of the reference lists filed under it end in this
    // ("DI": "EDDI" is the discs' publishers, "MADI" their subjects).
    std::string_view reportSuffix;
    // The report dialog's captions of those lists: its publishers',
    // collections', subjects' and locations' ("Informes de editores de
    // libros"); null for a list it has none of.
    const char16_t* publishersReportCaption;
    const char16_t* collectionsReportCaption;
    const char16_t* subjectsReportCaption;
    const char16_t* locationsReportCaption;
    // The loan book's page of it: the loan book's tag that lists its loans
    // ("LIBROS"), the window's label ("Libros prestados: ") and the prefix
    // its grid's settings are kept under ("NoLiAbm-"). Empty for a
    // catalogue that does not lend.
    std::string_view loanTag;
    const char16_t* loanLabel;
    const char16_t* loanSettingsPrefix;
    // Its place in a renumbering of the codes (1 first); 0 when its codes
    // are never renumbered.
    int renumberStep;
    // Turns the fields an older version kept in another form into their
    // present form in the current record of its table (legacy.h); null when
    // it has none.
    dbf::Result<bool> (*convertLegacy)(dbf::Table&);
    // A reference entry's items list of it: the title column's header and
    // width, and the fields shown after the title.
    const char16_t* itemsTitleHeader;
    int itemsTitleWidth;
    ShownField itemsShown[2];
    // Its words in the windows of the reference lists filed under it (their
    // grids, search results and printed lists): its subjects ("Materia";
    // the discs' "Género") and their fuller name in the search results
    // ("Género musical"); a publisher as its collections name one
    // ("Productora") and as its publishers' search results do ("Productora
    // musical"); a collection in their search results ("Colección de
    // discos"); a collection's count of volumes in the grid ("Nº Cintas")
    // and in the printed list ("Nº Videos"). Null where no list shows it.
    const char16_t* subjectWord;
    const char16_t* subjectHeader;
    const char16_t* publisherWord;
    const char16_t* publisherHeader;
    const char16_t* collectionHeader;
    const char16_t* volumesHeader;
    const char16_t* printedVolumesHeader;

    bool lends() const { return loanType != 0; }
    // Its table's declaration: the table opened under its alias.
    const TableDef& table() const;
    // Its name in the settings keys: the alias in title case ("Li": the
    // items lists' grids are kept under "MaExtEjLi-").
    std::string settingsName() const;
};

// The five catalogues, in the order the integrity pass walks them: books,
// discs, videos, software, internet addresses.
std::span<const CatalogueDef> catalogues();

// The catalogue of an alias (any case), of a kind letter of its subjects
// and locations, of a kind letter of its publishers and collections, of a
// kind letter of the persons filed under it, or of a loan-book type; nullptr when
// none is.
const CatalogueDef* catalogueByAlias(std::string_view alias);
const CatalogueDef* catalogueByKind(char kind);
const CatalogueDef* catalogueByHouseKind(char houseKind);
const CatalogueDef* catalogueByPersonKind(char personKind);
const CatalogueDef* catalogueByLoanType(int loanType);

// The report caption of a reference list filed under a catalogue, by the
// list's report key: the alias of the list's table (publishers "ED",
// collections "CL", subjects "MA", locations "UB") followed by the
// catalogue's report suffix, compared exactly ("edli" is no key). nullptr
// for any other key.
const char16_t* filedListReportCaption(std::string_view key);

} // namespace data
