// The reference lists' windows below their widgets, over small data folders:
// every window description matches its table, the scan finds exactly the
// entries of the kind whose name contains the text, the items list holds
// exactly the citing items, and the printed list prints the kind's entries
// in name order with its total line (read back from the text-file device).
#include "collection/catalogue.h"
#include "platform/kit/ini.h"
#include "qt_support.h"
#include "reference/listitems.h"
#include "reference/listprint.h"
#include "reference/listsearch.h"
#include "reference/listwindows.h"
#include "reference_support.h"
#include "reports/environment.h"
#include "reports/informe.h"
#include "shell/entrypoints.h"

#include <QRegularExpression>
#include <set>

using namespace Qt::Literals::StringLiterals;
using reference::findListWindow;
using reference::FoundRows;
using reference::ListWindow;
using reference::registerListWindows;
using reftest::add;
using reftest::table;

namespace {

// The text-file device writes code page 437; its upper half as far as the
// Spanish letters reach.
QString fromCp437(const QByteArray& bytes)
{
    // Letters for the bytes 0x80 and up, in byte order: the byte minus 0x80 indexes this string,
    // so byte 0x80 takes its first letter.
    static const QString high = u"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº"_s;
    QString out;
    for (char b : bytes) {
        const auto c = static_cast<unsigned char>(b);
        // Bytes below 0x80 pass through as the same character. A high byte past the end of the
        // string becomes '?', so a letter the string does not reach shows up as '?' in a failure
        // message rather than as a wrong letter.
        out += c < 0x80 ? QChar(c) : c - 0x80 < high.size() ? high.at(c - 0x80) : QChar(u'?');
    }
    return out;
}

const ListWindow& windowOf(const char16_t* prefix, char16_t kind)
{
    // A null kind asks for a table of one list. A missing window records a failure here.
    const ListWindow* w = findListWindow(QString::fromUtf16(prefix), QChar(kind));
    EXPECT_NE(w, nullptr);
    return *w;
}

// Also checks that every items list's fields and tag exist in the table it names, by checking a
// catalogue built for the purpose.
TEST(ListWindows, EveryListAndKindHasAWindowThatMatchesItsTable)
{
    // One window per list description; the items lists are the first five
    // tables' only.
    EXPECT_EQ(reference::listWindows().size(), reference::refLists().size());
    // One window per kind of each list, 29 in all. The sum must move with any kind added to or
    // taken from a list description.
    EXPECT_EQ(reference::listWindows().size(), 7u + 4 + 3 + 5 + 4 + 1 + 1 + 1 + 3);
    for (const catalogue::Catalogue& c : reference::windowCatalogues())
        EXPECT_TRUE(catalogue::descriptionProblems(c).isEmpty())
            << catalogue::descriptionProblems(c).join(u"; "_s).toStdString();
    // The items lists name fields and tags of their catalogues too.
    for (const ListWindow& w : reference::listWindows()) {
        SCOPED_TRACE((w.list->module + u' ' + w.kindText()).toStdString());
        // A window has an items list exactly when its list is one of these five aliases, whatever
        // its kind.
        EXPECT_EQ(w.hasItems(), QStringList({ u"AU"_s, u"ED"_s, u"CL"_s, u"MA"_s, u"UB"_s }).contains(w.list->alias));
        // A seek-search window shows no result grid. A scan window heads one result column per
        // scanned field and one more.
        if (w.seekSearch)
            EXPECT_TRUE(w.resultHeaders.isEmpty());
        else
            EXPECT_EQ(w.resultHeaders.size(), w.scanFields.size() + 1);
        EXPECT_EQ(w.resultWidths.size(), w.resultHeaders.size());
        if (!w.hasItems())
            continue;
        // A throwaway catalogue stands in for the items list, so descriptionProblems checks its
        // grid fields, its citing field and its tag against the items table. The citing column's
        // width of 10 only fills the slot.
        catalogue::Catalogue items;
        items.name = w.list->module + u" items"_s;
        items.alias = w.items.alias;
        for (const reference::GridColumn& g : w.items.columns)
            items.columns.push_back(catalogue::Column::of(g.header, g.field, g.width));
        items.columns.push_back(catalogue::Column::of(u"citing"_s, w.items.field, 10));
        // The tab prompt is a placeholder. Only the tag it carries is checked.
        items.tabs = { { u" x "_s, w.items.tag } };
        EXPECT_TRUE(catalogue::descriptionProblems(items).isEmpty())
            << catalogue::descriptionProblems(items).join(u"; "_s).toStdString();
        EXPECT_FALSE(w.items.form.isEmpty());
    }
}

// What each window of the second group of lists is made of: its title, the
// kind its commands take, its columns, tab, settings and report key.
TEST(ListWindows, EachWindowCarriesItsListsValues)
{
    // One row per window: the strings it must show and the counts of its columns and its default
    // order.
    struct Case {
        const char16_t* module;
        QChar kind;
        const char16_t *title, *kindArg, *firstColumn, *lastColumn, *tab, *settings, *gridKey, *report;
        int columns, order;
        const char16_t* counter; // the counter's label; empty: a strip showing the alias
    };
    // The AGENDA rows show two kinds sharing one grid key, AgAbm-State, while each keeps its own
    // settings prefix. The other rows leave the key to the prefix's fallback.
    const Case cases[] = {
        { u"IDIOMAS", QChar(), u"Gestión de Idiomas", u"", u"Idioma", u"Idioma", u" Idioma ", u"IdAbm-", u"IdAbm-State",
            u"ID", 1, 1, u"" },
        { u"SOPORTES", QChar(), u"Gestión de Soportes musicales", u"", u"Soporte", u"Soporte", u" Soporte ", u"SmAbm-",
            u"SmAbm-State", u"SM", 1, 1, u"Soportes: " },
        { u"CATEGORIAS", u'O', u"Gestión de Categorías de Ocio", u"O", u"Categoría", u"Categoría", u" Categoría ",
            u"CaOcAbm-", u"CaOcAbm-State", u"CA", 1, 1, u"" },
        { u"AGENDA", u'P', u"Agenda de Contactos", u"P", u"Nombre", u"Sitio web", u" Nombre ", u"AgPAbm-",
            u"AgAbm-State", u"AGP", 12, 2, u"Propietarios: " },
        { u"AGENDA", u'C', u"Agenda de Contactos", u"C", u"Nombre", u"Sitio web", u" Nombre ", u"AgCAbm-",
            u"AgAbm-State", u"AGC", 12, 1, u"Contactos: " },
        { u"CCOMPRAS", u'O', u"Centros de compras", u"O", u"Nombre", u"Sitio web", u" Nombre ", u"AgOAbm-",
            u"AgOAbm-State", u"AGO", 12, 3, u"Compras: " },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.module).toStdString());
        const catalogue::Catalogue* found = nullptr;
        // A catalogue is matched by module and kind, a null kind being passed as an empty string.
        // The last match wins.
        for (const catalogue::Catalogue& d : reference::windowCatalogues())
            if (d.is(QString::fromUtf16(c.module), c.kind.isNull() ? QString() : QString(c.kind)))
                found = &d;
        ASSERT_NE(found, nullptr);
        const catalogue::Catalogue& d = *found;
        EXPECT_EQ(d.title, QString::fromUtf16(c.title));
        EXPECT_EQ(d.kind, QString::fromUtf16(c.kindArg));
        EXPECT_TRUE(d.listCommands);
        ASSERT_EQ(static_cast<int>(d.columns.size()), c.columns);
        EXPECT_EQ(d.columns.front().header, QString::fromUtf16(c.firstColumn));
        EXPECT_EQ(d.columns.back().header, QString::fromUtf16(c.lastColumn));
        ASSERT_EQ(d.tabs.size(), 1u);
        EXPECT_EQ(d.tabs[0].prompt, QString::fromUtf16(c.tab));
        EXPECT_EQ(d.settingsPrefix, QString::fromUtf16(c.settings));
        // An empty gridConfigKey falls back to the settings prefix plus "State". For example,
        // IDIOMAS has "IdAbm-", giving "IdAbm-State".
        EXPECT_EQ(
            d.gridConfigKey.isEmpty() ? d.settingsPrefix + u"State"_s : d.gridConfigKey, QString::fromUtf16(c.gridKey));
        EXPECT_EQ(d.defaultOrder, c.order);
        EXPECT_EQ(d.label, QString::fromUtf16(c.counter));
        // A window with a counter label has no command menu title, and one without a label has
        // one.
        EXPECT_EQ(d.commandMenuTitle.isEmpty(), !d.label.isEmpty());
        const ListWindow* w = findListWindow(d.prefix, d.kind);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->list->reportKey, QString::fromUtf16(c.report));
        // The printed list has as many columns as the grid.
        EXPECT_EQ(w->print.size(), static_cast<size_t>(c.columns));
    }
    // The owners' and contacts' stored order is theirs to keep; the dates
    // show as dates.
    EXPECT_TRUE(windowOf(u"AG", u'P').keepStoredOrder);
    EXPECT_FALSE(windowOf(u"CC", u'O').keepStoredOrder);
    // The ninth column of the contacts' grid is a date column.
    EXPECT_TRUE(windowOf(u"AG", u'C').columns.at(8).date);
    // A kind in small letters is the same list; a blank one finds only a
    // table of one list, and a letter never finds a table of one list.
    EXPECT_EQ(findListWindow(u"ag"_s, u"p"_s), &windowOf(u"AG", u'P'));
    EXPECT_EQ(findListWindow(u"AG"_s, u" "_s), nullptr);
    EXPECT_EQ(findListWindow(u"AG"_s, QString()), nullptr);
    EXPECT_EQ(findListWindow(u"AG"_s, u"X"_s), nullptr);
    EXPECT_NE(findListWindow(u"ID"_s, QString()), nullptr);
    EXPECT_EQ(findListWindow(u"ID"_s, u"E"_s), nullptr);
}

