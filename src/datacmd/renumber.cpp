#include "datacmd/renumber.h"

#include "datacmd/areas.h"
#include "datacmd/open.h"
#include "datacmd/rebuild.h"
#include "datacmd/reindex.h"
#include "platform/dbf/codepage.h"
#include "platform/dbf/table.h"
#include "platform/kit/ansi.h"
#include "platform/kit/bitmaps.h"
#include "platform/kit/controls.h"
#include "platform/kit/dialog.h"
#include "platform/kit/progress.h"
#include "shell/app.h"
#include "shell/common.h"
#include "shell/guard.h"
#include "shell/msgbox.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <vector>

namespace {

struct Step {
    const char16_t* label;
    const char* alias;
    const char* field;
};

const Step kSteps[] = {
    { u"Libros", "LI", "LICODIGO" },
    { u"Discos", "MU", "MUCODIGO" },
    { u"Software", "SO", "SOCODIGO" },
    { u"Videos", "VI", "VINUMERO" },
};

std::string code(unsigned n)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%010u", n);
    return buf;
}

std::string trimmed(std::string_view s)
{
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return std::string(s);
}

std::string tie(std::string_view s) { return dbf::upper(trimmed(s)); }

// Gives every visible record of the table a new code in record order.
bool renumber(dbf::Table& t, const char* field)
{
    const int f = t.fieldIndex(field);
    if (f < 0 || !t.selectOrder(0).ok())
        return false;
    unsigned n = 0;
    for (dbf::Status s = t.goTop(); s.ok() && !t.eof(); s = t.skip(1))
        if (!t.putText(f, code(++n)).ok())
            return false;
    return t.commit().ok();
}

// A disc as its tracks name it: the disc's code, and copies of its title
// and performer.
struct Disc {
    std::string oldCode;
    std::string title;
    std::string performer;
    std::string newCode;
};

// Renumbers the discs as renumber() does and returns every disc, deleted
// ones too (they keep their codes), with its old and new code.
std::optional<std::vector<Disc>> renumberDiscs(dbf::Table& t)
{
    const int codeField = t.fieldIndex("MUCODIGO");
    const int titleField = t.fieldIndex("MUTITULO");
    const int performerField = t.fieldIndex("MUAUTOR");
    if (codeField < 0 || titleField < 0 || performerField < 0 || !t.selectOrder(0).ok())
        return std::nullopt;
    std::vector<Disc> discs;
    unsigned n = 0;
    for (std::uint32_t r = 1; r <= t.lastRec(); ++r) {
        if (!t.goTo(r).ok())
            return std::nullopt;
        Disc d { trimmed(t.text(codeField)), tie(t.text(titleField)), tie(t.text(performerField)), {} };
        d.newCode = t.deleted() ? d.oldCode : code(++n);
        if (!t.deleted() && !t.putText(codeField, d.newCode).ok())
            return std::nullopt;
        discs.push_back(std::move(d));
    }
    if (!t.commit().ok())
        return std::nullopt;
    return discs;
}

// Moves every track to its disc's new code. A track names its disc by the
// disc's code; where several discs shared that code, the copies of the
// disc's title and performer that the track carries tell them apart. A track
// that still matches none of them (or several that differ) goes under no
// disc (an empty code) rather than under another disc; `unassigned` counts
// them. Discs that share code, title and performer cannot be told apart by
// anything and take the tracks of the first of them.
bool moveTracks(dbf::Table& tracks, const std::vector<Disc>& discs, int& unassigned)
{
    const int codeField = tracks.fieldIndex("CDMUCODIGO");
    const int titleField = tracks.fieldIndex("CDMUTITULO");
    const int performerField = tracks.fieldIndex("CDMUINTERP");
    if (codeField < 0 || titleField < 0 || performerField < 0 || !tracks.selectOrder(0).ok())
        return false;
    std::multimap<std::string, const Disc*> byCode;
    for (const Disc& d : discs)
        byCode.emplace(d.oldCode, &d);
    for (dbf::Status st = tracks.goTop(); st.ok() && !tracks.eof(); st = tracks.skip(1)) {
        const auto [first, last] = byCode.equal_range(trimmed(tracks.text(codeField)));
        if (first == last)
            continue; // a track of no disc stays as it is
        std::string newCode = first->second->newCode;
        const bool shared = std::any_of(first, last, [&](const auto& e) { return e.second->newCode != newCode; });
        if (shared) {
            const std::string title = tie(tracks.text(titleField));
            const std::string performer = tie(tracks.text(performerField));
            const auto match = std::find_if(first, last,
                [&](const auto& e) { return e.second->title == title && e.second->performer == performer; });
            if (match == last) {
                ++unassigned;
                newCode.clear();
            } else {
                newCode = match->second->newCode;
            }
        }
        if (!tracks.putText(codeField, newCode).ok())
            return false;
    }
    return tracks.commit().ok();
}

} // namespace

