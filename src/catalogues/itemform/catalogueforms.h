// The forms of the four catalogues whose items are lent: books (`LIFORM`),
// discs (`MUFORM`), videos (`VIFORM`) and software (`SOFORM`), and the
// internet addresses' form (`INFORM`: no folder, no loans). Each is a
// CatalogueForm (form.h) that its catalogue's form file describes
// (libros_form.cpp, discos_form.cpp, videos_form.cpp, software_form.cpp,
// internet_form.cpp); the entries they define, their save sequence and
// their cited fields are reached through this one table.
//
// GUI thread only.
#pragma once

#include "catalogues/itemform/form.h"

namespace itemform {

enum class ItemKind { Books, Discs, Videos, Software, Addresses };

// The description of each kind's form, made by its form file. It asks
// nothing of the tables or of the catalogue's window.
template <ItemKind kind> CatalogueForm describeForm();
template <> CatalogueForm describeForm<ItemKind::Books>();
template <> CatalogueForm describeForm<ItemKind::Discs>();
template <> CatalogueForm describeForm<ItemKind::Videos>();
template <> CatalogueForm describeForm<ItemKind::Software>();
template <> CatalogueForm describeForm<ItemKind::Addresses>();

// The form of `kind`, described on first use; it lives as long as the
// program.
const CatalogueForm& catalogueForm(ItemKind kind);

// What is wrong with the names of a catalogue form, one line each: a field
// its table lacks, a field a row edits that the save does not write, a row
// citing a field with no list, a page table without its tab (or the
// reverse), a field a row edits that an edit's own save order lacks. Empty
// for a sound description.
QStringList formProblems(const CatalogueForm& form);

// The save sequence of the form of `kind`, as a function of no argument
// (what the delete commands take).
template <ItemKind kind> const SaveSpec& saveSpecOf() { return catalogueForm(kind).save; }

} // namespace itemform
