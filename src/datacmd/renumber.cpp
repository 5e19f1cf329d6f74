#include "datacmd/renumber.h"

#include "data/catalogues.h"
#include "data/renumbering.h"
#include "datacmd/areas.h"
#include "datacmd/open.h"
#include "datacmd/rebuild.h"
#include "datacmd/reindex.h"
#include "platform/kit/bitmaps.h"
#include "platform/kit/controls.h"
#include "platform/kit/dialog.h"
#include "platform/kit/progress.h"
#include "shell/app.h"
#include "shell/causes.h"
#include "shell/common.h"
#include "shell/guard.h"
#include "shell/language.h"
#include "shell/msgbox.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>

using namespace Qt::Literals::StringLiterals;

namespace {

namespace renumbering = data::renumbering;

QString notRenumberedMessage(const dbf::Status& error)
{
    return u"No se han podido reordenar los códigos: "_s + namedFailureCause(error)
        + u".\r\nNo se ha cambiado ningún código: sus ejemplares conservan los que tenían.\r\n\r\n"_s
        + failureRemedy(error);
}

QString notMovedInMessage(const dbf::Status& error)
{
    // Some of the files may be in place already: the rest follow before any
    // table opens again (settleRenumbering).
    return u"Los códigos nuevos están preparados, pero no se han podido poner todos en su sitio: "_s
        + namedFailureCause(error)
        + u".\r\nSe terminarán de poner en su sitio antes de que se vuelva a abrir cualquier fichero; mientras no "
          u"se pueda, no se abrirá ninguna ventana.\r\n\r\n"_s
        + failureRemedy(error);
}

} // namespace

void UTREORDENARCODIGOS()
{
    if (MODALSOBREFSDI())
        return;
    TApplication* app = OAPP();
    if (!app)
        return;
    kit::TDialog dlg(u"UT_CODIGOS"_s, nullptr, u"Reordenar códigos de ejemplares"_s);
    if (!dlg.isValid())
        return;
    dlg.control<QPlainTextEdit>(100)->setPlainText(
        u"Al reordenar los códigos de sus ejemplares conseguirá, de forma automática, que todos los ejemplares "
        u"de cada colección tengan códigos únicos: 0000000001, 0000000002, 0000000003...\n\nEsta herramienta es "
        u"útil para los usuarios que nunca se han preocupado de asignar códigos únicos a sus ejemplares cuando "
        u"no era obligatorio hacerlo en Kestrova.\nTenga en cuenta que este proceso es irreversible."_s);
    kit::TButton ok(1, &dlg, [&] { dlg.accept(); });
    kit::TButton cancel(2, &dlg);
    cancel.setCancel(true);
    if (dlg.activate() != QDialog::Accepted)
        return;

    bool opened = false;
    dbf::Status staged;
    dbf::Status movedIn;
    bool decided = false;
    int unassigned = 0;
    kit::ProgressDialog progress(kit::languageTemplate(u"UT_PROGRESS"_s, languageCode()), nullptr, app->cAppName);
    progress.control<QLabel>(111)->setPixmap(kit::bitmap(u"bb_index"_s));
    progress.setText(99, u"Reordenando códigos..."_s);
    progress.setText(100, QString());
    QLabel* text = progress.control<QLabel>(100);
    QProgressBar* meter = progress.meter(101);
    progress.run([&] {
        // Every table opens for exclusive use and stays open while its copy
        // is made and renumbered: no other program writes it meanwhile.
        opened = DB_OPENALL();
        if (!opened)
            return;
        const WaitCursor wait;
        const std::filesystem::path folder = data::dataFolder();
        // Each step shows the catalogue it renumbers.
        const int steps = int(renumbering::stepCount());
        meter->setRange(0, steps);
        meter->setValue(0);
        const auto outcome = renumbering::stage(folder, [&](int step) {
            meter->setValue(step);
            if (step >= 0 && step < steps)
                text->setText(QString::fromUtf16(renumbering::stepCatalogue(size_t(step)).plural));
            kit::pumpEvents();
        });
        DBCLOSEALL();
        if (outcome.ok())
            unassigned = outcome->unassignedTracks;
        else
            staged = outcome.status();
        // A failure after the marker was written leaves the renumbering
        // decided all the same: it is moved in like a staged one.
        decided = renumbering::leftover(folder) == renumbering::Leftover::decided;
        if (decided)
            movedIn = renumbering::swapIn(folder);
    });
    if (!opened)
        return;
    if (!decided) {
        MSGSTOP(notRenumberedMessage(staged.ok() ? dbf::Status::ioError("not staged") : staged));
        return;
    }
    if (!movedIn.ok()) {
        MSGSTOP(notMovedInMessage(movedIn));
        return;
    }
    // The new codes reach the indexes and the loan book only through the
    // structure rebuild and the re-index with its integrity pass: success is
    // said once all of it has run. Each says its own failures; this says
    // what they leave behind.
    const bool reindexed = UT_ACTUALIZAR() && UT_INDEXAR(false);
    if (reindexed)
        MSGINFO(u"Códigos reordenados con éxito."_s);
    else
        MSGSTOP(renumberUnfinishedMessage());
    if (unassigned > 0)
        MSGALERT(unassignedTracksMessage(unassigned));
}