bool renumberItemCodes(QProgressBar* meter, QLabel* text, int* unassignedTracks)
{
    int unassigned = 0;
    if (unassignedTracks)
        *unassignedTracks = 0;
    if (meter) {
        meter->setRange(0, 4);
        meter->setValue(0);
    }
    int step = 0;
    for (const Step& s : kSteps) {
        if (text)
            text->setText(QString::fromUtf16(s.label));
        kit::pumpEvents();
        dbf::Table* t = data::workAreas().find(s.alias);
        if (!t)
            return false;
        if (std::string_view(s.alias) != "MU") {
            if (!renumber(*t, s.field))
                return false;
        } else {
            // A disc's tracks name it by its code: they follow it to its new code.
            dbf::Table* tracks = data::workAreas().find("CD");
            if (!tracks)
                return false;
            const auto discs = renumberDiscs(*t);
            if (!discs || !moveTracks(*tracks, *discs, unassigned))
                return false;
        }
        if (meter)
            meter->setValue(++step);
    }
    if (unassignedTracks)
        *unassignedTracks = unassigned;
    return true;
}

void UTREORDENARCODIGOS()
{
    if (MODALSOBREFSDI())
        return;
    TApplication* app = OAPP();
    if (!app)
        return;
    kit::TDialog dlg(QStringLiteral("UT_CODIGOS"), nullptr, QStringLiteral("Reordenar códigos de ejemplares"));
    if (!dlg.isValid())
        return;
    if (auto* memo = dlg.control<QPlainTextEdit>(100))
        memo->setPlainText(QStringLiteral(
            "Al reordenar los códigos de sus ejemplares conseguirá, de forma automática, que todos los ejemplares "
            "de cada colección tengan códigos únicos: 0000000001, 0000000002, 0000000003...\n\nEsta herramienta es "
            "útil para los usuarios que nunca se han preocupado de asignar códigos únicos a sus ejemplares cuando "
            "no era obligatorio hacerlo en Kestrova.\nTenga en cuenta que este proceso es irreversible."));
    kit::TButton ok(1, &dlg, [&] { dlg.accept(); });
    kit::TButton cancel(2, &dlg);
    cancel.setCancel(true);
    if (dlg.activate() != QDialog::Accepted)
        return;

    bool opened = false;
    bool done = false;
    int unassigned = 0;
    kit::ProgressDialog progress(
        kit::languageTemplate(QStringLiteral("UT_PROGRESS"), app->cLanguage), nullptr, app->cAppName);
    if (auto* bmp = progress.control<QLabel>(111))
        bmp->setPixmap(kit::bitmap(QStringLiteral("bb_index")));
    progress.setText(99, QStringLiteral("Reordenando códigos..."));
    progress.setText(100, QString());
    progress.run([&] {
        opened = DB_OPENALL();
        if (!opened)
            return;
        const WaitCursor wait;
        done = renumberItemCodes(progress.meter(101), progress.control<QLabel>(100), &unassigned);
        DBCLOSEALL();
    });
    if (!opened)
        return;
    if (!done) {
        MSGSTOP(QStringLiteral("No se han podido reordenar los códigos."));
        return;
    }
    // The new codes reach the indexes and the loan book only through the
    // structure rebuild and the re-index with its integrity pass: success is
    // said once all of it has run. Each says its own failures; this says
    // what they leave behind.
    const bool reindexed = UT_ACTUALIZAR() && UT_INDEXAR(false);
    if (reindexed)
        MSGINFO(QStringLiteral("Códigos reordenados con éxito."));
    else
        MSGSTOP(renumberUnfinishedMessage());
    if (unassigned > 0)
        MSGALERT(unassignedTracksMessage(unassigned));
}

QString renumberUnfinishedMessage()
{
    return QStringLiteral("Los códigos se han reordenado, pero la actualización de los ficheros o la regeneración "
                          "de sus índices no ha terminado.\r\nRegenere los índices (Utilidades, Reindexar) antes de "
                          "seguir trabajando con sus datos.");
}

QString unassignedTracksMessage(int count)
{
    return QStringLiteral("%1 canciones no se han podido asignar a su disco: varios discos compartían su código y "
                          "ni el título ni el intérprete del disco que guarda la canción coinciden con los de "
                          "ninguno de ellos.\r\nEstas canciones han quedado sin disco; puede añadirlas de nuevo "
                          "desde la ficha del disco.")
        .arg(count);
}