// The words a window heads its columns and search results with, where one
// kind of a table says them otherwise than the next: the kind of person's,
// or its catalogue's word for a subject, a publisher, a collection's volumes.
TEST(ListWindows, EachKindHeadsItsColumnsWithItsOwnWords)
{
    // Each kind's expected headers for the named fields, in the grid and in the printed list, with
    // the headers of its search results.
    struct Case {
        const char16_t* prefix;
        char16_t kind;
        QStringList grid, print; // "FIELD=header" of the columns named
        const char16_t* results; // the search results' headers, joined by "|"
    };
    // The photography directors' row shows that one kind can word the same field differently on
    // screen (Materia) and on paper (Género).
    const Case cases[] = {
        { u"AU", u'E', { u"AUMATERIA=Materia"_s }, { u"AUMATERIA=Materia"_s }, u"Escritor|Materia" },
        { u"AU", u'I', { u"AUMATERIA=Género"_s }, { u"AUMATERIA=Género"_s }, u"Intérprete|Género musical" },
        { u"AU", u'T', { u"AUMATERIA=Género"_s }, { u"AUMATERIA=Género"_s },
            u"Director de cine|Género cinematográfico" },
        { u"AU", u'F', { u"AUMATERIA=Materia"_s }, { u"AUMATERIA=Género"_s },
            u"Director de fotografia|Género cinematográfico" },
        { u"ED", u'L', {}, {}, u"Editorial|Pais|Sitio web" },
        { u"ED", u'D', {}, {}, u"Productora musical|Pais|Sitio web" },
        { u"ED", u'V', {}, {}, u"Productora cinematográfica|Pais|Sitio web" },
        { u"ED", u'S', {}, {}, u"Compañía de software|Pais|Sitio web" },
        { u"CL", u'L', { u"CLMATERIA=Materia"_s, u"CLTOMOS=Nº Tomos"_s, u"CLEDITOR=Editorial"_s },
            { u"CLMATERIA=Materia"_s, u"CLEDITOR=Editorial"_s, u"CLTOMOS=Nº Tomos"_s },
            u"Colección de libros|Materia|Editorial" },
        { u"CL", u'D', { u"CLMATERIA=Género"_s, u"CLTOMOS=Nº Discos"_s, u"CLEDITOR=Productora"_s },
            { u"CLMATERIA=Género"_s, u"CLEDITOR=Productora"_s, u"CLTOMOS=Nº Discos"_s },
            u"Colección de discos|Género musical|Productora" },
        { u"CL", u'V', { u"CLMATERIA=Materia"_s, u"CLTOMOS=Nº Cintas"_s, u"CLEDITOR=Productora"_s },
            { u"CLMATERIA=Materia"_s, u"CLEDITOR=Productora"_s, u"CLTOMOS=Nº Videos"_s },
            u"Colección de videos|Género cinematográfico|Productora" },
        { u"MA", u'M', { u"MAMATERIA=Género"_s }, {}, u"Materia|Ejemplares" },
        { u"MA", u'S', { u"MAMATERIA=Materia"_s }, {}, u"Materia|Ejemplares" },
    };
    // The headers are gathered in the expected fields' order. A field the window lacks adds
    // nothing, so the joined strings then differ and the failure shows both.
    for (const Case& c : cases) {
        const ListWindow& w = windowOf(c.prefix, c.kind);
        SCOPED_TRACE((w.list->module + u' ' + w.kindText()).toStdString());
        QStringList grid, print;
        for (const QString& expected : c.grid) {
            const QString field = expected.section(u'=', 0, 0);
            for (const reference::GridColumn& g : w.columns)
                if (g.field == field)
                    grid << field + u'=' + g.header;
        }
        for (const QString& expected : c.print) {
            const QString field = expected.section(u'=', 0, 0);
            for (const reference::PrintColumn& p : w.print)
                if (p.field == field)
                    print << field + u'=' + p.title;
        }
        EXPECT_EQ(grid.join(u'|').toStdString(), c.grid.join(u'|').toStdString());
        EXPECT_EQ(print.join(u'|').toStdString(), c.print.join(u'|').toStdString());
        EXPECT_EQ(w.resultHeaders.join(u'|').toStdString(), QString::fromUtf16(c.results).toStdString());
    }
}

