// The reference lists the catalogue items cite by name (persons, publishers,
// collections, subjects, locations, languages, disc media, leisure
// categories, and the address book's owners, contacts and purchase centres),
// each described once as data: one description per table and kind letter.
// The name check, the rename and delete cascades and, later, the windows,
// forms and pickers are generic code driven by these descriptions; a list
// differs from the next only in what its description says.
//
// A reference table holds several lists, one per kind letter, under one
// alias: a description is therefore found by its alias and its kind, never
// by its alias alone. The address book tells its lists (roles P, C, O) apart
// by logical flags rather than a kind field; the role letter stands for the
// kind. Languages and disc media hold one list per table and have no kind.
//
// All descriptions are constant and live for the whole program.
#pragma once

#include <QChar>
#include <QString>
#include <vector>

namespace reference {

// A field of another table that holds a name of the list.
struct CitingField {
    QString alias; // the citing table's alias ("LI")
    QString field; // the citing field ("LIAUTOR")
    int width = 0; // the citing field's width: names are matched and written cut to it
    // Set when the citing table is itself a reference table holding several
    // kinds: only the entries in this tag (the matching kinds) are visited.
    QString kindTag;
    // The width the names in this field were cut to when they were written,
    // when that is narrower than the field (0: the field's own width): the
    // loan book copies an item's 30-character borrower into its 50-character
    // field. Names are matched and written cut to it.
    int cutWidth = 0;
    // Reached by a rename only; a delete leaves the field as it is (the loan
    // book keeps the name of a deleted contact).
    bool renameOnly = false;
    // The field names the borrower of a lent item (or of its loan-book
    // entry): an entry cited there has items out on loan.
    bool loan = false;
};

// A column of an items list: header, field and width in pixels.
struct ItemsColumn {
    QString header;
    QString field;
    int width = 0;
};

// A logical field and its value (the address book's role flags).
struct RoleFlag {
    QString field; // "PEPROPIET"
    bool value = false;
};

struct RefList {
    QString module; // the module's entry name ("AUTORES")
    QString prefix; // the module's function prefix ("AU": AUCLAVE, AUR ...)
    QString alias; // the table's alias ("AU")
    QString table; // the table's file name, without extension ("autores")
    QChar kind; // the kind or role letter of this list; null for a table holding one list
    QString kindField; // the field holding the kind letter ("AUCATEGOR"); empty when there is none
    QString nameTag; // the tag holding exactly this kind's entries, by name (the categories': every one)
    QString nameField; // "AUNOMBRE"
    int nameWidth = 0; // the name field's width
    QString counterField; // the usage counter ("AUNUMEJEM"); empty for the lists that keep none

    // Texts.
    QString label; // window label ("Escritores")
    QString noun; // what one entry is called in the form titles ("Escritor")
    QString titleAdd, titleEdit, titleDup; // the form's titles by mode
    QString alreadyPresent; // "Escritor ya registrado."
    QString notPresent; // "Escritor no registrado."
    bool feminine = false; // the add-now question says "darla" rather than "darlo"
    QString emptyMessage; // the empty-list guard's message
    QString deleteQuestion; // asked before a delete, followed by the name
    QString pickerTitle;
    QString searchPrompt, searchTitle, notFound;
    QString titleBitmap;

    // Settings and shared keys.
    QString settingsPrefix; // window keys in the section Browse ("AuLiEsAbm-")
    QString pickerPrefix; // the picker's grid state ("AuLiEsAux-")
    QString cacheKey; // the completion list of this kind ("AuLi")
    QString reportKey; // "AULI"
    QString totalText; // the printed list's closing line; empty: the list prints none
    // The grid state of its window's items list ("AuExtEjLi-"); empty for
    // the lists without one.
    QString itemsSettingsPrefix;

    // What its window says and shows where it differs from what its table
    // and its catalogue give every list of theirs (listwindows.h); empty
    // where it does not.
    // The persons' lists: the subject column's header in the grid and in
    // the printed list ("Materia", "Género"), the search results' header
    // of the name ("Escritor"), the catalogue's tag the items list is
    // ordered by ("AUTOR"; the items follow the list's first citing field,
    // its catalogue's own), and a column the items list shows in place of
    // the catalogue's last (the film directors' list names the actor).
    QString gridSubject, printSubject;
    QString resultHeader;
    QString itemsTag;
    ItemsColumn itemsInstead;
    // The items command's caption ("Ver software"; empty: the catalogue's)
    // and the usage counter's header in the printed list ("Nº Software";
    // empty: the catalogue's).
    QString itemsCommand;
    QString printUsageHeader;

    // Every field that cites this list and kind, in the order the cascades
    // rewrite them.
    std::vector<CitingField> citing;

    // A rename reaches the citing items only while the entry's usage counter
    // is above zero (subjects and locations); otherwise whenever the name
    // changes.
    bool cascadeOnlyWhenUsed = false;

    // The address book's roles: the flags a new entry of the role is given
    // (written where another list writes its kind letter). Which entries
    // belong to the role is what its name tag holds. Empty for every other
    // list.
    std::vector<RoleFlag> roleFlags;

    // The wait messages of the cascades; empty: "Revisando ficheros
    // relacionados. Espere un momento...". The messages are titled with the
    // product name, a rename of the address book with the version text.
    QString renameWaitText, deleteWaitText;
    bool renameWaitTitledWithVersion = false;

    // False for the tables holding one list (languages, disc media).
    bool hasKind() const { return !kind.isNull(); }

    // The question asked in mode "aux" for a name the list does not hold:
    // the not-present text, an empty line and the add-now question.
    QString addNowQuestion() const;
};

// Every description, persons first, then publishers, collections, subjects,
// locations, languages, disc media, leisure categories, the address book's
// owners and contacts, and the purchase centres, each in its kinds' order.
const std::vector<RefList>& refLists();

// The description of one list: alias and kind or role letter in any case; a
// table holding one list is found with no letter (null or a blank). nullptr
// when there is none: a blank letter for a table of several lists, or any
// letter for a table of one, is refused rather than read as another list.
const RefList* findRefList(const QString& alias, QChar kind = QChar());

} // namespace reference
