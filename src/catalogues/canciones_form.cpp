#include "catalogues/canciones_form.h"

#include "catalogues/canciones.h"
#include "catalogues/canciones_links.h"
#include "catalogues/itemform/form.h"
#include "collection/catalogue.h"
#include "datacmd/areas.h"
#include "datacmd/records.h"
#include "platform/dbf/table.h"
#include "platform/kit/controls.h"
#include "platform/kit/dialog.h"
#include "platform/kit/errorlog.h"
#include "platform/kit/get.h"
#include "platform/kit/progress.h"
#include "platform/kit/xbrowse.h"
#include "reference/namecheck.h"
#include "shell/app.h"
#include "shell/brwconfig.h"
#include "shell/entrypoints.h"
#include "shell/guard.h"
#include "shell/msgbox.h"
#include "shell/settings.h"
#include "ui/tablerows.h"
#include "ui/tautoget.h"
#include "ui/tvmenu.h"

#include <QMap>
#include <QPointer>
#include <algorithm>
#include <functional>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using itemform::CitedField;
using itemform::Mode;
using itemform::RecordCopy;

namespace songs {

namespace {

const QString kBrowse = u"Browse"_s;
const QString kDiscListState = u"CnExtDi-State"_s;
const QString kTitle = u"CATITULO"_s;
const QString kComposer = u"CAAUTOR"_s;

dbf::Table* songsTable() { return data::workAreas().find("CN"); }
dbf::Table* tracksTable() { return data::workAreas().find("CD"); }

// The references a song cites; none keeps a usage counter of songs.
const CitedField kComposerRef { kComposer, u"AU"_s, u'C', false };
const CitedField kGenreRef { u"CAMATERIA"_s, u"MA"_s, u'M', false };
const CitedField kLanguageRef { u"CAIDIOMA"_s, u"ID"_s, QChar(), false };

// What a song cites; none of it counts songs, and a song is never lent.
const std::vector<CitedField>& songCited()
{
    static const std::vector<CitedField> cited { kComposerRef, kGenreRef, kLanguageRef };
    return cited;
}

// How a song is written: its six fields, nothing counted, no loan.
const itemform::SaveSpec& songSave()
{
    static const itemform::SaveSpec save = [] {
        itemform::SaveSpec s;
        s.alias = u"CN"_s;
        s.fieldOrder = songFields();
        return s;
    }();
    return save;
}

// The form's dialog while it is open.
class SongForm {
public:
    SongForm(Mode mode, RecordCopy& copy, const RecordCopy& stored)
        : mode_(mode)
        , copy_(copy)
        , stored_(stored)
        , shown_(copy)
        , editedRecno_(mode == Mode::Edit ? stored.recno() : 0)
        , dlg_(u"CN_FORM"_s, OAPP() && OAPP()->oDlg ? static_cast<QWidget*>(OAPP()->oDlg) : nullptr,
              itemform::modeTitle(mode, u"una Canción"_s))
    {
        // The stored title of an edited song has passed its check already.
        if (mode == Mode::Edit)
            checkedTitle_ = copy_.text(kTitle);
    }

