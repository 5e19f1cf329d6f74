// The software's printing: report kinds, record card and loan receipt.
#include "catalogues/software_print.h"

#include "catalogues/itemprint.h"
#include "catalogues/software.h"
#include "platform/dbf/table.h"

using namespace Qt::Literals::StringLiterals;
using namespace itemprint;
using reports::TInforme;
using reports::TReport;

namespace {

Cell yesNoOf(int column, const char* name)
{
    return computed(column, [name](const dbf::Table& t) { return QVariant(yesNo(t.logical(name))); });
}

PrintDescription makeDescription()
{
    PrintDescription d;
    d.alias = u"SO"_s;
    d.titleField = u"SOTITULO"_s;
    d.pictureField = u"SOIMAGEN"_s;
    d.emptyMessage = u"No hay ningún software registrado."_s;
    d.closing = u"Total software: "_s;
    d.columns = softwareReportColumns;
    d.kinds = {
        allKind(100),
        nameKind(101, "MATERIA", 102, listOf("MA", "SMATERIA", "MAMATERIA")),
        nameKind(103, "PROPIETARIO", 104, listOf("AG", "PROPIETARIOS", "PENOMBRE")),
        nameKind(114, "UBICACION", 115, listOf("UB", "SUBICACION", "UBUBICACI")),
        nameKind(105, "EDITOR", 106, listOf("ED", "EDSOFTWARE", "EDNOMBRE")),
        dateKind(107, "FCHCOMPRA", 108, 109, 116, 117),
        lentKind(110, "PRESTADOS"),
        cardKind(111, 112),
        receiptKind(113),
    };

    auto L = [](int column, const QString& text) { return label(column, text); };
    auto F = [](int column, const QString& name) { return field(column, name); };
    d.card.title2 = u"Ficha de la aplicación"_s;
    // The label columns are as wide as the longest label ("Centro Compra:").
    d.card.widths = { 15, 28, 15, 28 };
    d.card.rows = {
        { L(1, u"Código:"_s), F(2, u"SOCODIGO"_s), L(3, u"Nombre:"_s), F(4, u"SOTITULO"_s) },
        { L(1, u"Materia:"_s), F(2, u"SOMATERIA"_s), L(3, u"Idioma:"_s), F(4, u"SOIDIOMA"_s) },
        { L(1, u"Propietario:"_s), F(2, u"SOPROPIET"_s), L(3, u"Ubicación:"_s), F(4, u"SOGUARDADO"_s) },
        {},
        {},
        { L(1, u"Compañía:"_s), F(2, u"SOEDITOR"_s), L(3, u"Nº Serie:"_s), F(4, u"SONUMSER"_s) },
        { L(1, u"Entorno:"_s),
            computed(2, [](const dbf::Table& t) { return QVariant(softwareEnvironmentName(t.number("SOENTORNO6"))); }),
            L(3, u"Demo:"_s), yesNoOf(4, "SODEMO") },
        {},
        {},
        { L(1, u"Disquette:"_s), yesNoOf(2, "SODISCOS"), L(3, u"Nº Discos:"_s), F(4, u"SONUMDISK"_s) },
        { L(1, u"CD:"_s), yesNoOf(2, "SOCD"), L(3, u"Título CD:"_s), F(4, u"SOUBICACI"_s) },
        { L(3, u"Dir/Nombre:"_s), F(4, u"SONOMDIR"_s) },
        {},
        {},
        { L(1, u"Centro Compra:"_s), F(2, u"SOPROVEED"_s) },
        { L(1, u"Fch. Compra:"_s), F(2, u"SOFCHCOMP"_s), L(3, u"Precio:"_s),
            field(4, u"SOPRECIO"_s, 1, u"@E 999,999.99"_s) },
    };
    d.card.memoField = u"SODESCRI"_s;
    d.card.memoHeading = u"Descripción"_s;

    d.receipt.title2 = u"Justificante de préstamo de la aplicación"_s;
    d.receipt.widths = { 20, 60 };
    auto R = [](const QString& text) { return label(1, text, 1); };
    d.receipt.rows = {
        { R(u"Código:"_s), F(2, u"SOCODIGO"_s) },
        { R(u"Nombre:"_s), F(2, u"SOTITULO"_s) },
        {},
        {},
        { R(u"Propietario:"_s), F(2, u"SOPROPIET"_s) },
        { R(u"Fecha de Compra:"_s), F(2, u"SOFCHCOMP"_s) },
        {},
        {},
        { L(1, u"Este software ha sido objeto del siguiente préstamo:"_s) },
        {},
        { R(u"Prestatario:"_s), F(2, u"SOPRESTAD"_s) },
        { R(u"Fecha de Préstamo:"_s), F(2, u"SOFECHA"_s) },
        {},
        { L(1, u"Firma del Prestatario:"_s) },
    };
    return d;
}

} // namespace

reports::ReportColumns softwareReportColumns()
{
    reports::ReportColumns c;
    c.add(u"SOCODIGO"_s, u"Código"_s, 10);
    c.add(u"SOTITULO"_s, u"Nombre"_s, 20);
    c.add(u"SODESCRI"_s, u"Descripción"_s, 20);
    c.add(u"SOMATERIA"_s, u"Materia"_s, 10);
    c.add(u"SOIDIOMA"_s, u"Idioma"_s, 10);
    c.add(u"SOPROPIET"_s, u"Propietario"_s, 10);
    c.add(u"SOGUARDADO"_s, u"Ubicación"_s, 10);
    c.add(u"SOEDITOR"_s, u"Compañía"_s, 10);
    c.add(u"SONUMSER"_s, u"Nº Serie"_s, 10);
    c.add(u"SOENTORNO6"_s, u"Entorno"_s, 10, u"SO01"_s);
    c.add(u"SODEMO"_s, u"Demo"_s, 10, u"SO02"_s);
    c.add(u"SODISCOS"_s, u"Disquette"_s, 10, u"SO03"_s);
    c.add(u"SOCD"_s, u"CD"_s, 10, u"SO04"_s);
    c.add(u"SOUBICACI"_s, u"Título CD"_s, 10);
    c.add(u"SONOMDIR"_s, u"Dir./Nombre CD"_s, 10);
    c.add(u"SOFCHCOMP"_s, u"Fch.Compra"_s, 10);
    c.add(u"SOPROVEED"_s, u"Centro Compra"_s, 10);
    c.add(u"SOPRECIO"_s, u"Precio"_s, 10, u"@E 999,999.99"_s, true);
    c.add(u"SOFECHA"_s, u"Fch.Préstamo"_s, 10);
    c.add(u"SOPRESTAD"_s, u"Prestatario"_s, 10);
    return c;
}

const PrintDescription& softwarePrintDescription()
{
    static const PrintDescription d = makeDescription();
    return d;
}

void SOIMPRIMIR(kit::TXBrowse* grid) { IMPRIMIR(softwarePrintDescription(), grid); }
void SOIMPRIMIRFICHA(TInforme& informe, bool picture) { IMPRIMIRFICHA(softwarePrintDescription(), informe, picture); }
void SOIMPRIMIRFICHA2(TReport& report, std::uint32_t recno, bool picture)
{
    IMPRIMIRFICHA2(softwarePrintDescription(), report, recno, picture);
}
void SOIMPRIMIRJUSTIF() { IMPRIMIRJUSTIF(softwarePrintDescription()); }
void SOIMPRIMIRJUSTIF2(TReport& report, std::uint32_t recno)
{
    IMPRIMIRJUSTIF2(softwarePrintDescription(), report, recno);
}

void registerSoftwarePrintEntries() { registerPrintEntries(softwarePrintDescription()); }