TEST(ListWindows, TheWebAndMailItemsAreThePersonsAndPublishersOnly)
{
    for (const catalogue::Catalogue& c : reference::windowCatalogues()) {
        QStringList captions;
        for (const catalogue::MenuItem& m : c.items)
            captions << m.caption;
        // The web and mail menu items belong to the persons' and publishers' catalogues only.
        const bool web = c.alias == u"AU" || c.alias == u"ED";
        EXPECT_EQ(captions.contains(u"Visitar sitio web"_s), web) << c.name.toStdString();
        EXPECT_EQ(captions.contains(u"Enviar e-mail"_s), web) << c.name.toStdString();
        // The catalogue's counter label must be the one its window reports.
        EXPECT_EQ(c.label, findListWindow(c.prefix, c.kind)->counterLabel());
    }
    EXPECT_EQ(windowOf(u"AU", u'T').itemsCaption, u"Ver videos"_s);
    EXPECT_EQ(windowOf(u"ED", u'S').itemsCaption, u"Ver programas"_s);
    EXPECT_EQ(windowOf(u"MA", u'S').itemsCaption, u"Ver software"_s);
    EXPECT_EQ(windowOf(u"UB", u'M').itemsCaption, u"Ver ejemplares"_s);
}

// Every items list and what names it: its catalogue, tag and citing field,
// the grid's settings prefix (users' settings files keep the grid's state
// under it, so it never changes), its columns and caption; the command that
// shows it, and the usage counter's header in the grid and the printed list.
TEST(ListWindows, EachItemsListKeepsItsCatalogueColumnsAndSettings)
{
    // The columns as "header field width", by catalogue.
    const QString books = u"Código LICODIGO 70|Título LITITULO 175|Autor LIAUTOR 115"_s;
    // Each string lists the items grid's columns, in order, as header, field and width separated
    // by spaces, with '|' between columns.
    const QString discs = u"Código MUCODIGO 70|Título MUTITULO 175|Intérprete MUAUTOR 115"_s;
    const QString videos = u"Código VINUMERO 70|Título VITITULO 175|Director VIDIRECTOR 120"_s;
    const QString software = u"Código SOCODIGO 70|Nombre SOTITULO 175|Nº Serie SONUMSER 110"_s;
    const QString internet = u"Código INCODIGO 70|Título INNOMBRE 100|Dirección INDIRECC 100|Servicio INSERVIC 90"_s;
    // The film directors' items list shows the actor in its third column, where the other video
    // lists show the director.
    const QString ofFilmDirectors = u"Código VINUMERO 70|Título VITITULO 175|Actor VIACTOR 120"_s;
    struct Case {
        const char16_t* prefix;
        char16_t kind;
        const char16_t *alias, *tag, *field, *settings;
        // A reference to one of the strings above, which outlive the array.
        const QString& columns;
        const char16_t *caption, *command, *bitmap, *usage, *printedUsage;
    };
    // The last two strings of each row are the usage counter's header in the grid and in the
    // printed list. These differ for some kinds: the book collections read "Nº Ejemplares" on
    // screen and "Nº Libros" on paper.
    const Case cases[] = {
        { u"AU", u'E', u"LI", u"AUTOR", u"LIAUTOR", u"AuExtEjLi-", books, u"Libros de", u"Ver libros", u"16_libros",
            u"Nº Libros", u"Nº Libros" },
        { u"AU", u'I', u"MU", u"INTERPRETE", u"MUAUTOR", u"AUExtEjMuIn-", discs, u"Discos de", u"Ver discos",
            u"16_discos", u"Nº Discos", u"Nº Discos" },
        { u"AU", u'C', u"MU", u"COMPOSITOR", u"MUAUTOR2", u"MaExtEjMuCo-", discs, u"Discos de", u"Ver discos",
            u"16_discos", u"Nº Discos", u"Nº Discos" },
        { u"AU", u'D', u"MU", u"DIRECTOR", u"MUDIRECTOR", u"MaExtEjMuDi-", discs, u"Discos de", u"Ver discos",
            u"16_discos", u"Nº Discos", u"Nº Discos" },
        { u"AU", u'T', u"VI", u"DIRECTOR", u"VIDIRECTOR", u"MaExtEjCiVi-", ofFilmDirectors, u"Vídeos de", u"Ver videos",
            u"16_videos", u"Nº Videos", u"Nº Videos" },
        { u"AU", u'R', u"VI", u"ACTOR", u"VIACTOR", u"MaExtEjAcVi-", videos, u"Vídeos de", u"Ver videos", u"16_videos",
            u"Nº Videos", u"Nº Videos" },
        { u"AU", u'F', u"VI", u"FOTOGRAFIA", u"VIFOTOGRA", u"MaExtEjFoVi-", videos, u"Vídeos de", u"Ver videos",
            u"16_videos", u"Nº Videos", u"Nº Videos" },
        { u"ED", u'L', u"LI", u"EDITOR", u"LIEDITOR", u"EdExtEjLi-", books, u"Libros de", u"Ver libros", u"16_libros",
            u"Nº Libros", u"Nº Libros" },
        { u"ED", u'D', u"MU", u"EDITOR", u"MUEDITOR", u"MaExtEjMu-", discs, u"Discos de", u"Ver discos", u"16_discos",
            u"Nº Discos", u"Nº Discos" },
        { u"ED", u'V', u"VI", u"EDITOR", u"VIPRODUCT", u"MaExtEjVi-", videos, u"Vídeos de", u"Ver videos", u"16_videos",
            u"Nº Videos", u"Nº Videos" },
        { u"ED", u'S', u"SO", u"EDITOR", u"SOEDITOR", u"MaExtEjSo-", software, u"Software de", u"Ver programas",
            u"16_software", u"Nº Programas", u"Nº Software" },
        { u"CL", u'L', u"LI", u"COLECCION", u"LICOLECC", u"CLExtEjLi-", books, u"Libros de", u"Ver libros",
            u"16_libros", u"Nº Ejemplares", u"Nº Libros" },
        { u"CL", u'D', u"MU", u"COLECCION", u"MUCOLECC", u"MaExtEjMu-", discs, u"Discos de", u"Ver discos",
            u"16_discos", u"Nº Ejemplares", u"Nº Discos" },
        { u"CL", u'V', u"VI", u"COLECCION", u"VICOLECC", u"MaExtEjVi-", videos, u"Vídeos de", u"Ver videos",
            u"16_videos", u"Nº Ejemplares", u"Nº Videos" },
        { u"MA", u'L', u"LI", u"MATERIA", u"LIMATERIA", u"MaExtEjLi-", books, u"Libros de", u"Ver libros", u"16_libros",
            u"Nº Libros", u"Nº Ejemplares" },
        { u"MA", u'M', u"MU", u"MATERIA", u"MUMATERIA", u"MaExtEjMu-", discs, u"Discos de", u"Ver discos", u"16_discos",
            u"Nº Discos", u"Nº Ejemplares" },
        { u"MA", u'V', u"VI", u"MATERIA", u"VIMATERIA", u"MaExtEjVi-", videos, u"Vídeos de", u"Ver videos",
            u"16_videos", u"Nº Videos", u"Nº Ejemplares" },
        { u"MA", u'S', u"SO", u"MATERIA", u"SOMATERIA", u"MaExtEjSo-", software, u"Software de", u"Ver software",
            u"16_software", u"Nº Programas", u"Nº Ejemplares" },
        { u"MA", u'I', u"IN", u"MATERIA", u"INMATERIA", u"MaExtEjIn-", internet, u"Direcciones de Internet de",
            u"Ver direcciones", u"16_url", u"Nº Direcciones", u"Nº Ejemplares" },
        { u"UB", u'L', u"LI", u"UBICACION", u"LIUBICACI", u"UbExtEjLi-", books, u"Libros de", u"Ver ejemplares",
            u"SH_EJEMPLARES", u"Nº Libros", u"Nº Ejemplares" },
        { u"UB", u'M', u"MU", u"UBICACION", u"MUUBICACI", u"UbExtEjMu-", discs, u"Discos de", u"Ver ejemplares",
            u"SH_EJEMPLARES", u"Nº Discos", u"Nº Ejemplares" },
        { u"UB", u'V', u"VI", u"UBICACION", u"VIUBICACI", u"UbExtEjVi-", videos, u"Vídeos de", u"Ver ejemplares",
            u"SH_EJEMPLARES", u"Nº Videos", u"Nº Ejemplares" },
        { u"UB", u'S', u"SO", u"UBICACION", u"SOGUARDADO", u"UbExtEjSo-", software, u"Software de", u"Ver ejemplares",
            u"SH_EJEMPLARES", u"Nº Programas", u"Nº Ejemplares" },
    };
    // Compared as UTF-8, for a failure to show the texts.
    const auto u8 = [](const QString& text) { return text.toStdString(); };
    const auto of = [](const char16_t* text) { return QString::fromUtf16(text).toStdString(); };
    // Every window the rows name, so the loop below can tell whether a window with an items list
    // was left out of the rows.
    std::set<const ListWindow*> seen;
    for (const Case& c : cases) {
        const ListWindow& w = windowOf(c.prefix, c.kind);
        SCOPED_TRACE(u8(w.list->module + u' ' + w.kindText()));
        seen.insert(&w);
        EXPECT_EQ(u8(w.items.alias), of(c.alias));
        EXPECT_EQ(u8(w.items.tag), of(c.tag));
        EXPECT_EQ(u8(w.items.field), of(c.field));
        EXPECT_EQ(u8(w.items.settingsPrefix), of(c.settings));
        QStringList columns;
        for (const reference::GridColumn& g : w.items.columns)
            columns << g.header + u' ' + g.field + u' ' + QString::number(g.width);
        EXPECT_EQ(u8(columns.join(u'|')), u8(c.columns));
        EXPECT_EQ(u8(w.items.caption), of(c.caption));
        // The items form is named after the items table, as in "LIFORM".
        EXPECT_EQ(u8(w.items.form), of(c.alias) + "FORM");
        EXPECT_EQ(u8(w.itemsCaption), of(c.command));
        EXPECT_EQ(u8(w.itemsBitmap), of(c.bitmap));
        // The counter's header is looked up by the list's counter field. If more than one column
        // has that field, the last one wins. If none does, the header stays empty and fails the
        // comparison.
        const QString counter = w.list->counterField;
        QString usage, printedUsage;
        for (const reference::GridColumn& g : w.columns)
            if (g.field == counter)
                usage = g.header;
        for (const reference::PrintColumn& p : w.print)
            if (p.field == counter)
                printedUsage = p.title;
        EXPECT_EQ(u8(usage), of(c.usage));
        EXPECT_EQ(u8(printedUsage), of(c.printedUsage));
    }
    // No window has an items list the table leaves out.
    for (const ListWindow& w : reference::listWindows())
        EXPECT_EQ(w.hasItems(), seen.count(&w) == 1) << w.list->module.toStdString();
}

