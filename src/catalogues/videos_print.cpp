// The videos' printing: report kinds, record card and loan receipt.
#include "catalogues/videos_print.h"

#include "catalogues/itemprint.h"
#include "catalogues/videos.h"
#include "platform/dbf/codepage.h"
#include "platform/dbf/table.h"
#include "platform/kit/ansi.h"

using namespace Qt::Literals::StringLiterals;
using namespace itemprint;
using reports::TInforme;
using reports::TReport;

namespace {

// A name as the tags compare it: upper-cased, trailing blanks cut.
QString upperName(const QString& name) { return kit::fromAnsi(dbf::upper(kit::toAnsi(name))).trimmed(); }

PrintDescription makeDescription()
{
    PrintDescription d;
    d.alias = u"VI"_s;
    d.titleField = u"VITITULO"_s;
    d.pictureField = u"VIIMAGEN"_s;
    d.emptyMessage = u"No hay ningún vídeo registrado."_s;
    d.closing = u"Total videos: "_s;
    d.columns = videosReportColumns;
    d.kinds = {
        allKind(100),
        nameKind(101, "MATERIA", 102, listOf("MA", "VMATERIA", "MAMATERIA")),
        nameKind(103, "PROPIETARIO", 104, listOf("AG", "PROPIETARIOS", "PENOMBRE")),
        nameKind(122, "UBICACION", 123, listOf("UB", "VUBICACION", "UBUBICACI")),
        nameKind(105, "DIRECTOR", 106, listOf("AU", "DIRCINE", "AUNOMBRE")),
        // An actor or an actress: the videos naming the person in either
        // field, in the window's order.
        filterKind(107, 108, listOf("AU", "ACTORES", "AUNOMBRE"),
            [](const dbf::Table& t, const QString& name) {
                const QString wanted = upperName(name);
                return fieldText(t, "VIACTOR").toUpper() == wanted || fieldText(t, "VIACTRIZ").toUpper() == wanted;
            }),
        nameKind(109, "COLECCION", 110, listOf("CL", "COVIDEOS", "CLNOMBRE")),
        nameKind(111, "EDITOR", 112, listOf("ED", "EDVIDEOS", "EDNOMBRE")),
        yearKind(113, "ANOEDIC", 114),
        dateKind(115, "FCHCOMPRA", 116, 117, 137, 138),
        lentKind(118, "PRESTADOS"),
        cardKind(119, 120),
        receiptKind(121),
    };

    auto L = [](int column, const QString& text) { return label(column, text); };
    auto F = [](int column, const QString& name) { return field(column, name); };
    d.card.title2 = u"Ficha del video"_s;
    // The label columns are as wide as the longest label ("Intérp. B.S.O.:").
    d.card.widths = { 15, 28, 15, 28 };
    d.card.rows = {
        { L(1, u"Código:"_s), F(2, u"VINUMERO"_s), L(3, u"Título:"_s), F(4, u"VITITULO"_s) },
        { L(1, u"Tít. Orig.:"_s), F(2, u"VIORIGINAL"_s), L(3, u"Materia:"_s), F(4, u"VIMATERIA"_s) },
        { L(1, u"Idioma:"_s), F(2, u"VIIDIOMA"_s), L(3, u"Duración:"_s), F(4, u"VIDURAC"_s) },
        { L(1, u"Inicio:"_s), F(2, u"VIINICIO"_s), L(3, u"Final:"_s), F(4, u"VIFINAL"_s) },
        { L(1, u"Propietario:"_s), F(2, u"VIPROPIET"_s), L(3, u"Ubicación:"_s), F(4, u"VIUBICACI"_s) },
        {},
        {},
        { L(1, u"Director:"_s), F(2, u"VIDIRECTOR"_s), L(3, u"Actor:"_s), F(4, u"VIACTOR"_s) },
        { L(1, u"Actriz:"_s), F(2, u"VIACTRIZ"_s), L(3, u"Dir.Fotogr.:"_s), F(4, u"VIFOTOGRA"_s) },
        {},
        {},
        { L(1, u"Productora:"_s), F(2, u"VIPRODUCT"_s) },
        { L(1, u"Año:"_s), F(2, u"VIANYO"_s), L(3, u"Soporte:"_s),
            computed(4, [](const dbf::Table& t) { return QVariant(videoSupportName(t.number("VISOPORTE"))); }) },
        {},
        {},
        { L(1, u"Colección:"_s), F(2, u"VICOLECC"_s) },
        { L(1, u"Nº Vídeos:"_s), F(2, u"VICOLTOT"_s), L(3, u"Vídeo Nº:"_s), F(4, u"VICOLEST"_s) },
        {},
        {},
        { L(1, u"Centro Compra:"_s), F(2, u"VIPROVEED"_s) },
        { L(1, u"Fch. Compra:"_s), F(2, u"VIFCHADQ"_s), L(3, u"Precio:"_s),
            field(4, u"VIPRECIO"_s, 1, u"@E 999,999.99"_s) },
        {},
        {},
        { L(1, u"Título B.S.O.:"_s), F(2, u"VIBSOTIT"_s) },
        { L(1, u"Intérp. B.S.O.:"_s), F(2, u"VIBSOAUT"_s), L(3, u"Produc. B.S.O.:"_s), F(4, u"VIBSOEDI"_s) },
        {},
        {},
        { L(1, u"Calif. Moral:"_s), F(2, u"VICALIFIC"_s) },
    };
    d.card.memoField = u"VICOMENTA"_s;
    d.card.memoHeading = u"Comentarios"_s;

    d.receipt.title2 = u"Justificante de préstamo del video"_s;
    d.receipt.widths = { 20, 60 };
    auto R = [](const QString& text) { return label(1, text, 1); };
    d.receipt.rows = {
        { R(u"Código:"_s), F(2, u"VINUMERO"_s) },
        { R(u"Título:"_s), F(2, u"VITITULO"_s) },
        { R(u"Director:"_s), F(2, u"VIDIRECTOR"_s) },
        {},
        { R(u"Propietario:"_s), F(2, u"VIPROPIET"_s) },
        { R(u"Fecha de Compra:"_s), F(2, u"VIFCHADQ"_s) },
        {},
        {},
        { L(1, u"Este video ha sido objeto del siguiente préstamo:"_s) },
        {},
        { R(u"Prestatario:"_s), F(2, u"VIPRESTAD"_s) },
        { R(u"Fecha de Préstamo:"_s), F(2, u"VIFCHPRES"_s) },
        {},
        { L(1, u"Firma del Prestatario:"_s) },
    };
    return d;
}

} // namespace