bool settleRenumbering(SettleFor who)
{
    const std::filesystem::path folder = data::dataFolder();
    const renumbering::Leftover found = renumbering::leftover(folder);
    // Another copy renumbers: its tables would be replaced under any window
    // opened now. The start-up opens nothing itself.
    const auto runningElsewhere = [who] {
        if (who != SettleFor::start)
            MSGSTOP(u"Otra copia de Kestrova está reordenando los códigos de los ejemplares de esta carpeta de datos."
                    u"\r\n\r\nEspere a que termine y vuelva a intentarlo."_s);
        return who == SettleFor::start;
    };
    if (found == renumbering::Leftover::running)
        return runningElsewhere();
    if (found == renumbering::Leftover::none && !(who == SettleFor::start && renumbering::followUpOwed(folder)))
        return true;
    const auto settled = found == renumbering::Leftover::none ? dbf::Result<renumbering::Leftover>(found)
                                                              : renumbering::settle(folder);
    if (!settled.ok()) {
        MSGSTOP(u"La última reordenación de códigos quedó a medias y no se ha podido terminar: "_s
            + namedFailureCause(settled.status())
            + u".\r\nMientras no se termine no se abrirá ningún fichero, para no mezclar códigos antiguos y "
              u"nuevos.\r\n\r\n"_s
            + failureRemedy(settled.status()));
        return false;
    }
    if (*settled == renumbering::Leftover::running)
        return runningElsewhere();
    // Moved in, but the rebuild and the re-index that carry the new codes
    // into the loan book never ran to their end.
    QString said = u"Los códigos de la última reordenación ya están en su sitio, pero la actualización de los "
                   u"ficheros y la regeneración de sus índices, que llevan los códigos nuevos al libro de "
                   u"préstamos, no llegaron a terminar."_s;
    if (*settled == renumbering::Leftover::unfinished) {
        MSGINFO(u"La última reordenación de códigos no llegó a terminarse y se ha deshecho: no se ha cambiado "
                u"ningún código; sus ejemplares conservan los que tenían."_s);
        // One before it, moved in, may still owe its follow-up: the
        // start-up runs it below.
        if (!(who == SettleFor::start && renumbering::followUpOwed(folder)))
            return true;
    } else if (*settled == renumbering::Leftover::decided) {
        said = u"La última reordenación de códigos no llegó a terminarse, pero los códigos nuevos ya estaban "
               u"preparados y se han puesto en su sitio: los ejemplares de cada colección tienen ya los códigos "
               u"0000000001, 0000000002..."_s;
    }
    if (who == SettleFor::rebuild) {
        MSGINFO(said + u"\r\n\r\nA continuación se actualizarán los ficheros y sus índices."_s);
        return true;
    }
    if (who == SettleFor::opening) {
        MSGINFO(said
            + u"\r\n\r\nRegenere los índices (Utilidades, Reindexar) para que el libro de préstamos tome los códigos "
              u"nuevos; si no, se regenerarán la próxima vez que se inicie el programa."_s);
        return true;
    }
    MSGINFO(said + u"\r\n\r\nA continuación se actualizarán los ficheros y sus índices."_s);
    // The re-index that runs to its end takes the follow-up's mark away.
    if (!(UT_ACTUALIZAR() && UT_INDEXAR(false)))
        MSGSTOP(renumberUnfinishedMessage());
    return true;
}

QString renumberUnfinishedMessage()
{
    return QStringLiteral("Los códigos se han reordenado, pero la actualización de los ficheros o la regeneración "
                          "de sus índices no ha terminado.\r\nRegenere los índices (Utilidades, Reindexar) antes de "
                          "seguir trabajando con sus datos; si no, se regenerarán la próxima vez que se inicie el "
                          "programa.");
}

QString unassignedTracksMessage(int count)
{
    return QStringLiteral("%1 canciones no se han podido asignar a su disco: varios discos compartían su código y "
                          "ni el título ni el intérprete del disco que guarda la canción coinciden con los de "
                          "ninguno de ellos.\r\nEstas canciones han quedado sin disco; puede añadirlas de nuevo "
                          "desde la ficha del disco.")
        .arg(count);
}
