// The internet addresses' printing: report kinds and the record card.
#include "catalogues/internet_print.h"

#include "catalogues/internet_form.h"
#include "catalogues/itemprint.h"
#include "platform/dbf/table.h"

using namespace Qt::Literals::StringLiterals;
using namespace itemprint;
using reports::TInforme;
using reports::TReport;

namespace {

// A rating as its digit; empty outside 1 to 5.
Cell rating(int column, const char* name)
{
    // The cell is computed from the table at print time; the range tests come first, so the cast
    // is reached only for values from 1 to 5. A stored 3.0 prints "3", while 2.5, 0 or 6 print
    // empty.
    return computed(column, [name](const dbf::Table& t) {
        const double v = t.number(name);
        return QVariant(
            v >= 1 && v <= 5 && v == static_cast<int>(v) ? QString::number(static_cast<int>(v)) : QString());
    });
}

// Called only once, by internetPrintDescription, which keeps the result for every printing entry.
PrintDescription makeDescription()
{
    PrintDescription d;
    d.alias = u"IN"_s;
    d.titleField = u"INNOMBRE"_s;
    d.emptyMessage = u"No hay ninguna dirección registrada."_s;
    d.closing = u"Total direcciones de internet: "_s;
    d.columns = internetReportColumns;
    // The service kind lists the same six fixed texts as the form's radio group, in the same
    // order.
    ListSource services;
    services.fixed = internetServices();
    // Five kinds: all addresses, by subject (names from the list that listOf builds), by service,
    // by visit date, and the record card.
    d.kinds = {
        allKind(100),
        nameKind(101, "MATERIA", 102, listOf("MA", "IMATERIA", "MAMATERIA")),
        nameKind(103, "SERVICIO", 104, services),
        dateKind(105, "FCHVISITA", 106, 107, 109, 110),
        cardKind(108),
    };
    // L and F only shorten the card rows below: a label cell and a stored-field cell at a given
    // column.
    auto L = [](int column, const QString& text) { return label(column, text); };
    auto F = [](int column, const QString& name) { return field(column, name); };
    d.card.title2 = u"Ficha del sitio web"_s;
    // The label columns are as wide as the longest label ("Val.Contenido:").
    d.card.widths = { 15, 28, 15, 28 };
    // Each row places its cells in columns 1 to 4. Rows with no cells print as blank lines between
    // the groups of the card.
    d.card.rows = {
        { L(1, u"Código:"_s), F(2, u"INCODIGO"_s) },
        { L(1, u"Título:"_s), F(2, u"INNOMBRE"_s), L(3, u"Direc.URL:"_s), F(4, u"INDIRECC"_s) },
        { L(1, u"Servicio:"_s), F(2, u"INSERVIC"_s), L(3, u"Idioma:"_s), F(4, u"INIDIOMAC"_s) },
        { L(1, u"Materia:"_s), F(2, u"INMATERIA"_s), L(3, u"Fch. Visita:"_s), F(4, u"INFCHVIS"_s) },
        {},
        {},
        { L(1, u"Val.Global:"_s), rating(2, "INVALORAC") },
        { L(1, u"Val.Diseño:"_s), rating(2, "INDISENO"), L(3, u"Val.Contenido:"_s), rating(4, "INCONTENI") },
        {},
        {},
        { L(1, u"E-mail:"_s), F(2, u"INEMAIL"_s) },
    };
    d.card.memoField = u"INDESCRI"_s;
    d.card.memoHeading = u"Descripción"_s;
    return d;
}

} // namespace

// Twelve columns in the order the lists offer them; the three ratings carry the picture "@E
// 99,999", the others print as stored.
reports::ReportColumns internetReportColumns()
{
    reports::ReportColumns c;
    c.add(u"INCODIGO"_s, u"Código"_s, 10);
    c.add(u"INNOMBRE"_s, u"Título"_s, 20);
    c.add(u"INDIRECC"_s, u"Dirección URL"_s, 20);
    c.add(u"INSERVIC"_s, u"Servicio"_s, 10);
    c.add(u"INIDIOMAC"_s, u"Idioma"_s, 10);
    c.add(u"INMATERIA"_s, u"Materia"_s, 10);
    c.add(u"INFCHVIS"_s, u"Fch.Visita"_s, 10);
    c.add(u"INDISENO"_s, u"V.Diseño"_s, 10, u"@E 99,999"_s);
    c.add(u"INCONTENI"_s, u"V.Contenido"_s, 10, u"@E 99,999"_s);
    c.add(u"INVALORAC"_s, u"V.Global"_s, 10, u"@E 99,999"_s);
    c.add(u"INEMAIL"_s, u"E-mail"_s, 10);
    c.add(u"INDESCRI"_s, u"Descripción"_s, 10);
    return c;
}

// A function-local static: built on the first call, then shared by the report dialog, both card
// entries and the registration.
const PrintDescription& internetPrintDescription()
{
    static const PrintDescription d = makeDescription();
    return d;
}

// Each entry only hands the shared description to the generic itemprint routine of the same name.
void INIMPRIMIR(kit::TXBrowse* grid) { IMPRIMIR(internetPrintDescription(), grid); }
void INIMPRIMIRFICHA(TInforme& informe) { IMPRIMIRFICHA(internetPrintDescription(), informe, false); }
void INIMPRIMIRFICHA2(TReport& report, std::uint32_t recno)
{
    IMPRIMIRFICHA2(internetPrintDescription(), report, recno, false);
}

void registerInternetPrintEntries() { registerPrintEntries(internetPrintDescription()); }
