// The window-side values of every reference list and kind, and the
// collection-window description made from them.
#include "reference/listwindows.h"

#include "data/catalogues.h"
#include "datacmd/areas.h"
#include "platform/dbf/table.h"
#include "platform/kit/ansi.h"
#include "reference/listitems.h"
#include "reference/listprint.h"
#include "reference/listsearch.h"
#include "reference/position.h"
#include "shell/common.h"
#include "shell/entrypoints.h"
#include "shell/msgbox.h"

using namespace Qt::Literals::StringLiterals;

namespace reference {

namespace {

// Aggregate initialization fills header, field, width and number in member order; every later
// member, such as date and cut, keeps its default, and the callers that need them set them
// afterwards.
GridColumn col(const QString& header, const QString& field, int width, bool number = false)
{
    return GridColumn { header, field, width, number };
}

// Only date is set after construction, and windowCatalogue tests number before date, so a column
// flagged as both would come out as a Number column.
GridColumn dateCol(const QString& header, const QString& field, int width)
{
    GridColumn c { header, field, width };
    c.date = true;
    return c;
}

// The total flag is passed as true only for the closing counter column of the persons, publishers,
// collections, subjects and locations lists; name-only lists and the address book print no totals.
PrintColumn pcol(
    const QString& field, const QString& title, int width, const QString& picture = u"NO"_s, bool total = false)
{
    return PrintColumn { field, title, width, picture, total };
}

// The catalogue definitions give field names and aliases as narrow strings; the length is passed
// explicitly, so the view needs no terminating null.
QString text(std::string_view latin1) { return QString::fromLatin1(latin1.data(), qsizetype(latin1.size())); }

// How the items lists show an item of catalogue `c`: its code, its title,
// then the fields the catalogue's declaration names.
std::vector<GridColumn> itemsColumns(const data::CatalogueDef& c)
{
    // The code column (fixed width 70) and the title column are always the first two, so a
    // catalogue that shows no other fields still yields two columns.
    std::vector<GridColumn> out = { col(u"Código"_s, text(c.codeField), 70),
        col(QString::fromUtf16(c.itemsTitleHeader), text(c.titleField), c.itemsTitleWidth) };
    // A shown field whose header is null gets no column.
    for (const data::ShownField& own : c.itemsShown)
        if (own.header)
            out.push_back(col(QString::fromUtf16(own.header), text(own.field), own.width));
    return out;
}

// The items list of catalogue `c` by its field `field`, ordered by its tag
// `tag`, whose grid is kept where the list says.
ItemsList items(const RefList& list, const data::CatalogueDef& c, const QString& tag, const QString& field)
{
    ItemsList l;
    l.alias = text(c.alias);
    l.tag = tag;
    l.field = field;
    l.settingsPrefix = list.itemsSettingsPrefix;
    l.caption = QString::fromUtf16(c.itemsOf);
    l.columns = itemsColumns(c);
    // The items list's form entry is named after the catalogue's alias, not after the reference
    // list's prefix.
    l.form = l.alias + u"FORM"_s;
    return l;
}

// The items command of a list's window: its caption (the list's own, or
// the catalogue's) and bitmap.
void itemsCommand(ListWindow& w, const data::CatalogueDef& c)
{
    // The caption falls back to the catalogue's when the list has none of its own; the bitmap
    // always comes from the catalogue.
    w.itemsCaption = w.list->itemsCommand.isEmpty() ? QString::fromUtf16(c.showItems) : w.list->itemsCommand;
    w.itemsBitmap = QString::fromUtf16(c.showItemsBitmap);
}

// The usage counter's header in the window, by catalogue.
QString usageHeader(const data::CatalogueDef& c) { return QString::fromUtf16(c.usageHeader); }

// One of the catalogue's words (data/catalogues.h).
QString word(const char16_t* w) { return QString::fromUtf16(w); }

// The catalogue of a list, found by its kind letter among the catalogues'
// letters of that list (books for a letter none has).
const data::CatalogueDef& orBooks(const data::CatalogueDef* c) { return c ? *c : data::catalogues().front(); }
// Each lookup gets the kind as a Latin-1 byte; a kindless list passes a null QChar, and any letter
// no catalogue claims falls back through orBooks to the front of data::catalogues().
const data::CatalogueDef& catalogueOfPersons(QChar k) { return orBooks(data::catalogueByPersonKind(k.toLatin1())); }
const data::CatalogueDef& catalogueOfHouseKind(QChar k) { return orBooks(data::catalogueByHouseKind(k.toLatin1())); }
const data::CatalogueDef& catalogueOfKind(QChar k) { return orBooks(data::catalogueByKind(k.toLatin1())); }

// ---------------------------------------------------------------------------
// Persons.

void persons(ListWindow& w)
{
    const RefList& list = *w.list;
    const data::CatalogueDef& catalogue = catalogueOfPersons(list.kind);
    const QString usage = usageHeader(catalogue);

    // The subject header comes from the list, and the last column is the numeric usage counter
    // headed with the catalogue's word, so persons of different catalogues share field names but
    // not titles.
    w.columns = { col(u"Nombre"_s, u"AUNOMBRE"_s, 189), col(list.gridSubject, u"AUMATERIA"_s, 177),
        col(u"Dirección"_s, u"AUDIRECC"_s, 150), col(u"Localidad"_s, u"AULOCALI"_s, 150),
        col(u"País"_s, u"AUPAIS"_s, 150), col(u"Teléfono"_s, u"AUTELEFONO"_s, 70), col(u"E-mail"_s, u"AUEMAIL"_s, 150),
        col(u"Sitio web"_s, u"AUURL"_s, 150), col(u"Notas"_s, u"AUNOTAS"_s, 200),
        col(usage, u"AUNUMEJEM"_s, 200, true) };
    w.firstItem = u"Nuevo"_s;
    w.tabPrompt = u" Nombre "_s;
    w.webField = u"AUURL"_s;
    w.mailField = u"AUEMAIL"_s;
    itemsCommand(w, catalogue);

    w.searchLabel = u"Nombre:"_s;
    // A scan row is the name, then these fields, then the record number; with one scan field a row
    // has three values and ENCONTRADOS shows the two result headers over the first two.
    w.scanFields = { u"AUMATERIA"_s };
    w.resultHeaders = { list.resultHeader, word(catalogue.subjectHeader) };
    w.resultWidths = { 260, 160 };

    // The items of its catalogue that name the person in its own field, the
    // list's first citing field.
    w.items = items(list, catalogue, list.itemsTag, list.citing.front().field);
    // The items columns always hold at least the code and title, so back() exists; the list's
    // replacement takes the place of the last shown field, or of the title column when the
    // catalogue shows none.
    if (!list.itemsInstead.field.isEmpty())
        w.items.columns.back() = col(list.itemsInstead.header, list.itemsInstead.field, list.itemsInstead.width);

    // The grid's notes column is not printed: nine print columns against ten grid columns, and
    // only the usage counter is totalled.
    w.print = { pcol(u"AUNOMBRE"_s, u"Nombre"_s, 20), pcol(u"AUMATERIA"_s, list.printSubject, 20),
        pcol(u"AUDIRECC"_s, u"Dirección"_s, 20), pcol(u"AULOCALI"_s, u"Localidad"_s, 20),
        pcol(u"AUPAIS"_s, u"Pais"_s, 10), pcol(u"AUTELEFONO"_s, u"Teléfono"_s, 20), pcol(u"AUEMAIL"_s, u"E-mail"_s, 20),
        pcol(u"AUURL"_s, u"Sitio web"_s, 20), pcol(u"AUNUMEJEM"_s, usage, 20, u"NO"_s, true) };
}

// ---------------------------------------------------------------------------
// Publishers.

void publishers(ListWindow& w)
{
    const QChar k = w.list->kind;
    // Publishers and collections find their catalogue by the house kind, persons by the person
    // kind, subjects and locations by the plain kind.
    const data::CatalogueDef& catalogue = catalogueOfHouseKind(k);
    const QString usage = usageHeader(catalogue);
    w.columns = { col(u"Nombre"_s, u"EDNOMBRE"_s, 196), col(u"Dirección"_s, u"EDDIRECC"_s, 150),
        col(u"Localidad"_s, u"EDLOCALI"_s, 150), col(u"País"_s, u"EDPAIS"_s, 150),
        col(u"Teléfono"_s, u"EDTELEFO"_s, 70), col(u"Fax"_s, u"EDFAX"_s, 70), col(u"E-mail"_s, u"EDEMAIL"_s, 150),
        col(u"Sitio web"_s, u"EDURL"_s, 289), col(u"Notas"_s, u"EDNOTAS"_s, 200),
        col(usage, u"EDNUMEJEM"_s, 200, true) };
    w.firstItem = u"Nueva"_s;
    w.tabPrompt = u" Nombre "_s;
    w.webField = u"EDURL"_s;
    w.mailField = u"EDEMAIL"_s;
    itemsCommand(w, catalogue);

    w.searchLabel = u"Nombre:"_s;
    // Two scan fields give rows of name, country, web address and record number, matched by the
    // three result headers.
    w.scanFields = { u"EDPAIS"_s, u"EDURL"_s };
    w.resultHeaders = { word(catalogue.publisherHeader), u"Pais"_s, u"Sitio web"_s };
    w.resultWidths = { 160, 160, 260 };

    w.items = items(*w.list, catalogue, u"EDITOR"_s, text(catalogue.publisherField));

    // A print-only header on the list replaces the usage header in the report alone; the grid
    // keeps the catalogue's header.
    const QString printUsage = w.list->printUsageHeader.isEmpty() ? usage : w.list->printUsageHeader;
    w.print = { pcol(u"EDNOMBRE"_s, u"Nombre"_s, 20), pcol(u"EDDIRECC"_s, u"Dirección"_s, 20),
        pcol(u"EDLOCALI"_s, u"Localidad"_s, 20), pcol(u"EDPAIS"_s, u"Pais"_s, 10),
        pcol(u"EDTELEFO"_s, u"Teléfono"_s, 20), pcol(u"EDFAX"_s, u"Fax"_s, 20), pcol(u"EDEMAIL"_s, u"E-mail"_s, 20),
        pcol(u"EDURL"_s, u"Sitio web"_s, 20), pcol(u"EDNUMEJEM"_s, printUsage, 20, u"NO"_s, true) };
}

// ---------------------------------------------------------------------------
// Collections.

void collections(ListWindow& w)
{
    const QChar k = w.list->kind;
    const data::CatalogueDef& catalogue = catalogueOfHouseKind(k);
    const QString subject = word(catalogue.subjectWord);
    const QString volumes = word(catalogue.volumesHeader);
    const QString publisher = word(catalogue.publisherWord);
    // Volumes, price and count are number columns; the count header is fixed here but comes from
    // the catalogue in the printed list.
    w.columns = { col(u"Colección"_s, u"CLNOMBRE"_s, 130), col(subject, u"CLMATERIA"_s, 140),
        col(volumes, u"CLTOMOS"_s, 54, true), col(publisher, u"CLEDITOR"_s, 140),
        col(u"Precio"_s, u"CLPRECIO"_s, 57, true), col(u"Notas"_s, u"CLNOTAS"_s, 200),
        col(u"Nº Ejemplares"_s, u"CLNUMEJEM"_s, 200, true) };
    w.firstItem = u"Nueva"_s;
    w.tabPrompt = u" Colección "_s;
    w.recnoWithinKeys = true;
    itemsCommand(w, catalogue);

    w.searchLabel = u"Nombre:"_s;
    w.scanFields = { u"CLMATERIA"_s, u"CLEDITOR"_s };
    w.resultHeaders = { word(catalogue.collectionHeader), word(catalogue.subjectHeader), publisher };
    w.resultWidths = { 260, 160, 160 };

    w.items = items(*w.list, catalogue, u"COLECCION"_s, text(catalogue.collectionField));

    const QString count = usageHeader(catalogue);
    // Only the numeric columns carry a picture, and only the count is totalled; the notes are
    // printed here, unlike for persons and publishers.
    w.print = { pcol(u"CLNOMBRE"_s, u"Colección"_s, 20), pcol(u"CLMATERIA"_s, subject, 20),
        pcol(u"CLEDITOR"_s, publisher, 20),
        pcol(u"CLTOMOS"_s, word(catalogue.printedVolumesHeader), 10, u"@E 99,999"_s),
        pcol(u"CLPRECIO"_s, u"Precio"_s, 20, u"@E 999,999.99"_s), pcol(u"CLNOTAS"_s, u"Notas"_s, 20),
        pcol(u"CLNUMEJEM"_s, count, 20, u"@E 999,999"_s, true) };
}

// ---------------------------------------------------------------------------
// Subjects and locations: a name and a usage counter.

void subjects(ListWindow& w)
{
    const QChar k = w.list->kind;
    const data::CatalogueDef& catalogue = catalogueOfKind(k);
    const QString name = word(catalogue.subjectWord);
    // One catalogue word serves as both the column header and the tab prompt; a word "Materia"
    // would give the prompt " Materia ".
    w.columns = { col(name, u"MAMATERIA"_s, 228), col(usageHeader(catalogue), u"MANUMLIBR"_s, 86, true) };
    w.firstItem = u"Nueva"_s;
    w.tabPrompt = u' ' + name + u' ';
    w.tabGoesTop = true;
    w.recnoWithinKeys = true;
    itemsCommand(w, catalogue);

    // BUSCAR hands this empty text to the second label of its dialog, which then shows nothing
    // beside the field.
    w.searchLabel = QString(); // the subjects' search shows no label
    w.scanFields = { u"MANUMLIBR"_s };
    w.resultHeaders = { u"Materia"_s, u"Ejemplares"_s };
    w.resultWidths = { 260, 160 };

    w.items = items(*w.list, catalogue, u"MATERIA"_s, text(catalogue.subjectField));

    // The name prints 60 wide, three times the width the other lists give their names.
    w.print = { pcol(u"MAMATERIA"_s, u"Materia"_s, 60),
        pcol(u"MANUMLIBR"_s, u"Nº Ejemplares"_s, 20, u"@E 99,999"_s, true) };
}

void locations(ListWindow& w)
{
    const QChar k = w.list->kind;
    const data::CatalogueDef& catalogue = catalogueOfKind(k);
    // Locations skip itemsCommand, so the items caption and bitmap do not depend on the catalogue,
    // and the grid's state is kept under its own key.
    w.columns = { col(u"Ubicación"_s, u"UBUBICACI"_s, 228), col(usageHeader(catalogue), u"UBITEMS"_s, 86, true) };
    w.firstItem = u"Nueva"_s;
    w.tabPrompt = u" Ubicación "_s;
    w.tabGoesTop = true;
    w.recnoWithinKeys = true;
    w.gridConfigKey = u"UbAbm-State"_s;
    w.itemsCaption = u"Ver ejemplares"_s;
    w.itemsBitmap = u"SH_EJEMPLARES"_s;

    w.searchLabel = u"Ubicación:"_s;
    w.scanFields = { u"UBITEMS"_s };
    w.resultHeaders = { u"Ubicación"_s, u"Ejemplares"_s };
    w.resultWidths = { 260, 160 };

    // The items list is ordered by the UBICACION tag and filtered by the catalogue's location
    // field.
    w.items = items(*w.list, catalogue, u"UBICACION"_s, text(catalogue.locationField));

    w.print = { pcol(u"UBUBICACI"_s, u"Ubicación"_s, 60),
        pcol(u"UBITEMS"_s, u"Nº Ejemplares"_s, 20, u"@E 99,999"_s, true) };
}

// ---------------------------------------------------------------------------
// Languages, disc media and leisure categories: a name and nothing else; no
// usage counter, no items list, a printed list without a closing line that
// an empty list does not stop.

void nameOnly(ListWindow& w, const QString& header, const QString& field)
{
    // With no scan fields a scan row is just the name and the record number, matching the single
    // result header.
    w.columns = { col(header, field, 479) };
    w.firstItem = u"Nuevo"_s;
    w.tabPrompt = u' ' + header + u' ';
    w.recnoWithinKeys = true;
    // The label is the header plus a colon, e.g. "Idioma:".
    w.searchLabel = header + u':';
    w.resultHeaders = { header };
    w.resultWidths = { 260 };
    w.print = { pcol(field, header, 40) };
    // The printed list is a single column with no total.
    w.printGuard = false;
}

void languages(ListWindow& w)
{
    nameOnly(w, u"Idioma"_s, u"IDIOMA"_s);
    w.title = u"Gestión de Idiomas"_s;
    w.commandMenuTitle = u"Idiomas"_s;
}

void discMedia(ListWindow& w)
{
    nameOnly(w, u"Soporte"_s, u"SMSOPORTE"_s);
    // With no command-menu title left set, counterLabel gives this window the list's label
    // followed by ": ", while languages and leisure categories, which set a title, get an empty
    // counter label.
    w.title = u"Gestión de Soportes musicales"_s;
}

void leisureCategories(ListWindow& w)
{
    nameOnly(w, u"Categoría"_s, u"CATEGORIA"_s);
    w.title = u"Gestión de Categorías de Ocio"_s;
    w.commandMenuTitle = u"Categorias de ocio"_s;
    w.firstItem = u"Nueva"_s;
    w.searchLabel = u"Nombre:"_s;
    // BUSCAR then positions with seekName instead of scanning and never opens the results list, so
    // its headers and widths are emptied.
    w.seekSearch = true;
    w.resultHeaders.clear();
    w.resultWidths.clear();
}

// ---------------------------------------------------------------------------
// The address book: owners and contacts (personal fields, prefix PEP) and
// purchase centres (business fields, prefix PEN), all in agenda.dbf.

void addressBook(ListWindow& w)
{
    const QChar k = w.list->kind;
    // The kind decides the field set: O uses the business fields, any other kind the personal
    // ones.
    const bool centres = k == u'O';
    GridColumn notes = col(u"Notas"_s, u"PENOTAS"_s, 150);
    // Only owners and contacts set a cut, which windowCatalogue turns into a computed column
    // showing the memo's first line cut to 240 characters; the centres keep a plain notes column.
    if (!centres)
        notes.cut = 240;
    w.columns = { col(u"Nombre"_s, u"PENOMBRE"_s, 120), notes };
    // Name and notes print first at width 10; add appends every further field after them.
    w.print = { pcol(u"PENOMBRE"_s, u"Nombre"_s, 10), pcol(u"PENOTAS"_s, u"Notas"_s, 10) };
    struct Field {
        const char16_t *header, *field;
        bool date;
    };
    static const Field personal[] = {
        { u"Dirección", u"PEPDIRECC", false },
        { u"Localidad", u"PEPLOCALI", false },
        { u"C.Postal", u"PEPCODPOS", false },
        { u"Teléfono 1", u"PEPTELEFO1", false },
        { u"Teléfono 2", u"PEPTELEFO2", false },
        { u"Fax", u"PEPFAX", false },
        { u"Cumpleaños", u"PEPFCHNAC", true },
        { u"Aniversario", u"PEPFCHANIV", true },
        { u"E-mail", u"PEPEMAIL", false },
        { u"Sitio web", u"PEPURL", false },
    };
    static const Field business[] = {
        { u"Empresa", u"PENEMPRESA", false },
        { u"Contacto", u"PENCONTAC", false },
        { u"Dirección", u"PENDIRECC", false },
        { u"Localidad", u"PENLOCALI", false },
        { u"C.Postal", u"PENCODPOS", false },
        { u"Teléfono 1", u"PENTELEFO1", false },
        { u"Teléfono 2", u"PENTELEFO2", false },
        { u"Fax", u"PENFAX", false },
        { u"E-mail", u"PENEMAIL", false },
        { u"Sitio web", u"PENURL", false },
    };
    // Each field goes to both lists at once, 100 wide in the grid (a date column when flagged) and
    // 10 wide in print, so both keep the same order: 12 columns each for either set.
    const auto add = [&w](const Field& f) {
        const QString header = QString::fromUtf16(f.header);
        const QString field = QString::fromUtf16(f.field);
        w.columns.push_back(f.date ? dateCol(header, field, 100) : col(header, field, 100));
        w.print.push_back(pcol(field, header, 10));
    };
    if (centres)
        for (const Field& f : business)
            add(f);
    else
        for (const Field& f : personal)
            add(f);

    w.title = centres ? u"Centros de compras"_s : u"Agenda de Contactos"_s;
    w.firstItem = u"Nuevo"_s;
    w.tabPrompt = u" Nombre "_s;
    w.tabGoesTop = true;
    w.recnoWithinKeys = true;
    // Owners and contacts share the grid's columns; the centres keep their own.
    if (!centres) {
        w.gridConfigKey = u"AgAbm-State"_s;
        w.keepStoredOrder = true;
    }
    // P opens in order 2, O in order 3, and any other kind (C or none) in order 1.
    w.defaultOrder = k == u'P' ? 2 : k == u'O' ? 3 : 1;

    w.searchLabel = u"Nombre:"_s;
    // Rows are name, notes and record number; the first result header names the centres or the
    // people by kind.
    w.scanFields = { u"PENOTAS"_s };
    w.resultHeaders = { centres ? u"Centro de compra"_s : u"Nombre"_s, u"Notas"_s };
    w.resultWidths = { 260, 160 };
}

QString trimmedField(const dbf::Table& t, const QString& field)
{
    // Only trailing blanks are dropped; leading ones stay.
    std::string_view text = t.text(field.toStdString());
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return kit::fromAnsi(text);
}

// "Visitar sitio web" and "Enviar e-mail": the current entry's address, to
// the desktop's handler (which refuses what is not an address).
void openAddress(const QString& alias, const QString& field, bool mail)
{
    // The table is looked up by alias on each click, not captured, so a closed work area or an
    // end-of-file position makes the command do nothing.
    dbf::Table* t = data::workAreas().find(alias.toStdString());
    if (!t || t->eof())
        return;
    const QString address = trimmedField(*t, field);
    if (mail)
        GOMAIL(address);
    else
        GOWEB(address);
}

} // namespace

// Returns null when no work area is open under the list's alias; every caller here checks before
// use.
dbf::Table* listTable(const RefList& list) { return data::workAreas().find(list.alias.toStdString()); }

bool emptyListGuard(const RefList& list)
{
    dbf::Table* t = listTable(list);
    // A list counts as empty when there is no table, the table is at end of file, or its key
    // position is zero or cannot be read; a read failure is reported and treated as empty.
    bool empty = !t || t->eof();
    if (!empty) {
        auto position = t->keyPosition();
        reportFailure("keyPosition", position.status());
        empty = !position.ok() || *position == 0;
    }
    // The message appears only in the empty case; a true result tells the caller to stop.
    if (empty)
        MSGSTOP(list.emptyMessage);
    return empty;
}

QString currentName(const RefList& list)
{
    dbf::Table* t = listTable(list);
    return t && !t->eof() ? trimmedField(*t, list.nameField) : QString();
}

const std::vector<ListWindow>& listWindows()
{
    // The windows are built once, on first call; each w.list points at an element of refLists(),
    // so that sequence must stay in place for as long as these windows are used.
    static const std::vector<ListWindow> windows = [] {
        std::vector<ListWindow> out;
        for (const RefList& list : refLists()) {
            ListWindow w;
            w.list = &list;
            // One window is made per reference list, so an alias with several kinds yields several
            // windows sharing one describer.
            if (list.alias == u"AU")
                persons(w);
            else if (list.alias == u"ED")
                publishers(w);
            else if (list.alias == u"CL")
                collections(w);
            else if (list.alias == u"MA")
                subjects(w);
            else if (list.alias == u"UB")
                locations(w);
            else if (list.alias == u"ID")
                languages(w);
            else if (list.alias == u"SM")
                discMedia(w);
            else if (list.alias == u"CA")
                leisureCategories(w);
            else if (list.alias == u"AG")
                addressBook(w);
            else
                continue; // a list whose window is described elsewhere
            out.push_back(std::move(w));
        }
        return out;
    }();
    return windows;
}

// The kind is upper-cased before comparing, and the prefix may match either the list's prefix or
// its alias, ignoring case; the first window in refLists() order wins.
const ListWindow* findListWindow(const QString& prefix, QChar kind)
{
    const QChar k = kind.toUpper();
    for (const ListWindow& w : listWindows())
        if (w.list->kind == k
            && (w.list->prefix.compare(prefix, Qt::CaseInsensitive) == 0
                || w.list->alias.compare(prefix, Qt::CaseInsensitive) == 0))
            return &w;
    return nullptr;
}

const ListWindow* findListWindow(const QString& prefix, const QString& kind)
{
    // A blank kind finds only a table of one list (whose kind is none).
    const QString k = kind.trimmed();
    if (k.isEmpty())
        return findListWindow(prefix, QChar());
    // Only a single letter is looked up: " p " trims to "p" and finds kind 'P', while "PC" or "1"
    // returns null.
    return k.size() == 1 && k.at(0).isLetter() ? findListWindow(prefix, k.at(0)) : nullptr;
}

// A list labelled "X" without a menu title gives "X: ".
QString ListWindow::counterLabel() const { return commandMenuTitle.isEmpty() ? list->label + u": "_s : QString(); }

// Kindless lists give an empty string, not a null character.
QString ListWindow::kindText() const { return list->hasKind() ? QString(list->kind) : QString(); }

catalogue::Catalogue windowCatalogue(const ListWindow& w)
{
    using catalogue::Column;
    using catalogue::ColumnKind;
    using catalogue::Command;
    using catalogue::MenuItem;
    const RefList& list = *w.list;
    catalogue::Catalogue c;
    c.name = list.module;
    c.kind = w.kindText();
    c.listCommands = true;
    c.alias = list.alias;
    c.prefix = list.prefix;
    c.label = w.counterLabel();
    c.passLabel = true;
    // An empty window title falls back to the list's label.
    c.title = w.title.isEmpty() ? list.label : w.title;
    c.commandMenuTitle = w.commandMenuTitle;
    c.keepStoredOrder = w.keepStoredOrder;
    c.defaultOrder = w.defaultOrder;
    c.titleBitmap = list.titleBitmap;
    c.settingsPrefix = list.settingsPrefix;
    c.emptyMessage = list.emptyMessage;
    c.titleField = list.nameField;
    c.menuHeight = 190;
    c.tabGoesTop = w.tabGoesTop;
    c.recnoWithinKeys = w.recnoWithinKeys;
    c.gridConfigKey = w.gridConfigKey;
    for (const GridColumn& g : w.columns) {
        // A positive cut replaces the ordinary field column with one computed from the memo.
        if (g.cut > 0) {
            // A memo's first line, cut to its width.
            Column memo = Column::of(g.header, g.field, g.width, ColumnKind::Computed);
            // The field name is captured as a std::string copy, so the function stays valid after
            // the GridColumn goes away; it runs for each row the grid shows.
            memo.text = [field = g.field.toStdString(), cut = g.cut](dbf::Table& t) {
                if (t.eof())
                    return QString();
                auto text = t.memo(field);
                if (!text.ok())
                    return QString();
                const QString all = kit::fromAnsi(*text);
                // The memo text "one\r\ntwo" gives "one": cut at the first newline, the carriage
                // return removed, then at most cut characters kept.
                return all.section(u'\n', 0, 0).remove(u'\r').left(cut);
            };
            c.columns.push_back(memo);
            continue;
        }
        // Number is tested before date, as noted for dateCol.
        const ColumnKind kind = g.number ? ColumnKind::Number : g.date ? ColumnKind::Date : ColumnKind::Text;
        c.columns.push_back(Column::of(g.header, g.field, g.width, kind));
    }

    // Every window gets these seven commands in this order; only the first caption varies,
    // following firstItem.
    c.items = {
        MenuItem::separator(),
        MenuItem::action(w.firstItem, u"16_nuevo"_s, Command::FormAdd),
        MenuItem::action(u"Modificar"_s, u"16_modif"_s, Command::FormEdit),
        MenuItem::action(u"Duplicar"_s, u"16_duplicar"_s, Command::FormDup),
        MenuItem::action(u"Borrar"_s, u"16_borrar"_s, Command::Delete),
        MenuItem::action(u"Buscar"_s, u"16_buscar"_s, Command::Search),
        MenuItem::action(u"Imprimir"_s, u"16_imprimir"_s, Command::Print),
        MenuItem::inset(),
    };
    // The web and mail commands come as a pair keyed on webField alone, so mailField must be set
    // whenever webField is; the address book sets neither and gets no such commands.
    if (!w.webField.isEmpty()) {
        const QString alias = list.alias;
        c.items.push_back(MenuItem::actionItem(
            u"Visitar sitio web"_s, u"16_internet"_s,
            [alias, field = w.webField](const catalogue::CommandContext&) { openAddress(alias, field, false); }, true));
        c.items.push_back(MenuItem::actionItem(
            u"Enviar e-mail"_s, u"16_email"_s,
            [alias, field = w.mailField](const catalogue::CommandContext&) { openAddress(alias, field, true); }, true));
        c.items.push_back(MenuItem::inset());
    }
    // The items command calls the entry <prefix>EJEMPLARES, which registerListWindows defines only
    // for prefixes with an items list.
    if (w.hasItems()) {
        c.items.push_back(MenuItem::entryItem(w.itemsCaption, w.itemsBitmap, list.prefix + u"EJEMPLARES"_s, false));
        c.items.push_back(MenuItem::inset());
    }
    c.items.push_back(MenuItem::action(u"Enviar a Excel"_s, u"16_EXCEL"_s, Command::Excel));
    c.items.push_back(MenuItem::action(u"Configurar rejilla"_s, u"16_grid"_s, Command::GridConfig));
    c.items.push_back(MenuItem::action(u"Salir"_s, u"16_salir"_s, Command::Close));

    // Each window has one tab: its prompt over the list's name tag.
    c.tabs = { { w.tabPrompt, list.nameTag } };
    return c;
}

const std::vector<catalogue::Catalogue>& windowCatalogues()
{
    // Built once, after listWindows, in the same order.
    static const std::vector<catalogue::Catalogue> all = [] {
        std::vector<catalogue::Catalogue> out;
        for (const ListWindow& w : listWindows())
            out.push_back(windowCatalogue(w));
        return out;
    }();
    return all;
}

void registerListWindows(const std::function<void(const catalogue::Catalogue&)>& registerWindow)
{
    // With no callback only the entry points are defined.
    if (registerWindow)
        for (const catalogue::Catalogue& c : windowCatalogues())
            registerWindow(c);
    QStringList prefixes, withItems;
    for (const ListWindow& w : listWindows()) {
        // Several windows can share a prefix (one per kind), and the entries are defined once per
        // prefix; a prefix gets items entries when any of its windows has an items list.
        if (!prefixes.contains(w.list->prefix))
            prefixes << w.list->prefix;
        if (w.hasItems() && !withItems.contains(w.list->prefix))
            withItems << w.list->prefix;
    }
    // The address book's guard takes any role of its table: P, C and O (the
    // purchase centres) stop with their list's message; another letter, or
    // none, stops silently. It replaces the window's own, which knows only
    // the roles of its window.
    for (const RefList& list : refLists()) {
        // Only the first list that has role flags and whose prefix equals its alias gets this
        // guard; the break stops after it, since the lists of that table would otherwise define
        // the same entry again.
        if (list.roleFlags.empty() || list.prefix != list.alias)
            continue;
        const QString alias = list.alias;
        defineEntry(alias + u"DBFVACIA"_s, [alias](const QVariantList& args) {
            const QString role = args.value(0).toString().trimmed();
            // A single-letter role that findRefList knows goes through emptyListGuard and its
            // message; anything else runs the same emptiness test silently.
            if (const RefList* l = role.size() == 1 ? findRefList(alias, role.at(0)) : nullptr)
                return QVariant(emptyListGuard(*l));
            dbf::Table* t = data::workAreas().find(alias.toStdString());
            if (!t || t->eof())
                return QVariant(true);
            auto position = t->keyPosition();
            reportFailure("keyPosition", position.status());
            // True means empty: no table, end of file, or a zero or unreadable key position.
            return QVariant(!position.ok() || *position == 0);
        });
        break;
    }
    for (const QString& prefix : prefixes) {
        // Every prefix gets search and print entries, and its items entries in between when it has
        // an items list.
        registerSearchEntries(prefix);
        if (withItems.contains(prefix))
            registerItemsEntries(prefix);
        registerPrintEntries(prefix);
    }
}

} // namespace reference