// Each test runs over a fresh data folder. ListPrintTest writes its ini file and its printed file
// into the same folder.
class ListDataTest : public ::testing::Test {
protected:
    reftest::DataFolder folder;

    // The first value of each found row, which is the entry's name.
    static QStringList names(const FoundRows& rows)
    {
        QStringList out;
        for (const QVariantList& r : rows)
            out << r.first().toString();
        return out;
    }
};

TEST_F(ListDataTest, ScanFindsTheKindsEntriesContainingTheTextInNameOrder)
{
    add("AU", { { "AUCATEGOR", u"E"_s }, { "AUNOMBRE", u"Juana Pérez"_s }, { "AUMATERIA", u"Novela"_s } });
    // Kept, to check the record number that ends each found row.
    const std::uint32_t ana = add("AU", { { "AUCATEGOR", u"E"_s }, { "AUNOMBRE", u"ANA"_s } });
    add("AU", { { "AUCATEGOR", u"E"_s }, { "AUNOMBRE", u"Ana María"_s }, { "AUMATERIA", u"Poesía"_s } });
    add("AU", { { "AUCATEGOR", u"E"_s }, { "AUNOMBRE", u"Ángel Luis"_s } });
    add("AU", { { "AUCATEGOR", u"E"_s }, { "AUNOMBRE", u"Luis"_s } });
    add("AU", { { "AUCATEGOR", u"I"_s }, { "AUNOMBRE", u"Ana Belén"_s } });
    // Added and then deleted, so the scan must skip deleted records.
    const std::uint32_t gone = add("AU", { { "AUCATEGOR", u"E"_s }, { "AUNOMBRE", u"Anabel"_s } });
    dbf::Table& au = table("AU");
    ASSERT_TRUE(au.goTo(gone).ok());
    ASSERT_TRUE(au.deleteRecord().ok());
    ASSERT_TRUE(au.commit().ok());
    // The table stands on another order and record: both are kept.
    ASSERT_TRUE(au.selectOrder("INTERPRETES").ok());
    ASSERT_TRUE(au.goTop().ok());
    const std::uint32_t before = au.recno();

    const ListWindow& writers = windowOf(u"AU", u'E');
    struct Case {
        QString text;
        QStringList found;
    };
    // The text is matched without regard to case or accents, and trailing spaces are dropped. The
    // results come in name order with accents folded, so "Ángel Luis" sorts among the A's. Ana
    // Belén is a performer and Anabel is deleted, so neither is found. An empty text finds all
    // five live writers.
    const Case cases[] = {
        { u"ana"_s, { u"ANA"_s, u"Ana María"_s, u"Juana Pérez"_s } },
        { u"ANA MARÍA  "_s, { u"Ana María"_s } },
        { u"ángel"_s, { u"Ángel Luis"_s } },
        { u"luis"_s, { u"Ángel Luis"_s, u"Luis"_s } }, // Á sorts with the A
        { u"belén"_s, {} }, // a performer, not a writer
        { u"anabel"_s, {} }, // deleted
        { QString(), { u"ANA"_s, u"Ana María"_s, u"Ángel Luis"_s, u"Juana Pérez"_s, u"Luis"_s } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const FoundRows rows = reference::WILDSEEK(writers, c.text);
        EXPECT_EQ(names(rows), c.found);
        EXPECT_EQ(au.orderName(), "INTERPRETE");
        EXPECT_EQ(au.recno(), before);
    }
    // A row: the name, the second value, the record number.
    const FoundRows rows = reference::WILDSEEK(writers, u"ana"_s);
    // For a writer, the second value is the subject. ANA was added without one, so hers is an
    // empty string.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0], (QVariantList { u"ANA"_s, QString(), qint64(ana) }));
    EXPECT_EQ(rows[1].at(1), QVariant(u"Poesía"_s));
}

TEST_F(ListDataTest, ScanRowsCarryEachListsValues)
{
    // The subject's usage counter is set to 12, and the found row carries it as the number 12.0
    // between the name and the record number.
    const std::uint32_t subject = add("MA", { { "MATIPO", u"S"_s }, { "MAMATERIA", u"Juegos"_s } });
    dbf::Table& ma = table("MA");
    ASSERT_TRUE(ma.goTo(subject).ok());
    ASSERT_TRUE(ma.putNumber("MANUMLIBR", 12).ok());
    ASSERT_TRUE(ma.commit().ok());
    // The same name under another kind must not be found by the software subjects' window.
    add("MA", { { "MATIPO", u"L"_s }, { "MAMATERIA", u"Juegos"_s } });
    const std::uint32_t label = add(
        "ED", { { "EDTIPO", u"D"_s }, { "EDNOMBRE", u"Sello"_s }, { "EDPAIS", u"Chile"_s }, { "EDURL", u"x.cl"_s } });
    const std::uint32_t collection = add("CL",
        { { "CLTIPO", u"V"_s }, { "CLNOMBRE", u"Cine negro"_s }, { "CLMATERIA", u"Negro"_s },
            { "CLEDITOR", u"Paramount"_s } });

    EXPECT_EQ(
        reference::WILDSEEK(windowOf(u"MA", u'S'), u"jue"_s), (FoundRows { { u"Juegos"_s, 12.0, qint64(subject) } }));
    EXPECT_EQ(reference::WILDSEEK(windowOf(u"ED", u'D'), u"sel"_s),
        (FoundRows { { u"Sello"_s, u"Chile"_s, u"x.cl"_s, qint64(label) } }));
    EXPECT_EQ(reference::WILDSEEK(windowOf(u"CL", u'V'), u"negro"_s),
        (FoundRows { { u"Cine negro"_s, u"Negro"_s, u"Paramount"_s, qint64(collection) } }));
    // The book collections' window finds nothing, since the only collection is a video one.
    EXPECT_TRUE(reference::WILDSEEK(windowOf(u"CL", u'L'), u"negro"_s).isEmpty());
}

// An address-book entry of a role: the name, the role flags, the notes.
std::uint32_t person(const QString& name, bool owner, bool centre, const QString& notes = {})
{
    const std::uint32_t r = add("AG", { { "PENOMBRE", name } });
    dbf::Table& ag = table("AG");
    EXPECT_TRUE(ag.goTo(r).ok());
    EXPECT_TRUE(ag.putLogical("PEPROPIET", owner).ok());
    EXPECT_TRUE(ag.putLogical("PECOMPRAS", centre).ok());
    if (!notes.isEmpty()) {
        EXPECT_TRUE(ag.putMemo("PENOTAS", kit::toAnsi(notes)).ok());
    }
    EXPECT_TRUE(ag.commit().ok());
    return r;
}

TEST_F(ListDataTest, TheScanOfTheSecondListsKeepsToTheirOwnEntries)
{
    const std::uint32_t english = add("ID", { { "IDIOMA", u"Inglés"_s } });
    add("ID", { { "IDIOMA", u"Español"_s } });
    const std::uint32_t vinyl = add("SM", { { "SMSOPORTE", u"Vinilo LP"_s } });
    add("SM", { { "SMSOPORTE", u"CD"_s } });
    // One name in the three roles: each list finds its own entry only.
    const std::uint32_t owner = person(u"Ana López"_s, true, false, u"Vecina\r\nsegundo piso"_s);
    const std::uint32_t contact = person(u"Ana López"_s, false, false);
    const std::uint32_t centre = person(u"Ana López"_s, false, true, u"Librería"_s);
    person(u"Juan"_s, false, false);

    struct Case {
        const char16_t* prefix;
        char16_t kind; // 0: a table of one list
        QString text;
        FoundRows rows;
    };
    const Case cases[] = {
        { u"ID", 0, u"glé"_s, { { u"Inglés"_s, qint64(english) } } },
        { u"ID", 0, u"alemán"_s, {} },
        { u"SM", 0, u"vinilo"_s, { { u"Vinilo LP"_s, qint64(vinyl) } } },
        { u"AG", u'P', u"lópez"_s, { { u"Ana López"_s, u"Vecina\r\nsegundo piso"_s, qint64(owner) } } },
        { u"AG", u'C', u"ANA"_s, { { u"Ana López"_s, QString(), qint64(contact) } } },
        { u"CC", u'O', u"ana"_s, { { u"Ana López"_s, u"Librería"_s, qint64(centre) } } },
        { u"AG", u'C', u"juan"_s, { { u"Juan"_s, QString(), qint64(contact + 2) } } },
        { u"AG", u'P', u"juan"_s, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((QString::fromUtf16(c.prefix) + u' ' + c.text).toStdString());
        const ListWindow* w = findListWindow(QString::fromUtf16(c.prefix), c.kind ? QChar(c.kind) : QChar());
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(reference::WILDSEEK(*w, c.text), c.rows);
    }
    // The same through the entry points: a table of one list takes no kind.
    registerListWindows({});
    EXPECT_EQ(callEntry(u"IDWILDSEEK"_s, { u"ingl"_s }).toList().size(), 1);
    EXPECT_EQ(callEntry(u"AGWILDSEEK"_s, { u"p"_s, u"ana"_s }).toList().size(), 1);
    EXPECT_TRUE(callEntry(u"AGWILDSEEK"_s, { QString(), u"ana"_s }).toList().isEmpty());
}

TEST_F(ListDataTest, ItemsListHoldsExactlyTheItemsCitingTheEntry)
{
    // Adds a book that cites one value in one field, with the title needed to tell the books
    // apart.
    auto book = [](const QString& field, const QString& value, const QString& title) {
        return add("LI", { { field.toLatin1().constData(), value }, { "LITITULO", title } });
    };
    const std::uint32_t b1 = book(u"LIAUTOR"_s, u"Ana"_s, u"Uno"_s);
    const std::uint32_t b2 = book(u"LIAUTOR"_s, u"ana"_s, u"Dos"_s);
    book(u"LIAUTOR"_s, u"Ana María"_s, u"Tres"_s);
    book(u"LIAUTOR"_s, u"Anabel"_s, u"Cuatro"_s);
    const std::uint32_t l1 = book(u"LIUBICACI"_s, u"Salón"_s, u"Cinco"_s);
    book(u"LIUBICACI"_s, u"Salón 2"_s, u"Seis"_s);
    const std::uint32_t p1 = book(u"LIEDITOR"_s, u"Alianza"_s, u"Siete"_s);
    book(u"LIEDITOR"_s, u"Alianza Editorial"_s, u"Ocho"_s);
    // A software location longer than the software's field (40) is cited
    // cut to it.
    const QString longPlace = u"Armario grande del pasillo, estante de arriba a la izquierda"_s;
    ASSERT_GT(longPlace.size(), 40);
    const std::uint32_t s1 = add("SO", { { "SOGUARDADO", longPlace.left(40) }, { "SOTITULO", u"Juego"_s } });
    add("SO", { { "SOGUARDADO", u"Armario grande"_s }, { "SOTITULO", u"Otro"_s } });
    const std::uint32_t d1 = add("MU", { { "MUAUTOR2", u"Falla"_s }, { "MUTITULO", u"Amor brujo"_s } });
    add("MU", { { "MUAUTOR", u"Falla"_s }, { "MUTITULO", u"No es el compositor"_s } });

    struct Case {
        const char16_t* prefix;
        char16_t kind;
        QString name;
        std::set<std::uint32_t> items;
    };
    // Names are matched whole and without regard to case, so "Ana" finds "Ana" and "ana" but not
    // "Ana María" or "Anabel", and "Salón" leaves out "Salón 2". Ana María's book is the one added
    // right after b2, hence b2 + 1.
    const Case cases[] = {
        { u"AU", u'E', u"Ana"_s, { b1, b2 } },
        { u"AU", u'E', u"ANA MARÍA"_s, { b2 + 1 } },
        { u"UB", u'L', u"Salón"_s, { l1 } },
        { u"ED", u'L', u"Alianza"_s, { p1 } },
        { u"UB", u'S', longPlace, { s1 } },
        { u"AU", u'C', u"Falla"_s, { d1 } },
        { u"AU", u'E', u"Nadie"_s, {} },
    };
    for (const Case& c : cases) {
        const ListWindow& w = windowOf(c.prefix, c.kind);
        SCOPED_TRACE((w.list->module + u' ' + c.name).toStdString());
        dbf::Table& t = table(w.items.alias.toStdString().c_str());
        // scopeItems limits the items table to the citing records and leaves it on the first of
        // them. The loop then walks the scope to its end.
        ASSERT_TRUE(reference::scopeItems(w, c.name));
        std::set<std::uint32_t> found;
        while (!t.eof()) {
            found.insert(t.recno());
            ASSERT_TRUE(t.skip(1).ok());
        }
        // The scope is cleared before the next case, which may use the same items table.
        t.clearScopes();
        EXPECT_EQ(found, c.items);
    }
}

class ListPrintTest : public ListDataTest {
protected:
    QString ini = QString::fromStdString((folder.path() / "kestrova.ini").string());
    QString file = QString::fromStdString((folder.path() / "list.txt").string());

    // Report choices are stored in this fixture's ini file while the test runs. The destructor
    // empties the setting again.
    ListPrintTest() { reports::environment().cIniFile = ini; }
    ~ListPrintTest() override { reports::environment().cIniFile.clear(); }

    // Prints the list of `w` to the text file; the file's lines.
    QStringList print(const ListWindow& w)
    {
        // The report's columns and key come from the window, and it is sent to the text file with
        // every font set to one monospaced face.
        auto informe = reports::TInforme::New(
            reference::reportColumns(w), w.list->reportKey, QStringList { u"DejaVu Sans Mono"_s });
        informe->nDevice = reports::TInforme::TextFile;
        informe->cTextFile = file;
        for (auto& face : informe->acFont)
            face = u"DejaVu Sans Mono"_s;
        reference::printList(*informe, w);
        QString text = fromCp437(testsupport::readFile(file));
        // Lines are split on any run of CR and LF, so blank lines are dropped and the indexes
        // count printed lines only.
        return text.split(QRegularExpression(u"[\r\n]+"_s), Qt::SkipEmptyParts);
    }
    // The index of the first line containing the text, or -1 if no line does.
    static int lineOf(const QStringList& lines, const QString& text)
    {
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].contains(text))
                return i;
        return -1;
    }
};

