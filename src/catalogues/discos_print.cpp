// The discs' printing: report kinds, the card with its tracks, the receipt.
#include "catalogues/discos_print.h"

#include "catalogues/itemprint.h"
#include "data/tags.h"
#include "datacmd/areas.h"
#include "platform/dbf/codepage.h"
#include "platform/dbf/table.h"
#include "platform/kit/ansi.h"
#include "platform/kit/errorlog.h"

using namespace Qt::Literals::StringLiterals;
using namespace itemprint;
using reports::TInforme;
using reports::TReport;

namespace {

// The card's columns: label, number, value, label, value, duration and
// language of the tracks. The first is wide enough for its longest label
// ("Centro Compra:").
const std::vector<int> kCardWidths = { 15, 3, 25, 12, 13, 5, 10 };

// The upper-cased text of a field without its trailing blanks, as the tags
// compare names.
QString upperText(const dbf::Table& t, const char* name) { return fieldText(t, name).toUpper(); }

// The tracks of the disc on the card: those carrying its code as the index
// stores it, in track order. A disc without a code owns no tracks.
void sayTracks(TReport& r, dbf::Table& disc)
{
    // The tracks live in the work area "CD". The code is read padded, as the index keys it, and
    // also trimmed, so a code of blanks counts as no code. Without that area nothing is printed.
    dbf::Table* tracks = data::workAreas().find("CD");
    const std::string code(disc.text("MUCODIGO"));
    if (!tracks || fieldText(disc, "MUCODIGO").isEmpty())
        return;
    // Held until the function returns, across every early exit below.
    KeepPosition keep(*tracks);
    // Each step runs only while the previous one succeeded, so the message reported is the one
    // from the first failure.
    dbf::Status s = data::selectOrder(*tracks, "CDMUCODIGO");
    // The whole padded code, so the code "12" never takes the tracks of "123".
    const auto key = dbf::KeyValue::ofText(dbf::upper(code));
    // Top and bottom scope on the same key limit the order to the tracks of this one disc; goTop
    // then lands on the first of them.
    if (s.ok())
        s = tracks->setTopScope(key);
    if (s.ok())
        s = tracks->setBottomScope(key);
    if (s.ok())
        s = tracks->goTop();
    if (!s.ok()) {
        kit::reportUnexpected(u"MUIMPRIMIRFICHA"_s, QString::fromStdString(s.message()));
        return;
    }
    // A disc with no tracks gets no "Canciones" heading at all.
    if (tracks->eof())
        return;
    emptyLines(r, 2);
    sayRow(r, *tracks, { label(1, u"Canciones"_s) });
    emptyLines(r, 1);
    sayRow(r, *tracks,
        { label(2, u"Nº"_s), label(3, u"Título"_s), label(4, u"Compositor"_s), label(6, u"Durac."_s),
            label(7, u"Idioma"_s) });
    // Track number in column 2 (3 wide), title in 3 (25), composer in 4 (12), duration in 6 (5)
    // and language in 7 (10). Column 5 stays blank on track rows.
    const Row track = { field(2, u"CDORDEN"_s), field(3, u"CDCATITULO"_s), field(4, u"CDCAAUTOR"_s),
        field(6, u"CDCADURACC"_s), field(7, u"CDCAIDIOMA"_s) };
    while (!tracks->eof()) {
        sayRow(r, *tracks, track, kCardWidths);
        // A failed skip is reported and ends the list at the rows already printed.
        s = tracks->skip(1);
        if (!s.ok()) {
            kit::reportUnexpected(u"MUIMPRIMIRFICHA"_s, QString::fromStdString(s.message()));
            return;
        }
    }
}

PrintDescription makeDescription()
{
    PrintDescription d;
    d.alias = u"MU"_s;
    d.titleField = u"MUTITULO"_s;
    d.pictureField = u"MUIMAGEN"_s;
    d.emptyMessage = u"No hay ningún disco registrado."_s;
    d.closing = u"Total discos: "_s;
    d.columns = discsReportColumns;
    // Thirteen kinds. Their numbers are passed to the itemprint builders as given.
    d.kinds = {
        allKind(100),
        nameKind(101, "MATERIA", 102, listOf("MA", "MMATERIA", "MAMATERIA")),
        nameKind(103, "PROPIETARIO", 104, listOf("AG", "PROPIETARIOS", "PENOMBRE")),
        nameKind(122, "UBICACION", 123, listOf("UB", "MUBICACION", "UBUBICACI")),
        nameKind(105, "INTERPRETE", 106, listOf("AU", "INTERPRETES", "AUNOMBRE")),
        nameKind(107, "COLECCION", 108, listOf("CL", "CODISCOS", "CLNOMBRE")),
        nameKind(109, "EDITOR", 110, listOf("ED", "EDDISCOS", "EDNOMBRE")),
        // The medium a disc carries is the text the form writes; the old
        // number beside it is not kept in step and is not read.
        filterKind(120, 121, listOf("SM", "SOPORTE", "SMSOPORTE"),
            [](const dbf::Table& t, const QString& name) {
                // Both sides are upper-cased and trimmed before the compare. The chosen name goes
                // through ANSI so that dbf::upper can fold it, then back to Unicode.
                return upperText(t, "MUSOPTXT") == kit::fromAnsi(dbf::upper(kit::toAnsi(name))).trimmed();
            }),
        yearKind(111, "ANOEDIC", 112),
        dateKind(113, "FCHCOMPRA", 114, 115, 124, 125),
        lentKind(116, "PRESTADOS"),
        cardKind(117, 118),
        receiptKind(119),
    };

    d.card.title2 = u"Ficha del disco"_s;
    d.card.widths = kCardWidths;
    // Shorthands for the card rows: L is a label in a column, F is a field's value in a column.
    auto L = [](int column, const QString& text) { return label(column, text); };
    auto F = [](int column, const QString& name) { return field(column, name); };
    // Each empty row is a blank line between groups of fields.
    d.card.rows = {
        { L(1, u"Código:"_s), F(2, u"MUCODIGO"_s) },
        { L(1, u"Título:"_s), F(2, u"MUTITULO"_s), L(4, u"Intérprete:"_s), F(5, u"MUAUTOR"_s) },
        { L(1, u"Género:"_s), F(2, u"MUMATERIA"_s), L(4, u"Idioma:"_s), F(5, u"MUIDIOMA"_s) },
        { L(1, u"Propietario:"_s), F(2, u"MUPROPIET"_s), L(4, u"Ubicación:"_s), F(5, u"MUUBICACI"_s) },
        {},
        {},
        { L(1, u"Compositor:"_s), F(2, u"MUAUTOR2"_s), L(4, u"Director:"_s), F(5, u"MUDIRECTOR"_s) },
        {},
        {},
        { L(1, u"Productora:"_s), F(2, u"MUEDITOR"_s) },
        { L(1, u"Año Edición:"_s), F(2, u"MUANOEDIC"_s), L(4, u"Soporte:"_s), F(5, u"MUSOPTXT"_s) },
        {},
        {},
        { L(1, u"Colección:"_s), F(2, u"MUCOLECC"_s) },
        { L(1, u"Nº Discos:"_s), F(2, u"MUNUMTOMOS"_s), L(4, u"Disco Nº:"_s), F(5, u"MUESTETOMO"_s) },
        {},
        {},
        { L(1, u"Centro Compra:"_s), F(2, u"MUPROVEED"_s) },
        { L(1, u"Fch. Compra:"_s), F(2, u"MUFCHADQ"_s), L(4, u"Precio:"_s),
            field(5, u"MUPRECIO"_s, 1, u"@E 999,999.99"_s) },
    };
    // The card's block hook: the track list is printed from sayTracks for the disc on the card.
    d.card.block = sayTracks;
    // The comments memo is printed under its own heading.
    d.card.memoField = u"MUOBSERV"_s;
    d.card.memoHeading = u"Comentarios"_s;

    d.receipt.title2 = u"Justificante de préstamo del disco"_s;
    d.receipt.widths = { 20, 60 };
    // Receipt labels. The one-line sentence rows below use L instead.
    auto R = [](const QString& text) { return label(1, text, 1); };
    d.receipt.rows = {
        { R(u"Código:"_s), F(2, u"MUCODIGO"_s) },
        { R(u"Título:"_s), F(2, u"MUTITULO"_s) },
        { R(u"Intérprete:"_s), F(2, u"MUAUTOR"_s) },
        {},
        { R(u"Propietario:"_s), F(2, u"MUPROPIET"_s) },
        { R(u"Fecha de Compra:"_s), F(2, u"MUFCHADQ"_s) },
        {},
        {},
        { L(1, u"Este disco ha sido objeto del siguiente préstamo:"_s) },
        {},
        { R(u"Prestatario:"_s), F(2, u"MUPRESTAD"_s) },
        { R(u"Fecha de Préstamo:"_s), F(2, u"MUFCHPRES"_s) },
        {},
        { L(1, u"Firma del Prestatario:"_s) },
    };
    return d;
}

} // namespace

