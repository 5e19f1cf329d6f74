// The songs' printing: report kinds and the card with the song's discs.
#include "catalogues/canciones_print.h"

#include "catalogues/itemprint.h"
#include "data/tags.h"
#include "datacmd/areas.h"
#include "platform/dbf/codepage.h"
#include "platform/dbf/table.h"
#include "platform/kit/ansi.h"
#include "platform/kit/errorlog.h"

#include <set>

using namespace Qt::Literals::StringLiterals;
using namespace itemprint;
using reports::TInforme;
using reports::TReport;

namespace {

const std::vector<int> kCardWidths = { 12, 28, 8, 12, 28 };

// A name as the tags compare it: upper-cased, trailing blanks cut.
std::string upperKey(const dbf::Table& t, const char* name)
{
    std::string s = dbf::upper(std::string(t.text(name)));
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

bool failed(const dbf::Status& s)
{
    if (s.ok())
        return false;
    kit::reportUnexpected(u"CNIMPRIMIRFICHA"_s, QString::fromStdString(s.message()));
    return true;
}

// The codes of the discs holding a track of this very title.
std::set<std::string> discCodesOf(dbf::Table& tracks, const std::string& title)
{
    std::set<std::string> codes;
    KeepPosition keep(tracks);
    const auto key = dbf::KeyValue::ofText(title);
    dbf::Status s = data::selectOrder(tracks, "CDCATITULO");
    if (s.ok())
        s = tracks.setTopScope(key);
    if (s.ok())
        s = tracks.setBottomScope(key);
    if (s.ok())
        s = tracks.goTop();
    // The scope holds the titles that begin with this one; only the same
    // title is this song's.
    while (!failed(s) && !tracks.eof()) {
        if (upperKey(tracks, "CDCATITULO") == title) {
            const std::string code = upperKey(tracks, "CDMUCODIGO");
            if (!code.empty())
                codes.insert(code);
        }
        s = tracks.skip(1);
    }
    return codes;
}

// The discs the song is on, walked in the discs' current order.
void sayDiscs(TReport& r, dbf::Table& song)
{
    dbf::Table* tracks = data::workAreas().find("CD");
    dbf::Table* discs = data::workAreas().find("MU");
    const std::string title = upperKey(song, "CATITULO");
    if (!tracks || !discs || title.empty())
        return;
    const std::set<std::string> codes = discCodesOf(*tracks, title);
    if (codes.empty())
        return;
    emptyLines(r, 2);
    sayRow(r, song, { label(1, u"Discos en que aparece"_s) });
    emptyLines(r, 1);
    sayRow(r, song, { label(2, u"Código"_s), label(3, u"Título"_s), label(5, u"Intérprete"_s) });
    const Row disc = { field(2, u"MUCODIGO"_s), field(3, u"MUTITULO"_s), field(5, u"MUAUTOR"_s) };
    KeepPosition keep(*discs);
    dbf::Status s = discs->goTop();
    while (!failed(s) && !discs->eof()) {
        if (codes.count(upperKey(*discs, "MUCODIGO")))
            sayRow(r, *discs, disc, kCardWidths);
        s = discs->skip(1);
    }
}

PrintDescription makeDescription()
{
    PrintDescription d;
    d.alias = u"CN"_s;
    d.titleField = u"CATITULO"_s;
    d.emptyMessage = u"No hay ninguna canción registrada."_s;
    d.closing = u"Total canciones: "_s;
    d.columns = songsReportColumns;
    d.kinds = {
        allKind(100),
        nameKind(101, "MATERIA", 102, listOf("MA", "MMATERIA", "MAMATERIA")),
        nameKind(107, "INTERPRETE", 108, listOf("AU", "INTERPRETES", "AUNOMBRE")),
        nameKind(103, "COMPOSITOR", 104, listOf("AU", "COMPOSITORES", "AUNOMBRE")),
        cardKind(105),
    };
    auto L = [](int column, const QString& text) { return label(column, text); };
    auto F = [](int column, const QString& name) { return field(column, name); };
    d.card.title2 = u"Ficha de la canción"_s;
    d.card.widths = kCardWidths;
    d.card.rows = {
        { L(1, u"Título:"_s), F(2, u"CATITULO"_s) },
        { L(1, u"Compositor:"_s), F(2, u"CAAUTOR"_s), L(4, u"Género:"_s), F(5, u"CAMATERIA"_s) },
        { L(1, u"Duración:"_s), F(2, u"CADURACC"_s), L(4, u"Idioma:"_s), F(5, u"CAIDIOMA"_s) },
    };
    d.card.block = sayDiscs;
    return d;
}

} // namespace

reports::ReportColumns songsReportColumns()
{
    reports::ReportColumns c;
    c.add(u"CATITULO"_s, u"Título"_s, 20);
    c.add(u"CAMATERIA"_s, u"Género"_s, 20);
    c.add(u"CAINTERP"_s, u"Intérprete"_s, 20);
    c.add(u"CAAUTOR"_s, u"Compositor"_s, 10);
    c.add(u"CADURACC"_s, u"Duración"_s, 10);
    c.add(u"CAIDIOMA"_s, u"Idioma"_s, 10);
    return c;
}

const PrintDescription& songsPrintDescription()
{
    static const PrintDescription d = makeDescription();
    return d;
}

void CNIMPRIMIR(kit::TXBrowse* grid) { IMPRIMIR(songsPrintDescription(), grid); }
void CNIMPRIMIRFICHA(TInforme& informe) { IMPRIMIRFICHA(songsPrintDescription(), informe, false); }
void CNIMPRIMIRFICHA2(TReport& report, std::uint32_t recno)
{
    IMPRIMIRFICHA2(songsPrintDescription(), report, recno, false);
}

void registerSongsPrintEntries() { registerPrintEntries(songsPrintDescription()); }