TEST_F(ListPrintTest, ThePrintedListHasTheKindsEntriesInNameOrderAndTheTotal)
{
    add("AU", { { "AUCATEGOR", u"E"_s }, { "AUNOMBRE", u"Zorrilla"_s }, { "AULOCALI", u"Valladolid"_s } });
    add("AU", { { "AUCATEGOR", u"E"_s }, { "AUNOMBRE", u"Baroja"_s } });
    // A composer, which the writers' list must leave out.
    add("AU", { { "AUCATEGOR", u"C"_s }, { "AUNOMBRE", u"Albeniz"_s } });
    add("AU", { { "AUCATEGOR", u"E"_s }, { "AUNOMBRE", u"Machado"_s } });
    dbf::Table& au = table("AU");
    // As in the scan, printing must restore the order and record found here. The order's name is
    // expected back as its first ten characters, "COMPOSITOR".
    ASSERT_TRUE(au.selectOrder("COMPOSITORES").ok());
    ASSERT_TRUE(au.goTop().ok());
    const std::uint32_t before = au.recno();

    const QStringList lines = print(windowOf(u"AU", u'E'));
    const int baroja = lineOf(lines, u"Baroja"_s);
    const int machado = lineOf(lines, u"Machado"_s);
    const int zorrilla = lineOf(lines, u"Zorrilla"_s);
    ASSERT_GE(baroja, 0) << lines.join(u'\n').toStdString();
    EXPECT_LT(baroja, machado);
    EXPECT_LT(machado, zorrilla);
    EXPECT_EQ(lineOf(lines, u"Albeniz"_s), -1);
    EXPECT_TRUE(lines[zorrilla].contains(u"Valladolid"_s));
    const int total = lineOf(lines, u"Total escritores:"_s);
    ASSERT_GT(total, zorrilla);
    // The total counts the three writers only. simplified() folds the padding between the label
    // and the number.
    EXPECT_TRUE(lines[total].simplified().endsWith(u"Total escritores: 3"_s)) << lines[total].toStdString();
    EXPECT_EQ(au.orderName(), "COMPOSITOR");
    EXPECT_EQ(au.recno(), before);
    // The choices are stored under the kind's own report key.
    EXPECT_TRUE(kit::PrivateProfile(ini).read(u"Report"_s, u"AULIReport"_s).has_value());
    EXPECT_FALSE(kit::PrivateProfile(ini).read(u"Report"_s, u"AUMCReport"_s).has_value());
}