reports::ReportColumns videosReportColumns()
{
    reports::ReportColumns c;
    c.add(u"VINUMERO"_s, u"Código"_s, 10);
    c.add(u"VITITULO"_s, u"Título"_s, 20);
    c.add(u"VIORIGINAL"_s, u"Tít. original"_s, 20);
    c.add(u"VIMATERIA"_s, u"Materia"_s, 10);
    c.add(u"VIIDIOMA"_s, u"Idioma"_s, 10);
    c.add(u"VIPROPIET"_s, u"Propietario"_s, 10);
    c.add(u"VIUBICACI"_s, u"Ubicación"_s, 10);
    c.add(u"VIDURAC"_s, u"Duración"_s, 10);
    c.add(u"VIINICIO"_s, u"Inicio"_s, 10);
    c.add(u"VIFINAL"_s, u"Final"_s, 10);
    c.add(u"VISOPORTE"_s, u"Soporte"_s, 10, u"VI01"_s);
    c.add(u"VIDIRECTOR"_s, u"Director"_s, 10);
    c.add(u"VIACTOR"_s, u"Actor"_s, 10);
    c.add(u"VIACTRIZ"_s, u"Actriz"_s, 10);
    c.add(u"VIFOTOGRA"_s, u"D. Fotografía"_s, 10);
    c.add(u"VIPRODUCT"_s, u"Productora"_s, 10);
    c.add(u"VIANYO"_s, u"Año Edic."_s, 10);
    c.add(u"VICOLECC"_s, u"Colección"_s, 10);
    c.add(u"VICOLTOT"_s, u"Nº Vídeos"_s, 10, u"@E 99,999"_s, true);
    c.add(u"VICOLEST"_s, u"Vídeo Nº"_s, 10, u"@E 99,999"_s, true);
    c.add(u"VIBSOTIT"_s, u"Título B.S.O."_s, 10);
    c.add(u"VIBSOAUT"_s, u"Aut/Dir. B.S.O."_s, 10);
    c.add(u"VIBSOEDI"_s, u"Product. B.S.O."_s, 10);
    c.add(u"VICALIFIC"_s, u"Cal. Moral"_s, 10);
    c.add(u"VICOMENTA"_s, u"Comentarios"_s, 10);
    c.add(u"VIFCHADQ"_s, u"Fch.Compra"_s, 10);
    c.add(u"VIPROVEED"_s, u"Centro Compra"_s, 10);
    c.add(u"VIPRECIO"_s, u"Precio"_s, 10, u"@E 999,999.99"_s, true);
    c.add(u"VIFCHPRES"_s, u"Fch.Préstamo"_s, 10);
    c.add(u"VIPRESTAD"_s, u"Prestatario"_s, 10);
    return c;
}

const PrintDescription& videosPrintDescription()
{
    static const PrintDescription d = makeDescription();
    return d;
}

void VIIMPRIMIR(kit::TXBrowse* grid) { IMPRIMIR(videosPrintDescription(), grid); }
void VIIMPRIMIRFICHA(TInforme& informe, bool cover) { IMPRIMIRFICHA(videosPrintDescription(), informe, cover); }
void VIIMPRIMIRFICHA2(TReport& report, std::uint32_t recno, bool cover)
{
    IMPRIMIRFICHA2(videosPrintDescription(), report, recno, cover);
}
void VIIMPRIMIRJUSTIF() { IMPRIMIRJUSTIF(videosPrintDescription()); }
void VIIMPRIMIRJUSTIF2(TReport& report, std::uint32_t recno)
{
    IMPRIMIRJUSTIF2(videosPrintDescription(), report, recno);
}

void registerVideosPrintEntries() { registerPrintEntries(videosPrintDescription()); }
