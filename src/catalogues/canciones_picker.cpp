// The song picker (`CNTABAUX`) of a disc's track form: the songs by title in
// a small grid opened below the track's title field, with the songs' own
// add, change, delete and search, handing back the chosen song's title,
// composer, duration and language. The grid's keys are the songs window's
// (`CNTECLAS`), with the picker as the window Esc closes.
#include "catalogues/canciones.h"
#include "catalogues/canciones_form.h"
#include "catalogues/canciones_links.h"
#include "datacmd/records.h"

#include "datacmd/areas.h"
#include "platform/dbf/table.h"
#include "platform/dbf/xbase.h"
#include "platform/kit/ansi.h"
#include "platform/kit/controls.h"
#include "platform/kit/dialog.h"
#include "platform/kit/errorlog.h"
#include "platform/kit/xbrowse.h"
#include "shell/brwconfig.h"
#include "shell/common.h"
#include "shell/guard.h"
#include "shell/settings.h"
#include "ui/tablerows.h"

#include <QAbstractButton>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace songs {

namespace {

const QString kBrowse = u"Browse"_s;
const QString kPickerState = u"CnAux-State"_s;

QString fieldText(const dbf::Table& t, const char* field) { return kit::fromAnsi(dbf::trimRight(t.text(field))); }

} // namespace

std::optional<PickedSong> CNTABAUX(const QString& current, QWidget* callingField)
{
    dbf::Table* t = data::workAreas().find("CN");
    if (!t)
        return std::nullopt;
    const catalogue::Catalogue& desc = songsCatalogue();
    const EditGuard counted;
    const int startOrder = t->orderNumber();
    checkStatus("selectOrder", t->selectOrder("TITULO"));
    const QString state = GETINI(QString(), kBrowse, kPickerState, QString());
    // The grid starts on the song the field names, when there is one;
    // otherwise on the first song.
    const std::vector<std::uint32_t> named = songsTitled(current);
    checkStatus("goTo", named.empty() ? t->goTop() : t->goTo(named.front()));

    std::optional<PickedSong> picked;
    {
        kit::TDialog dlg(u"DLG_TABLA_AUX"_s, nullptr, u"Selección de Canciones"_s);
        if (!dlg.isValid()) {
            checkStatus("selectOrder", t->selectOrder(startOrder));
            return std::nullopt;
        }
        kit::TXBrowse* grid = kit::redefineBrowse(&dlg, 110);
        UT_BRWROWCONFIG(grid);
        kit::XbColumn title;
        title.header = u"Título"_s;
        title.field = u"CATITULO"_s;
        title.width = kit::scaledColumnWidth(250, grid->font());
        grid->addColumn(title);
        grid->setHorizontalScrollBar(false);
        if (!state.isEmpty())
            grid->RestoreState(state);
        grid->setRowHeight(20);
        grid->setSource(std::make_shared<TableRowSource>(*t));
        // The songs' own commands, run as the window's would be, on the
        // picker's grid without a command menu and with no tab (the search
        // then asks for a title).
        const catalogue::CommandContext here { grid, nullptr, 0, &dlg };
        auto run = [&desc, here](catalogue::Command command) { catalogue::runCommand(desc, command, here); };
        auto* add = new kit::TButton(410, &dlg, [run] { run(catalogue::Command::FormAdd); });
        if (add->button())
            add->button()->setText(u"&Nueva"_s);
        new kit::TButton(411, &dlg, [run] { run(catalogue::Command::FormEdit); });
        new kit::TButton(412, &dlg, [run] { run(catalogue::Command::Delete); });
        new kit::TButton(413, &dlg, [run] { run(catalogue::Command::Search); });
        auto* ok = new kit::TButton(1, &dlg, [&dlg] { dlg.accept(); });
        ok->setDefault(true);
        (new kit::TButton(2, &dlg))->setCancel(true);
        grid->setOnDoubleClick([&dlg] { dlg.accept(); });
        grid->setOnKey([&desc, here](int vk) { catalogue::handleKey(desc, vk, here); });

        const int rc = showPickList(dlg, callingField, grid);

        if (rc == QDialog::Accepted && !t->eof()) {
            picked = PickedSong { fieldText(*t, "CATITULO"), fieldText(*t, "CAAUTOR"), fieldText(*t, "CADURACC"),
                fieldText(*t, "CAIDIOMA") };
        }
        SETINI(QString(), kBrowse, kPickerState, grid->SaveState());
        grid->setSource(nullptr);
    }
    // The record pointer stays on the song last current in the picker.
    const std::uint32_t recno = t->eof() ? 0 : t->recno();
    checkStatus("selectOrder", t->selectOrder(startOrder));
    if (recno)
        checkStatus("goTo", t->goTo(recno));
    return picked;
}

} // namespace songs