    // Shows the form over the tracks of `tracks` (scoped to the song's
    // title by the caller); "&Aceptar" runs `save` and closes the form only
    // when it succeeds. True when it was accepted.
    bool run(dbf::Table* tracks, const QString& gridState, QString& gridStateOut, std::function<bool()> save)
    {
        if (!dlg_.isValid())
            return false;
        save_ = std::move(save);
        build(tracks, gridState);
        const int result = dlg_.activate();
        if (discs_) {
            gridStateOut = discs_->SaveState();
            discs_->setSource(nullptr);
        }
        return result == QDialog::Accepted;
    }

private:
    void build(dbf::Table* tracks, const QString& gridState)
    {
        QWidget* d = &dlg_;
        title_ = new kit::TGet(100, d, copy_.binding(kTitle));
        title_->setValid([this](kit::TGet& g) { return checkTitle(g); });
        citedGets_.insert(
            kComposer, itemform::makeCitedField(d, 101, 107, copy_, kComposerRef, u"selecc. compositor"_s).get);
        citedGets_.insert(
            kGenreRef.field, itemform::makeCitedField(d, 102, 108, copy_, kGenreRef, u"selecc. género"_s).get);
        new kit::TGet(103, d, copy_.binding(u"CADURACC"_s));
        citedGets_.insert(
            kLanguageRef.field, itemform::makeCitedField(d, 104, 109, copy_, kLanguageRef, u"selecc. idioma"_s).get);
        itemform::onPickerReturn(&dlg_, [this] { takeStoredNames(); });

        discs_ = kit::redefineBrowse(d, 105);
        if (tracks) {
            UT_BRWROWCONFIG(discs_);
            const auto column = [this](const QString& header, const QString& field, int width) {
                kit::XbColumn c;
                c.header = header;
                c.field = field;
                c.width = kit::scaledColumnWidth(width, discs_->font());
                discs_->addColumn(c);
            };
            column(u"Código"_s, u"CDMUCODIGO"_s, 70);
            column(u"Título"_s, u"CDMUTITULO"_s, 132);
            column(u"Intérprete"_s, u"CDMUINTERP"_s, 96);
            discs_->setHorizontalScrollBar(false);
            if (!gridState.isEmpty())
                discs_->RestoreState(gridState);
            discs_->setSource(std::make_shared<TableRowSource>(*tracks));
            discs_->setOnDoubleClick([this] { acceptForm(); });
        }

        auto* ok = new kit::TButton(1, d, [this] { acceptForm(); });
        ok->setDefault(true);
        (new kit::TButton(2, d))->setCancel(true);
    }

    bool checkTitle(kit::TGet& g)
    {
        QString title = g.varGet().toString();
        if (!CNCLAVE(title, &g, itemform::modeName(mode_), editedRecno_))
            return false;
        checkedTitle_ = title.trimmed().isEmpty() ? QString() : copy_.text(kTitle);
        return true;
    }

    // The names the user has not changed take those the stored song now
    // holds: a picker opened here may have renamed or deleted the entry.
    void takeStoredNames()
    {
        dbf::Table* t = songsTable();
        if (mode_ == Mode::Add || !t || stored_.recno() == 0)
            return;
        const RecordCopy now = RecordCopy::readAt(*t, stored_.recno());
        if (now.recno() == 0)
            return;
        for (const QString& field : itemform::takeStoredNames(songCited(), now, copy_, shown_))
            if (kit::TGet* get = citedGets_.value(field))
                get->refresh();
    }

    // "&Aceptar" and a double click on the list of discs. The title's check
    // is not asked again once it has passed for the title as it stands; a
    // title that never passed it (left blank, or refused and then left with
    // a mouse click) is checked now, so no song is saved without a title.
    // A song the table refuses keeps the form open as the user left it.
    void acceptForm()
    {
        const QString title = copy_.text(kTitle);
        if (title.isEmpty() || title != checkedTitle_) {
            if (!title_->runValid()) {
                title_->setFocus();
                return;
            }
        }
        const QList<kit::TControl*> controls = kit::controlsOf(&dlg_);
        if (!itemform::recheckCitedFields(controls, nullptr))
            return;
        takeStoredNames();
        if (save_ && !save_())
            return;
        dlg_.accept();
    }

