// The books' printing: their report kinds, record card and loan receipt,
// described for the catalogues' print code.
#include "catalogues/libros_print.h"

#include "catalogues/itemprint.h"

using namespace Qt::Literals::StringLiterals;
using reports::TInforme;
using reports::TReport;

namespace {

using namespace itemprint;

// Makes a label cell at the given column from UTF-16 text. The font defaults to 2, and the receipt
// rows pass 1.
Cell L(int column, const char16_t* text, int font = 2)
{
    return itemprint::label(column, QString::fromUtf16(text), font);
}
// Makes a field cell from a Latin-1 field name, always passing 1 as the third argument, with an
// optional picture.
Cell F(int column, const char* name, const QString& picture = {})
{
    return itemprint::field(column, QString::fromLatin1(name), 1, picture);
}

// Fills the print description: the alias and texts, the report kinds, the record card and the loan
// receipt.
itemprint::PrintDescription makeDescription()
{
    itemprint::PrintDescription d;
    d.alias = u"LI"_s;
    d.titleField = u"LITITULO"_s;
    d.pictureField = u"LIIMAGEN"_s;
    d.emptyMessage = u"No hay ningún libro registrado."_s;
    d.closing = u"Total libros: "_s;
    // Assigns booksReportColumns itself, without calling it, so the column list is made only when
    // the print code calls d.columns.
    d.columns = booksReportColumns;
    // Kind numbers follow this list from 1, so the six nameKind entries are kinds 2 to 7. toChoice
    // indexes its names array in exactly that order: subject, owner, location, author, collection,
    // publisher. Reordering either list breaks the mapping.
    d.kinds = {
        allKind(100),
        nameKind(101, "MATERIA", 102, listOf("MA", "LMATERIA", "MAMATERIA")),
        nameKind(103, "PROPIETARIO", 104, listOf("AG", "PROPIETARIOS", "PENOMBRE")),
        nameKind(120, "UBICACION", 121, listOf("UB", "LUBICACION", "UBUBICACI")),
        nameKind(105, "AUTOR", 106, listOf("AU", "ESCRITORES", "AUNOMBRE")),
        nameKind(107, "COLECCION", 108, listOf("CL", "COLIBROS", "CLNOMBRE")),
        nameKind(109, "EDITOR", 110, listOf("ED", "EDLIBROS", "EDNOMBRE")),
        yearKind(111, "ANOEDIC", 112),
        dateKind(113, "FCHCOMPRA", 114, 115, 122, 123),
        lentKind(116, "PRESTADOS"),
        cardKind(117, 118),
        receiptKind(119),
    };

    // The label columns are as wide as the longest label ("Encuadernación:"),
    // so no label runs into its value.
    d.card.title2 = u"Ficha del libro"_s;
    // Columns 1 and 3 hold labels and columns 2 and 4 hold values, matching the L(1), F(2), L(3),
    // F(4) cells of each row.
    d.card.widths = { 15, 28, 15, 28 };
    // The empty rows print as blank lines between the groups of fields.
    d.card.rows = {
        { L(1, u"Código:"), F(2, "LICODIGO"), L(3, u"Título:"), F(4, "LITITULO") },
        { L(1, u"Tít. Orig.:"), F(2, "LITITORIG"), L(3, u"Autor:"), F(4, "LIAUTOR") },
        { L(1, u"Materia:"), F(2, "LIMATERIA"), L(3, u"Idioma:"), F(4, "LIIDIOMA") },
        { L(1, u"Propietario:"), F(2, "LIPROPIET"), L(3, u"Ubicación:"), F(4, "LIUBICACI") },
        {},
        {},
        { L(1, u"Editorial:"), F(2, "LIEDITOR") },
        { L(1, u"Ciudad:"), F(2, "LICIUDAD"), L(3, u"I.S.B.N.:"), F(4, "LIISBN") },
        { L(1, u"Año Edición:"), F(2, "LIANOEDIC"), L(3, u"Nº Edición:"), F(4, "LINUMEDIC") },
        { L(1, u"Nº Páginas:"), F(2, "LIPAGINAS"), L(3, u"Encuadernación:"), F(4, "LIENCUAD") },
        {},
        {},
        { L(1, u"Colección:"), F(2, "LICOLECC") },
        { L(1, u"Nº Tomos:"), F(2, "LINUMTOMOS"), L(3, u"Tomo Nº:"), F(4, "LIESTETOMO") },
        {},
        {},
        { L(1, u"Centro Compra:"), F(2, "LIPROVEED") },
        { L(1, u"Fch. Compra:"), F(2, "LIFCHADQ"), L(3, u"Precio:"), F(4, "LIPRECIO", u"@E 999,999.99"_s) },
        { L(1, u"Fch. Lectura:"), F(2, "LIFCHLEC"), L(3, u"Valoracióm:"), F(4, "LIVALORACI") },
    };
    // After the rows, the card prints the LIOBSERV memo under the Comentarios heading.
    d.card.memoField = u"LIOBSERV"_s;
    d.card.memoHeading = u"Comentarios"_s;

    d.receipt.title2 = u"Justificante de préstamo del libro"_s;
    // The receipt has only a label column and a value column; every labelled row except the prompt
    // lines uses font 1.
    d.receipt.widths = { 20, 60 };
    d.receipt.rows = {
        { L(1, u"Código:", 1), F(2, "LICODIGO") },
        { L(1, u"Título:", 1), F(2, "LITITULO") },
        { L(1, u"Autor:", 1), F(2, "LIAUTOR") },
        { L(1, u"I.S.B.N.:", 1), F(2, "LIISBN") },
        { L(1, u"Propietario:", 1), F(2, "LIPROPIET") },
        { L(1, u"Fecha de Compra:", 1), F(2, "LIFCHADQ") },
        {},
        {},
        { L(1, u"Este libro ha sido objeto del siguiente préstamo:") },
        {},
        { L(1, u"Prestatario:", 1), F(2, "LIPRESTAD") },
        { L(1, u"Fecha de Préstamo:", 1), F(2, "LIFECHAPR") },
        {},
        { L(1, u"Firma del Prestatario:") },
    };
    return d;
}

// The choice of the generic first page from the books' own.
itemprint::Choice toChoice(const BooksChoice& c)
{
    // Translates the books' own page choice into the generic one; only the chosen list's name is
    // carried over.
    itemprint::Choice g;
    g.kind = c.kind;
    // Kinds 2 to 7 pick their name by offset. For example, kind 5 reads names[3], the author. For
    // any other kind, g.name stays as Choice built it.
    const QString* names[] = { &c.subject, &c.owner, &c.location, &c.author, &c.collection, &c.publisher };
    if (c.kind >= 2 && c.kind <= 7)
        g.name = *names[c.kind - 2];
    // The year, the date range and the cover flag are copied whatever the kind.
    g.year = c.year;
    g.from = c.from;
    g.to = c.to;
    g.picture = c.cover;
    return g;
}

} // namespace