TEST_F(ListPrintTest, EachListPrintsItsOwnTotalLine)
{
    add("ED", { { "EDTIPO", u"S"_s }, { "EDNOMBRE", u"Sierra"_s } });
    add("CL", { { "CLTIPO", u"D"_s }, { "CLNOMBRE", u"Grandes éxitos"_s } });
    add("MA", { { "MATIPO", u"I"_s }, { "MAMATERIA", u"Noticias"_s } });
    add("MA", { { "MATIPO", u"I"_s }, { "MAMATERIA", u"Deportes"_s } });
    add("UB", { { "UBTIPO", u"V"_s }, { "UBUBICACI", u"Mueble"_s } });
    struct Case {
        const char16_t* prefix;
        char16_t kind;
        const char16_t* total;
    };
    const Case cases[] = {
        { u"ED", u'S', u"Total compañías de software: 1" },
        { u"CL", u'D', u"Total colecciones 1" },
        { u"MA", u'I', u"Total materias de internet: 2" },
        { u"UB", u'V', u"Total ubicaciones de videos: 1" },
        { u"UB", u'L', u"Total ubicaciones de libros: 0" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.total).toStdString());
        const QString total = QString::fromUtf16(c.total);
        const QStringList lines = print(windowOf(c.prefix, c.kind));
        // The total line is found by its text up to the last space, as in "Total compañías de
        // software:", and then compared whole. The collections' total has no colon.
        const int at = lineOf(lines, total.left(total.lastIndexOf(u' ')));
        ASSERT_GE(at, 0) << lines.join(u'\n').toStdString();
        EXPECT_EQ(lines[at].simplified(), total);
    }
}