// The order of the add calls is the order the columns are offered in. Each call gives the field,
// the header and a width, with an optional picture for numbers.
reports::ReportColumns discsReportColumns()
{
    reports::ReportColumns c;
    c.add(u"MUCODIGO"_s, u"Código"_s, 10);
    c.add(u"MUTITULO"_s, u"Título"_s, 20);
    c.add(u"MUAUTOR"_s, u"Intérprete"_s, 20);
    c.add(u"MUMATERIA"_s, u"Genero"_s, 10);
    c.add(u"MUIDIOMA"_s, u"Idioma"_s, 10);
    c.add(u"MUAUTOR2"_s, u"Compositor"_s, 10);
    c.add(u"MUDIRECTOR"_s, u"Director"_s, 10);
    c.add(u"MUPROPIET"_s, u"Propietario"_s, 10);
    c.add(u"MUUBICACI"_s, u"Ubicación"_s, 10);
    c.add(u"MUSOPTXT"_s, u"Soporte"_s, 10);
    c.add(u"MUEDITOR"_s, u"Productora"_s, 10);
    c.add(u"MUANOEDIC"_s, u"Año Edic."_s, 10);
    c.add(u"MUCOLECC"_s, u"Colección"_s, 10);
    c.add(u"MUNUMTOMOS"_s, u"Nº Discos"_s, 10, u"@E 99,999"_s);
    c.add(u"MUESTETOMO"_s, u"Disco Nº"_s, 10, u"@E 99,999"_s);
    c.add(u"MUFCHADQ"_s, u"Fch.Compra"_s, 10);
    c.add(u"MUPROVEED"_s, u"Centro Compra"_s, 10);
    c.add(u"MUPRECIO"_s, u"Precio"_s, 10, u"@E 999,999.99"_s, true);
    c.add(u"MUFCHPRES"_s, u"Fch.Préstamo"_s, 10);
    c.add(u"MUPRESTAD"_s, u"Prestatario"_s, 10);
    c.add(u"MUOBSERV"_s, u"Comentarios"_s, 10);
    return c;
}

const PrintDescription& discsPrintDescription()
{
    // Built on the first call and shared by every entry below. As a function-local static, the
    // language makes its initialisation happen once.
    static const PrintDescription d = makeDescription();
    return d;
}

// Each MU entry passes the one shared description to its generic itemprint counterpart.
void MUIMPRIMIR(kit::TXBrowse* grid) { IMPRIMIR(discsPrintDescription(), grid); }
void MUIMPRIMIRFICHA(TInforme& informe, bool cover) { IMPRIMIRFICHA(discsPrintDescription(), informe, cover); }
void MUIMPRIMIRFICHA2(TReport& report, std::uint32_t recno, bool cover)
{
    IMPRIMIRFICHA2(discsPrintDescription(), report, recno, cover);
}
void MUIMPRIMIRJUSTIF() { IMPRIMIRJUSTIF(discsPrintDescription()); }
void MUIMPRIMIRJUSTIF2(TReport& report, std::uint32_t recno)
{
    IMPRIMIRJUSTIF2(discsPrintDescription(), report, recno);
}

void registerDiscsPrintEntries() { registerPrintEntries(discsPrintDescription()); }