const itemprint::PrintDescription& booksPrintDescription()
{
    // The description is built on the first call and shared by every later one.
    static const itemprint::PrintDescription d = makeDescription();
    return d;
}

// Each column is added as a field, a heading and a width. Width is 10 except 20 for the two
// titles, and the numeric columns carry an edit picture.
reports::ReportColumns booksReportColumns()
{
    reports::ReportColumns c;
    c.add(u"LICODIGO"_s, u"Código"_s, 10);
    c.add(u"LITITULO"_s, u"Título"_s, 20);
    c.add(u"LITITORIG"_s, u"Tít. Original"_s, 20);
    c.add(u"LIAUTOR"_s, u"Autor"_s, 10);
    c.add(u"LIMATERIA"_s, u"Materia"_s, 10);
    c.add(u"LIIDIOMA"_s, u"Idioma"_s, 10);
    c.add(u"LIPROPIET"_s, u"Propietario"_s, 10);
    c.add(u"LIUBICACI"_s, u"Ubicación"_s, 10);
    c.add(u"LIEDITOR"_s, u"Editorial"_s, 10);
    c.add(u"LINUMEDIC"_s, u"Nº Edic."_s, 10);
    c.add(u"LIISBN"_s, u"I.S.B.N."_s, 10);
    c.add(u"LIANOEDIC"_s, u"Año Edic."_s, 10);
    c.add(u"LICIUDAD"_s, u"Ciudad"_s, 10);
    c.add(u"LIENCUAD"_s, u"Encuadernación"_s, 10);
    c.add(u"LIPAGINAS"_s, u"Nº Pág."_s, 10, u"@E 99,999"_s);
    c.add(u"LICOLECC"_s, u"Colección"_s, 10);
    c.add(u"LINUMTOMOS"_s, u"Nº Tomos"_s, 10, u"@E 99,999"_s);
    c.add(u"LIESTETOMO"_s, u"Tomo Nº"_s, 10, u"@E 99,999"_s);
    c.add(u"LIFCHADQ"_s, u"Fch.Compra"_s, 10);
    c.add(u"LIPROVEED"_s, u"Centro Compra"_s, 10);
    c.add(u"LIPRECIO"_s, u"Precio"_s, 10, u"@E 999,999.99"_s, true);
    c.add(u"LIFECHAPR"_s, u"Fch.Préstamo"_s, 10);
    c.add(u"LIPRESTAD"_s, u"Prestatario"_s, 10);
    c.add(u"LIVALORACI"_s, u"Valoración"_s, 10);
    c.add(u"LIFCHLEC"_s, u"Fch.Lectura"_s, 10);
    c.add(u"LIOBSERV"_s, u"Comentarios"_s, 10);
    return c;
}

// Prints the chosen kind after translating the books' choice with toChoice.
void printBooks(TInforme& informe, const BooksChoice& choice)
{
    itemprint::printChoice(booksPrintDescription(), informe, toChoice(choice));
}

// The print entries below each hand the shared books description to the matching itemprint call.
void LIIMPRIMIR(kit::TXBrowse* grid) { itemprint::IMPRIMIR(booksPrintDescription(), grid); }

void LIIMPRIMIRFICHA(TInforme& informe, bool cover)
{
    itemprint::IMPRIMIRFICHA(booksPrintDescription(), informe, cover);
}

void LIIMPRIMIRFICHA2(TReport& report, std::uint32_t recno, bool cover)
{
    itemprint::IMPRIMIRFICHA2(booksPrintDescription(), report, recno, cover);
}

void LIIMPRIMIRJUSTIF() { itemprint::IMPRIMIRJUSTIF(booksPrintDescription()); }

void LIIMPRIMIRJUSTIF2(TReport& report, std::uint32_t recno)
{
    itemprint::IMPRIMIRJUSTIF2(booksPrintDescription(), report, recno);
}

// Defines the print entries from the same description the wrappers above use.
void registerBooksPrintEntries() { itemprint::registerPrintEntries(booksPrintDescription()); }