TEST_F(ListPrintTest, TheSecondListsPrintTheirOwnEntriesAndTotalsOrNone)
{
    add("ID", { { "IDIOMA", u"Portugués"_s } });
    add("ID", { { "IDIOMA", u"Alemán"_s } });
    add("SM", { { "SMSOPORTE", u"Casete"_s } });
    add("CA", { { "TIPO", u"O"_s }, { "CATEGORIA", u"Tenis"_s } });
    person(u"Rosa Owner"_s, true, false);
    person(u"Pablo Owner"_s, true, false);
    person(u"Carla Contact"_s, false, false);
    person(u"Tienda Centre"_s, false, true);
    struct Case {
        const char16_t* prefix;
        char16_t kind;
        // Each name is looked for by its first ten characters, as in "Pablo Owne", and each must
        // come on a later line than the one before it.
        QStringList names; // in the printed order
        // Names of the other roles, which must not appear in this role's list.
        QStringList absent;
        // The language, music support and category lists print no total line. For the others, the
        // total must come after the last name.
        const char16_t* total; // empty: no closing line
    };
    const Case cases[] = {
        { u"ID", 0, { u"Alemán"_s, u"Portugués"_s }, {}, u"" },
        { u"SM", 0, { u"Casete"_s }, {}, u"" },
        { u"CA", u'O', { u"Tenis"_s }, {}, u"" },
        { u"AG", u'P', { u"Pablo Owner"_s, u"Rosa Owner"_s }, { u"Carla"_s, u"Tienda"_s }, u"Total propietarios: 2" },
        { u"AG", u'C', { u"Carla Contact"_s }, { u"Owner"_s, u"Tienda"_s }, u"Total contactos: 1" },
        { u"CC", u'O', { u"Tienda Centre"_s }, { u"Owner"_s, u"Carla"_s }, u"Total centros de compra: 1" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.prefix).toStdString());
        const ListWindow* w = findListWindow(QString::fromUtf16(c.prefix), c.kind ? QChar(c.kind) : QChar());
        ASSERT_NE(w, nullptr);
        const QStringList lines = print(*w);
        int previous = -1;
        // The address book's columns are ten characters wide.
        for (const QString& name : c.names) {
            const int at = lineOf(lines, name.left(10));
            EXPECT_GT(at, previous) << name.toStdString() << '\n' << lines.join(u'\n').toStdString();
            previous = at;
        }
        for (const QString& name : c.absent)
            EXPECT_EQ(lineOf(lines, name), -1) << name.toStdString();
        const QString total = QString::fromUtf16(c.total);
        if (total.isEmpty()) {
            EXPECT_EQ(lineOf(lines, u"Total"_s), -1);
        } else {
            const int at = lineOf(lines, total.left(total.lastIndexOf(u' ')));
            ASSERT_GT(at, previous);
            EXPECT_EQ(lines[at].simplified(), total);
        }
    }
}

TEST_F(ListPrintTest, AnEmptyListOfLanguagesPrintsAnEmptyListWithoutATotal)
{
    // Run over the empty folder, so the list has no entries.
    const QStringList lines = print(*findListWindow(u"ID"_s, QChar()));
    EXPECT_EQ(lineOf(lines, u"Total"_s), -1);
    // The title row is there; no entry follows it.
    EXPECT_GE(lineOf(lines, u"Idioma"_s), 0) << lines.join(u'\n').toStdString();
}

} // namespace