    Mode mode_;
    RecordCopy& copy_;
    const RecordCopy& stored_;
    RecordCopy shown_; // the stored names the cited fields last showed
    std::uint32_t editedRecno_;
    kit::TDialog dlg_;
    kit::TGet* title_ = nullptr;
    kit::TXBrowse* discs_ = nullptr;
    QMap<QString, kit::TGet*> citedGets_;
    std::function<bool()> save_;
    QString checkedTitle_; // the title as it last passed its check
};

// Scopes the tracks' tag of song titles to `title` (trimmed on both sides),
// so the list shows the discs holding the song. An empty title scopes to
// nothing in particular: every track shows.
void scopeToTitle(dbf::Table& tracks, const QString& title)
{
    checkStatus("selectOrder", tracks.selectOrder("CDCATITULO"));
    tracks.clearScopes();
    const std::string key = reference::matchKey(title.trimmed(), 0);
    if (!key.empty())
        checkStatus("setScope", tracks.setScope(key));
    checkStatus("goTop", tracks.goTop());
}

void clearTitleScope(dbf::Table& tracks)
{
    const int order = tracks.orderNumber();
    if (checkStatus("selectOrder", tracks.selectOrder("CDCATITULO")))
        tracks.clearScopes();
    // Its own order: fails only on a pending write, which the select above says.
    (void)tracks.selectOrder(order);
}

} // namespace

const QStringList& songFields()
{
    static const QStringList fields
        = { kTitle, u"CAINTERP"_s, kComposer, u"CAMATERIA"_s, u"CADURACC"_s, u"CAIDIOMA"_s };
    return fields;
}

bool CNFORM(const QString& modeText, const FormContext& context)
{
    dbf::Table* t = songsTable();
    dbf::Table* tracks = tracksTable();
    itemform::FormRun run;
    run.desc = &songsCatalogue();
    run.saveSpec = [](Mode) -> const itemform::SaveSpec& { return songSave(); };
    run.prepare = [&context](Mode mode, RecordCopy& copy) {
        if (mode == Mode::Add && context.title)
            copy.set(kTitle, *context.title);
        else if (mode == Mode::Dup)
            copy.set(kTitle, QString());
    };
    QString acceptedTitle;
    const std::uint32_t written = itemform::runForm(run, context.grid, modeText, context.menu, context.label,
        [&](Mode mode, RecordCopy copy, const RecordCopy& stored, bool, const itemform::SaveStep& save) {
            // The list of discs: the tracks of the song's title as the form
            // opens. Their order and record are given back when the form
            // ends, since the form also opens from a disc's track form,
            // which works on a track.
            std::optional<KeepPlace> tracksPlace;
            if (tracks) {
                tracksPlace.emplace(*tracks);
                scopeToTitle(*tracks, copy.text(kTitle));
            }
            const QString gridState = GETINI(QString(), kBrowse, kDiscListState, QString());
            QString gridStateOut = gridState;
            // The song as it stood when it was saved, and as saved: its
            // tracks carry its title and composer.
            std::optional<std::pair<RecordCopy, RecordCopy>> carry;
            std::uint32_t saved = 0;
            {
                SongForm form(mode, copy, stored);
                form.run(tracks, gridState, gridStateOut, [&] {
                    const RecordCopy before = mode == Mode::Edit && t ? RecordCopy::readAt(*t, stored.recno()) : stored;
                    saved = save(copy);
                    if (saved && mode == Mode::Edit)
                        carry.emplace(before, copy);
                    return saved != 0;
                });
            }
            if (tracks)
                clearTitleScope(*tracks);
            if (carry
                && (carry->first.text(kTitle) != carry->second.text(kTitle)
                    || carry->first.text(kComposer) != carry->second.text(kComposer))) {
                TApplication* app = OAPP();
                kit::MSGRUN(u"Revisando el fichero de canciones de discos. Espere un momento..."_s,
                    app ? app->cAppName.trimmed() : QString(),
                    [&] { carryToTracks(carry->first, carry->second, saved); });
            }
            if (saved)
                acceptedTitle = copy.text(kTitle);
            tracksPlace.reset();
            SETINI(QString(), kBrowse, kDiscListState, gridStateOut);
        });
    if (written && context.title)
        *context.title = acceptedTitle;
    return written != 0;
}

bool CNCLAVE(QString& title, kit::TGet* field, const QString& modeText, std::uint32_t editedRecno,
    std::optional<PickedSong>* addedSong)
{
    const std::optional<reference::CheckMode> parsed = reference::checkMode(modeText);
    const reference::CheckMode mode = parsed.value_or(reference::CheckMode::Add);
    using CM = reference::CheckMode;
    const auto refuse = [field] {
        if (field)
            field->setFocus();
        return false;
    };
    const auto acceptAs = [field](const QString& accepted) {
        if (field) {
            field->varPut(accepted);
            field->refresh();
        }
        return true;
    };

    if (title.trimmed().isEmpty()) {
        if (mode == CM::Aux)
            return true;
        MSGSTOP(u"Es obligatorio rellenar este campo."_s);
        return refuse();
    }
    dbf::Table* t = songsTable();
    if (!t)
        return true;
    if (editedRecno == 0 && !t->eof())
        editedRecno = t->recno();

    const std::vector<std::uint32_t> found = songsTitled(title);
    if (!found.empty()) {
        switch (mode) {
        case CM::Add:
        case CM::Dup:
            if (!MSGYESNO(u"Título de canción ya registrado."_s + u'\n' + u"¿ Desea introducirla de nuevo ?"_s))
                return refuse();
            return acceptAs(title);
        case CM::Edit:
            // The song's own title passes, even when old data holds it twice.
            if (std::find(found.begin(), found.end(), editedRecno) != found.end())
                return acceptAs(title);
            MSGSTOP(u"Título de canción ya registrado."_s);
            return refuse();
        case CM::Aux:
            return acceptAs(title);
        }
    }
    if (mode != CM::Aux)
        return acceptAs(title);
    if (!MSGYESNO(u"Título de canción no registrado."_s + u"\n\n"_s + u"¿Desea darlo de alta ahora?"_s))
        return refuse();
    bool added = false;
    {
        // The song's order and record are those of the caller afterwards.
        const KeepPlace keep(*t);
        QString given = title;
        added = CNFORM(u"add"_s, { nullptr, nullptr, &given, {} });
        if (added)
            title = given;
        // The song just written is current until the caller's place comes back.
        if (added && addedSong && !t->eof()) {
            const itemform::RecordCopy song = itemform::RecordCopy::read(*t);
            *addedSong = PickedSong { song.text(kTitle), song.text(u"CAAUTOR"_s), song.text(u"CADURACC"_s),
                song.text(u"CAIDIOMA"_s) };
        }
    }
    if (field)
        field->refresh();
    if (!added)
        return refuse();
    return acceptAs(title);
}

void registerSongsFormEntries()
{
    defineEntry(u"CNFORM"_s, [](const QVariantList& args) {
        FormContext context;
        context.grid = itemform::widgetArg<kit::TXBrowse>(args, 0);
        context.menu = itemform::widgetArg<ui::TVMenu>(args, 2);
        QString title = args.value(3).toString();
        if (args.size() > 3 && !args[3].isNull())
            context.title = &title;
        if (args.size() > 4 && !args[4].toString().isEmpty())
            context.label = args[4].toString();
        const bool accepted = CNFORM(args.value(1).toString(), context);
        // The song accepted is the current one: its title is handed back.
        QString written;
        if (dbf::Table* t = songsTable(); accepted && t && !t->eof())
            written = itemform::RecordCopy::read(*t).text(kTitle);
        return QVariant(QVariantList { accepted, written });
    });
    defineEntry(u"CNCLAVE"_s, [](const QVariantList& args) {
        QString title = args.value(0).toString();
        std::optional<PickedSong> added;
        const bool ok = CNCLAVE(title, itemform::widgetArg<kit::TGet>(args, 1), args.value(2).toString(), 0, &added);
        QVariantList result { ok, ok ? title : QString() };
        if (ok && added)
            result << added->composer << added->duration << added->language;
        return QVariant(result);
    });
    defineEntry(u"CNTABAUX"_s, [](const QVariantList& args) {
        const std::optional<PickedSong> picked
            = CNTABAUX(args.value(0).toString(), itemform::widgetArg<QWidget>(args, 4));
        if (!picked)
            return QVariant();
        return QVariant(QVariantList { picked->title, picked->composer, picked->duration, picked->language });
    });
}

} // namespace songs
