// The reference lists the catalogue items cite by name (persons, publishers,
// collections, subjects, locations), each described once as data: one
// description per table and kind letter. The name check, the rename and
// delete cascades and, later, the windows, forms and pickers are generic code
// driven by these descriptions; a list differs from the next only in what
// its description says.
//
// A reference table holds several lists, one per kind letter, under one
// alias: a description is therefore found by its alias and its kind, never
// by its alias alone.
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
};

struct RefList {
    QString module; // the module's entry name ("AUTORES")
    QString prefix; // the module's function prefix ("AU": AUCLAVE, AUR ...)
    QString alias; // the table's alias ("AU")
    QString table; // the table's file name, without extension ("autores")
    QChar kind; // the kind letter of this list
    QString kindField; // the field holding the kind letter ("AUCATEGOR")
    QString nameTag; // the tag holding exactly this kind's entries, by name
    QString nameField; // "AUNOMBRE"
    int nameWidth = 0; // the name field's width
    QString counterField; // the usage counter ("AUNUMEJEM")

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
    QString totalText; // the printed list's closing line

    // Every field that cites this list and kind, in the order the cascades
    // rewrite them.
    std::vector<CitingField> citing;

    // A rename reaches the citing items only while the entry's usage counter
    // is above zero (subjects and locations); otherwise whenever the name
    // changes.
    bool cascadeOnlyWhenUsed = false;

    // The question asked in mode "aux" for a name the list does not hold:
    // the not-present text, an empty line and the add-now question.
    QString addNowQuestion() const;
};

// Every description, persons first, then publishers, collections, subjects
// and locations, each in its kinds' order.
const std::vector<RefList>& refLists();

// The description of one list: alias and kind in any case; nullptr when
// there is none.
const RefList* findRefList(const QString& alias, QChar kind);

} // namespace reference
