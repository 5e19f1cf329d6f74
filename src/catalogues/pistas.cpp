#include "catalogues/pistas.h"

#include "catalogues/canciones_links.h"
#include "catalogues/itemdelete.h"
#include "catalogues/itemform/form.h"
#include "datacmd/areas.h"
#include "datacmd/records.h"
#include "platform/dbf/codepage.h"
#include "platform/dbf/fileio.h"
#include "platform/dbf/table.h"
#include "platform/dbf/xbase.h"
#include "platform/kit/ansi.h"
#include "platform/kit/dialog.h"
#include "platform/kit/errorlog.h"
#include "platform/kit/get.h"
#include "platform/kit/trim.h"
#include "platform/kit/xbrowse.h"
#include "reference/cascade.h"
#include "shell/app.h"
#include "shell/brwconfig.h"
#include "shell/causes.h"
#include "shell/entrypoints.h"
#include "shell/msgbox.h"
#include "ui/tablerows.h"

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <algorithm>
#include <memory>
#include <optional>
#include <set>

using namespace Qt::Literals::StringLiterals;
using itemform::Mode;
using itemform::RecordCopy;

namespace {

constexpr int kCodeWidth = 10; // CDMUCODIGO and MUCODIGO
const char* const kTrackTag = "CDMUCODIGO";

dbf::Table* trackTable() { return data::workAreas().find("CD"); }

// Keeps a table's order and record across a piece of work. The scopes of
// the track tag are not kept: whoever shows a scoped list scopes
// it again afterwards (TrackPage::rescope).
class KeepTablePosition {
public:
    explicit KeepTablePosition(dbf::Table& t)
        : table_(t)
        , order_(t.orderNumber())
        , recno_(t.recno())
        , eof_(t.eof())
    {
    }
    ~KeepTablePosition()
    {
        // goTo and selectOrder fail only on a pending write, which the command met and said first.
        (void)table_.selectOrder(order_);
        if (eof_ || !table_.goTo(recno_).ok())
            (void)table_.goBottom(), (void)table_.skip(1);
    }
    KeepTablePosition(const KeepTablePosition&) = delete;
    KeepTablePosition& operator=(const KeepTablePosition&) = delete;

private:
    dbf::Table& table_;
    int order_;
    std::uint32_t recno_;
    bool eof_;
};

// True when record `recno` of `t` exists and is not deleted.
bool liveRecord(dbf::Table& t, std::uint32_t recno)
{
    return recno >= 1 && recno <= t.lastRec() && t.goTo(recno).ok() && !t.eof() && !t.deleted();
}

// Puts the text `value` into `field` of each live record of `recnos`, then
// commits once.
bool writeTracks(dbf::Table& t, const std::vector<std::uint32_t>& recnos, const char* field, const QString& value)
{
    const std::string bytes = kit::toAnsi(kit::withoutPadding(value));
    bool ok = true;
    for (std::uint32_t recno : recnos) {
        if (!liveRecord(t, recno))
            continue;
        ok = checkStatus("putText", t.putText(field, bytes)) && checkStatus("flush", t.flush()) && ok;
    }
    return checkStatus("commit", t.commit()) && ok;
}

// The key of a code field of the current record, as discKey makes it.
std::string storedKey(const dbf::Table& t, const char* field)
{
    std::string key = dbf::upper(t.text(field));
    key.resize(kCodeWidth, ' ');
    return key;
}

constexpr const char* kPendingName = "pistas.pendiente";
constexpr const char* kPendingMagic = "KESTROVA-PISTAS 1";

// A failure of the journal file itself: the engine's wording names only
// tables, so the box names the journal file, with the cause and what helps.
// `failed` says, as a whole sentence, what was not done.
void reportJournalFailure(const char* where, const QString& failed, const dbf::Status& error)
{
    logEngineFailure(QString::fromLatin1(where), error);
    MSGSTOP(failed + u"\r\n\r\nEl fichero \""_s + QString::fromLatin1(kPendingName) + u"\" "_s + failureCause(error)
        + u".\r\n\r\n"_s + failureRemedy(error));
}

QString encoded(const QString& value) { return QString::fromLatin1(value.toUtf8().toPercentEncoding()); }
QString decoded(const QString& value) { return QString::fromUtf8(QByteArray::fromPercentEncoding(value.toLatin1())); }

// What a disc form's cancellation would undo, as the journal file keeps it.
struct PendingMove {
    Mode mode = Mode::Edit;
    std::uint32_t disc = 0; // the disc's record ("edt")
    QString stored; // the disc's stored code ("edt")
    QStringList carried; // the codes the tracks took, but the stored one
    QString latest; // the code the tracks were last given
    std::uint32_t lastRec = 0; // the track table's size when written
    std::vector<std::uint32_t> tracks; // the disc's tracks and those added

    QByteArray bytes() const
    {
        QString text = QString::fromLatin1(kPendingMagic) + u'\n';
        text += u"modo="_s + itemform::modeName(mode) + u'\n';
        text += u"disco="_s + QString::number(disc) + u'\n';
        text += u"guardado="_s + encoded(stored) + u'\n';
        QStringList codes;
        for (const QString& c : carried)
            codes << encoded(c);
        text += u"codigos="_s + codes.join(u',') + u'\n';
        text += u"ultimo="_s + encoded(latest) + u'\n';
        text += u"registros="_s + QString::number(lastRec) + u'\n';
        QStringList numbers;
        for (std::uint32_t r : tracks)
            numbers << QString::number(r);
        text += u"pistas="_s + numbers.join(u',') + u'\n';
        return text.toUtf8();
    }

    static std::optional<PendingMove> parse(const QByteArray& bytes)
    {
        const auto fields = reference::journalFields(bytes, kPendingMagic);
        if (!fields)
            return std::nullopt;
        PendingMove m;
        bool haveMode = false, haveStored = false, haveCodes = false, haveSize = false;
        for (const auto& [key, value] : *fields) {
            if (key == u"modo"_s) {
                haveMode = itemform::parseMode(value, m.mode);
            } else if (key == u"disco"_s) {
                m.disc = value.toUInt();
            } else if (key == u"guardado"_s) {
                m.stored = decoded(value);
                haveStored = true;
            } else if (key == u"codigos"_s) {
                for (const QString& c : value.split(u',', Qt::SkipEmptyParts))
                    m.carried << decoded(c);
                haveCodes = true;
            } else if (key == u"ultimo"_s) {
                m.latest = decoded(value);
            } else if (key == u"registros"_s) {
                m.lastRec = value.toUInt(&haveSize);
            } else if (key == u"pistas"_s) {
                for (const QString& r : value.split(u',', Qt::SkipEmptyParts))
                    m.tracks.push_back(r.toUInt());
            }
        }
        if (!haveMode || !haveStored || !haveCodes || !haveSize)
            return std::nullopt;
        return m;
    }

    // The cancellation kept the tracks on a disc with this code ("edt" with
    // a stored code); otherwise it deleted them.
    bool movesBack() const { return mode == Mode::Edit && !stored.trimmed().isEmpty(); }
};

} // namespace

namespace tracks {

std::string discKey(const QString& code)
{
    std::string key = dbf::upper(kit::toAnsi(code));
    key.resize(kCodeWidth, ' ');
    return key;
}

std::vector<std::uint32_t> tracksOf(const QString& code)
{
    std::vector<std::uint32_t> found;
    dbf::Table* t = trackTable();
    if (!t || kit::withoutPadding(code).trimmed().isEmpty())
        return found;
    const KeepTablePosition keep(*t);
    if (!checkStatus("selectOrder", t->selectOrder(kTrackTag)))
        return found;
    t->clearScopes();
    if (!checkStatus("setScope", t->setScope(discKey(code))))
        return found;
    for (dbf::Status s = t->goTop(); s.ok() && !t->eof(); s = t->skip(1))
        found.push_back(t->recno());
    t->clearScopes();
    return found;
}

int copyDiscFields(const QString& code, const QString& title, const QString& performer)
{
    dbf::Table* t = trackTable();
    if (!t)
        return 0;
    const std::vector<std::uint32_t> all = tracksOf(code);
    if (all.empty())
        return 0;
    const KeepTablePosition keep(*t);
    const std::string newTitle = kit::toAnsi(kit::withoutPadding(title));
    const std::string newPerformer = kit::toAnsi(kit::withoutPadding(performer));
    int written = 0;
    for (std::uint32_t recno : all) {
        if (!liveRecord(*t, recno))
            continue;
        const bool titleDiffers = dbf::trimRight(t->text("CDMUTITULO")) != newTitle;
        const bool performerDiffers = dbf::trimRight(t->text("CDMUINTERP")) != newPerformer;
        if (!titleDiffers && !performerDiffers)
            continue;
        if (titleDiffers)
            checkStatus("putText", t->putText("CDMUTITULO", newTitle));
        if (performerDiffers)
            checkStatus("putText", t->putText("CDMUINTERP", newPerformer));
        checkStatus("flush", t->flush());
        ++written;
    }
    if (written)
        checkStatus("commit", t->commit());
    return written;
}

void deleteTracksOf(const QString& code)
{
    dbf::Table* t = trackTable();
    if (!t)
        return;
    const std::vector<std::uint32_t> all = tracksOf(code);
    if (all.empty())
        return;
    const KeepTablePosition keep(*t);
    for (std::uint32_t recno : all)
        if (liveRecord(*t, recno))
            checkStatus("deleteRecord", t->deleteRecord()) && checkStatus("flush", t->flush());
    checkStatus("commit", t->commit());
}

bool codeShared(const QString& code, std::uint32_t discRecno)
{
    dbf::Table* discs = data::workAreas().find("MU");
    if (!discs || kit::withoutPadding(code).trimmed().isEmpty())
        return false;
    const KeepTablePosition keep(*discs);
    bool shared = false;
    const std::string key = discKey(code);
    if (checkStatus("selectOrder", discs->selectOrder("CODIGO"))) {
        auto found = discs->seek(key);
        if (checkStatus("seek", found.status()) && *found) {
            // A failed skip is said and counts as shared, so no track is touched (retried, it never ends).
            for (; !shared && !discs->eof(); shared = !checkStatus("skip", discs->skip(1))) {
                std::string stored = dbf::upper(discs->text("MUCODIGO"));
                stored.resize(kCodeWidth, ' ');
                if (stored != key)
                    break;
                if (discs->recno() != discRecno) {
                    shared = true;
                    break;
                }
            }
        }
    }
    return shared;
}

// ---------------------------------------------------------------------------
// The journal

Journal::Journal(Mode mode, const QString& storedCode, const QString& code, std::uint32_t discRecno)
    : mode_(mode)
    , stored_(kit::withoutPadding(storedCode))
    , code_(mode == Mode::Edit ? kit::withoutPadding(storedCode) : kit::withoutPadding(code))
    , disc_(discRecno)
{
    if (mode_ == Mode::Edit && !codeShared(stored_, discRecno))
        original_ = tracksOf(stored_);
}

std::vector<std::uint32_t> Journal::owned() const
{
    std::vector<std::uint32_t> live;
    (void)readOwned(live);
    return live;
}

bool Journal::readOwned(std::vector<std::uint32_t>& live) const
{
    live.clear();
    dbf::Table* t = trackTable();
    if (!t)
        return true;
    const KeepTablePosition keep(*t);
    for (const auto* list : { &original_, &added_ })
        for (std::uint32_t recno : *list) {
            if (recno < 1 || recno > t->lastRec())
                continue;
            // A track that cannot be reached is not taken for a deleted one.
            if (!checkStatus("goTo", t->goTo(recno)))
                return false;
            if (!t->eof() && !t->deleted())
                live.push_back(recno);
        }
    return true;
}

void Journal::added(std::uint32_t recno)
{
    if (recno && std::find(added_.begin(), added_.end(), recno) == added_.end())
        added_.push_back(recno);
}

bool Journal::mayTake(const QString& code) const { return !kit::withoutPadding(code).isEmpty() || !hasTracks(); }

bool Journal::beforeAdding()
{
    // A track added in "edt" to a disc that keeps its stored code stays
    // whatever happens to the form: nothing to undo, nothing to journal.
    if (mode_ == Mode::Edit && !stored_.isEmpty() && discKey(code_) == discKey(stored_))
        return true;
    return record(code_);
}

bool Journal::moveTo(const QString& code)
{
    const QString next = kit::withoutPadding(code);
    if (next == code_ && carry(code_))
        return true;
    dbf::Table* t = trackTable();
    if (t) {
        std::vector<std::uint32_t> mine;
        if (!readOwned(mine))
            return false;
        // On disk before the first track takes the new code.
        if ((!mine.empty() || onDisk_) && !record(next))
            return false;
        if (!mine.empty()) {
            const KeepTablePosition keep(*t);
            // The tracks follow the code whole or not at all: those a
            // refused write moved go back to the code they carried, and
            // the form keeps that one. Should that fail too, the journal
            // file, which names both codes, stays until the form's
            // cancellation or the next start puts them back.
            if (!writeTracks(*t, mine, "CDMUCODIGO", next) || !carry(next)) {
                if (!carry(code_))
                    (void)writeTracks(*t, mine, "CDMUCODIGO", code_);
                return false;
            }
        }
    }
    code_ = next;
    // Back on the stored code, with nothing added that a cancellation would
    // remove: nothing is left to undo.
    if (mode_ == Mode::Edit && !stored_.isEmpty() && discKey(code_) == discKey(stored_))
        forget();
    return true;
}

bool Journal::carry(const QString& code) const
{
    dbf::Table* t = trackTable();
    if (!t)
        return true;
    const std::string key = discKey(code);
    std::vector<std::uint32_t> mine;
    if (!readOwned(mine))
        return false;
    const KeepTablePosition keep(*t);
    for (const std::uint32_t recno : mine)
        if (!liveRecord(*t, recno) || storedKey(*t, "CDMUCODIGO") != key)
            return false;
    return true;
}

void Journal::undo()
{
    dbf::Table* t = trackTable();
    if (!t)
        return;
    const KeepTablePosition keep(*t);
    bool ok = true;
    // The tracks this form added go when the disc they were added to is not
    // kept: a new or duplicated disc, or an old disc that had no code.
    if (mode_ != Mode::Edit || stored_.isEmpty()) {
        bool any = false;
        std::vector<std::uint32_t> mine;
        ok = readOwned(mine);
        for (std::uint32_t recno : added_)
            if (std::find(mine.begin(), mine.end(), recno) != mine.end() && liveRecord(*t, recno)) {
                const bool gone = checkStatus("deleteRecord", t->deleteRecord()) && checkStatus("flush", t->flush());
                ok = gone && ok;
                any = true;
            }
        if (any)
            ok = checkStatus("commit", t->commit()) && ok;
        added_.clear();
    }
    if (mode_ == Mode::Edit && (code_ != stored_ || !carry(stored_))) {
        std::vector<std::uint32_t> mine;
        ok = readOwned(mine) && writeTracks(*t, mine, "CDMUCODIGO", stored_) && carry(stored_) && ok;
        code_ = stored_;
    }
    // A refused write leaves the file for the next start to finish.
    if (ok)
        forget();
}

void Journal::settled() { forget(); }

bool Journal::record(const QString& nextCode)
{
    if (data::dataFolder().empty())
        return true; // no folder, no tables to keep in step
    QStringList carried = carried_;
    for (const QString& c : { code_, nextCode }) {
        if (c.trimmed().isEmpty() || (mode_ == Mode::Edit && discKey(c) == discKey(stored_)))
            continue;
        if (std::none_of(carried.begin(), carried.end(), [&](const QString& k) { return discKey(k) == discKey(c); }))
            carried << c;
    }
    // The code the tracks will carry comes last.
    if (!nextCode.trimmed().isEmpty()) {
        carried.removeIf([&](const QString& k) { return discKey(k) == discKey(nextCode); });
        if (mode_ != Mode::Edit || discKey(nextCode) != discKey(stored_))
            carried << nextCode;
    }
    dbf::Table* t = trackTable();
    PendingMove move;
    move.mode = mode_;
    move.disc = disc_;
    move.stored = stored_;
    move.carried = carried;
    move.latest = kit::withoutPadding(nextCode);
    move.lastRec = t ? t->lastRec() : 0;
    move.tracks = original_;
    move.tracks.insert(move.tracks.end(), added_.begin(), added_.end());
    const dbf::Status s = reference::writeFileDurably(pendingPath(), move.bytes());
    if (!s.ok()) {
        reportJournalFailure("writeFileDurably",
            u"No se ha cambiado nada en las canciones del disco: no se ha podido "
            u"anotar antes el cambio, para poder deshacerlo."_s,
            s);
        return false;
    }
    carried_ = carried;
    onDisk_ = true;
    return true;
}

void Journal::forget()
{
    if (!onDisk_)
        return;
    if (const dbf::Status s = reference::removeFileDurably(pendingPath()); !s.ok()) {
        reportJournalFailure("removeFileDurably",
            u"Las canciones del disco están como deben, pero no se ha podido quitar la anotación de sus "
            u"cambios. El programa la revisará la próxima vez que se abra."_s,
            s);
        return;
    }
    onDisk_ = false;
    carried_.clear();
}

// ---------------------------------------------------------------------------
// The journal file left by a killed program

std::filesystem::path pendingPath() { return data::dataFolder() / kPendingName; }

bool movePending() { return reference::journalWaits(pendingPath()); }

namespace {

// The journal file read; nothing when there is none, an error when it
// cannot be read or is not whole.
dbf::Result<std::optional<PendingMove>> readPending()
{
    if (data::dataFolder().empty())
        return std::optional<PendingMove>();
    dbf::Result<std::optional<QByteArray>> file = reference::readSmallFile(pendingPath());
    if (!file.ok())
        return file.status();
    if (!file->has_value())
        return std::optional<PendingMove>();
    std::optional<PendingMove> move = PendingMove::parse(**file);
    if (!move)
        return dbf::Status::corruption("not a whole track journal: " + pendingPath().string());
    return move;
}

// The tracks a journal's replay gives back (or deletes): none when the disc
// was saved with the code its tracks were last given (the kill came between
// the disc's write and the file's removal, and the tracks are where they
// belong; the code check lets no other disc take that code); otherwise the
// form's tracks that still carry a code the form gave them: those it
// listed, and those appended after the file was written (the form is modal:
// nothing else appends). A re-index that packed the table since has
// renumbered the records: then every track still carrying such a code. The
// tables are read record by record, so that tables opened without their
// indexes serve as well; their order and record stay.
std::vector<std::uint32_t> tracksToGiveBack(const PendingMove& move, dbf::Table& discs, dbf::Table& tracks)
{
    std::vector<std::uint32_t> mine;
    if (!move.latest.trimmed().isEmpty() && (!move.movesBack() || discKey(move.latest) != discKey(move.stored))) {
        const std::string latest = discKey(move.latest);
        const KeepTablePosition keep(discs);
        for (std::uint32_t recno = 1; recno <= discs.lastRec(); ++recno)
            if (liveRecord(discs, recno) && storedKey(discs, "MUCODIGO") == latest)
                return mine;
    }
    std::set<std::string> codes;
    for (const QString& code : move.carried)
        if (!code.trimmed().isEmpty() && !(move.movesBack() && discKey(code) == discKey(move.stored)))
            codes.insert(discKey(code));
    if (codes.empty())
        return mine;
    const bool renumbered = tracks.lastRec() < move.lastRec;
    const std::set<std::uint32_t> listed(move.tracks.begin(), move.tracks.end());
    const KeepTablePosition keep(tracks);
    for (std::uint32_t recno = 1; recno <= tracks.lastRec(); ++recno)
        if (liveRecord(tracks, recno) && codes.count(storedKey(tracks, "CDMUCODIGO"))
            && (renumbered || listed.count(recno) || recno > move.lastRec))
            mine.push_back(recno);
    return mine;
}

// A table of the data folder opened for reading only, without its index
// (one a crash left half-changed is made again later); null when it cannot
// be opened.
std::unique_ptr<dbf::Table> openForReading(const char* name)
{
    const dbf::Result<std::filesystem::path> path = dbf::findFileNoCase(data::dataFolder(), name);
    if (!path.ok())
        return nullptr;
    dbf::OpenOptions options;
    options.access = dbf::Access::readOnly;
    options.noIndex = true;
    dbf::Result<std::unique_ptr<dbf::Table>> opened = dbf::Table::open(*path, options);
    return opened.ok() ? std::move(*opened) : nullptr;
}

} // namespace

bool finishPendingMove()
{
    const dbf::Result<std::optional<PendingMove>> read = readPending();
    if (!read.ok()) {
        reportJournalFailure("readPending",
            u"No se han podido devolver a su disco las canciones de un formulario de discos que no se llegó a "
            u"guardar: no se ha podido leer la anotación de sus cambios."_s,
            read.status());
        return false;
    }
    if (!read->has_value())
        return true;
    const PendingMove& move = **read;
    dbf::Table* t = trackTable();
    dbf::Table* discs = data::workAreas().find("MU");
    if (!t || !discs) {
        kit::reportUnexpected(u"finishPendingMove"_s, u"Las tablas de discos y canciones no están abiertas."_s);
        return false;
    }
    const std::vector<std::uint32_t> mine = tracksToGiveBack(move, *discs, *t);
    bool ok = true;
    if (!mine.empty()) {
        const KeepTablePosition keep(*t);
        if (move.movesBack()) {
            ok = writeTracks(*t, mine, "CDMUCODIGO", move.stored);
        } else {
            for (std::uint32_t recno : mine)
                if (liveRecord(*t, recno))
                    ok = checkStatus("deleteRecord", t->deleteRecord()) && checkStatus("flush", t->flush()) && ok;
            ok = checkStatus("commit", t->commit()) && ok;
        }
    }
    if (!ok)
        return false; // said; the file stays for the next try
    if (const dbf::Status s = reference::removeFileDurably(pendingPath()); !s.ok()) {
        reportJournalFailure("removeFileDurably",
            u"Las canciones del disco se han devuelto a su sitio, pero no se ha podido quitar la anotación de sus "
            u"cambios. El programa la revisará la próxima vez que se abra."_s,
            s);
        return false;
    }
    return true;
}

QString pendingMoveDescription()
{
    const dbf::Result<std::optional<PendingMove>> read = readPending();
    if (!read.ok() || !read->has_value())
        return {};
    const PendingMove& move = **read;
    // Only what the replay will do is said: a journal whose disc was saved,
    // or whose tracks no longer carry the form's code, leaves nothing to
    // mend. The start-up asks before it opens the tables: they are read
    // here then.
    std::unique_ptr<dbf::Table> ownDiscs, ownTracks;
    dbf::Table* discs = data::workAreas().find("MU");
    dbf::Table* tracks = trackTable();
    if (!discs && (ownDiscs = openForReading("musica.dbf")))
        discs = ownDiscs.get();
    if (!tracks && (ownTracks = openForReading("candisc.dbf")))
        tracks = ownTracks.get();
    // Tables that cannot be read now: what the replay will try is said.
    if (discs && tracks && tracksToGiveBack(move, *discs, *tracks).empty())
        return {};
    const QString latest = move.latest.trimmed().isEmpty() && !move.carried.isEmpty() ? move.carried.last().trimmed()
                                                                                      : move.latest.trimmed();
    if (move.movesBack())
        return u"se han devuelto al disco de código \u201c"_s + move.stored.trimmed()
            + u"\u201d sus canciones, que quedaron con el código \u201c"_s + latest
            + u"\u201d de un formulario que no se llegó a guardar"_s;
    return u"se han quitado las canciones añadidas a un disco que no se llegó a guardar (código \u201c"_s + latest
        + u"\u201d)"_s;
}

// ---------------------------------------------------------------------------
// The page

TrackPage::TrackPage(QWidget* page, Journal& journal, DiscFields disc, const QString& gridState)
    : QObject(page)
    , journal_(journal)
    , disc_(std::move(disc))
{
    grid_ = kit::redefineBrowse(page, 100);
    dbf::Table* t = trackTable();
    if (grid_ && t) {
        struct Col {
            QString header, field;
            int width;
        };
        for (const Col& c : { Col { u"Orden"_s, u"CDORDEN"_s, 19 }, Col { u"Canción"_s, u"CDCATITULO"_s, 164 },
                 Col { u"Compositor"_s, u"CDCAAUTOR"_s, 102 }, Col { u"Durac."_s, u"CDCADURACC"_s, 39 } }) {
            kit::XbColumn col;
            col.header = c.header;
            col.field = c.field;
            col.width = kit::scaledColumnWidth(c.width, grid_->font());
            grid_->addColumn(col);
        }
        UT_BRWROWCONFIG(grid_);
        if (!gridState.isEmpty())
            grid_->RestoreState(gridState);
        rescope();
        grid_->setSource(std::make_shared<TableRowSource>(*t));
        grid_->setOnDoubleClick([this] { editTrack(); });
    }
    new kit::TButton(101, page, [this] { newTrack(); });
    edit_ = new kit::TButton(102, page, [this] { editTrack(); });
    delete_ = new kit::TButton(103, page, [this] { deleteTrack(); });
    auto hasTrack = [] {
        dbf::Table* tt = trackTable();
        return tt && !tt->eof();
    };
    edit_->setWhen(hasTrack);
    delete_->setWhen(hasTrack);
    if (grid_)
        connect(grid_, &kit::TXBrowse::currentChanged, this, [this] {
            edit_->evalWhen();
            delete_->evalWhen();
        });
}

TrackPage::~TrackPage() { release(); }

void TrackPage::rescope()
{
    dbf::Table* t = trackTable();
    if (!t || released_)
        return;
    if (checkStatus("selectOrder", t->selectOrder(kTrackTag))) {
        t->clearScopes();
        // An empty code owns no tracks. Keys are upper-cased, so a scope on a
        // small letter holds none (the blank code's orphans stay out of view).
        const std::string key = journal_.code().isEmpty() ? std::string("a") : discKey(journal_.code());
        checkStatus("setScope", t->setScope(key));
        checkStatus("goTop", t->goTop());
    }
    if (grid_)
        grid_->refresh();
    if (edit_)
        edit_->evalWhen();
    if (delete_)
        delete_->evalWhen();
}

QString TrackPage::gridState() const { return grid_ ? grid_->SaveState() : QString(); }

void TrackPage::release()
{
    if (released_)
        return;
    released_ = true;
    if (grid_) {
        grid_->blank();
        grid_->setSource(nullptr);
    }
    if (dbf::Table* t = trackTable()) {
        if (t->selectOrder(kTrackTag).ok())
            t->clearScopes();
        // Released: where the table stands matters only to the next window, which moves it.
        (void)t->goTop();
    }
}

void TrackPage::newTrack()
{
    if (!kit::withoutPadding(journal_.code()).trimmed().isEmpty() && !journal_.beforeAdding())
        return;
    const std::uint32_t added = MUCDFORM(grid_, journal_.code(), disc_.title ? disc_.title() : QString(),
        disc_.performer ? disc_.performer() : QString(), u"add"_s);
    journal_.added(added);
    rescope();
    if (added) {
        if (dbf::Table* t = trackTable())
            // The form committed: goTo has nothing to write and cannot fail.
            (void)t->goTo(added);
        if (grid_)
            grid_->refresh();
    }
    if (grid_)
        grid_->setFocus();
}

void TrackPage::editTrack()
{
    dbf::Table* t = trackTable();
    if (!t || t->eof())
        return;
    const std::uint32_t current = t->recno();
    MUCDFORM(grid_, journal_.code(), disc_.title ? disc_.title() : QString(),
        disc_.performer ? disc_.performer() : QString(), u"edt"_s);
    rescope();
    // The form committed: goTo has nothing to write and cannot fail.
    (void)t->goTo(current);
    if (grid_) {
        grid_->refresh();
        grid_->setFocus();
    }
}

void TrackPage::deleteTrack()
{
    dbf::Table* t = trackTable();
    if (!t || t->eof())
        return;
    MUCDBORRAR(grid_);
    if (edit_)
        edit_->evalWhen();
    if (delete_)
        delete_->evalWhen();
}

} // namespace tracks

// ---------------------------------------------------------------------------
// The track form

namespace {

QString modeTitle(Mode mode)
{
    return mode == Mode::Add ? u"Añadir una Canción a un Disco"_s : u"Modificar una Canción de un Disco"_s;
}

const QStringList kTrackFields { u"CDCATITULO"_s, u"CDCAAUTOR"_s, u"CDCADURACC"_s, u"CDORDEN"_s, u"CDCAIDIOMA"_s };
const QStringList kDiscCopies { u"CDMUCODIGO"_s, u"CDMUTITULO"_s, u"CDMUINTERP"_s };

// How a track is written: a new one carries the disc's code and its copies
// of the disc's title and performer before the song's fields, a change
// writes the song's fields only. A track cites no counted entry and is
// never lent.
const itemform::SaveSpec& trackSave(Mode mode)
{
    static const itemform::SaveSpec added = [] {
        itemform::SaveSpec s;
        s.alias = u"CD"_s;
        s.fieldOrder = kDiscCopies + kTrackFields;
        return s;
    }();
    static const itemform::SaveSpec changed = [] {
        itemform::SaveSpec s;
        s.alias = u"CD"_s;
        s.fieldOrder = kTrackFields;
        return s;
    }();
    return mode == Mode::Add ? added : changed;
}

// The order number as two digits: "7" and " 7" are "07"; anything that is
// not a number is "00".
QString orderNumber(const QString& typed)
{
    bool ok = false;
    const int n = typed.trimmed().toInt(&ok);
    return (ok && n >= 0 && n <= 99 ? QString::number(n) : u"0"_s).rightJustified(2, u'0');
}

// The dialog `CD_FORM` over `copy`, over the disc form that opened it; the
// disc's code, title and performer as given, for reading only. "&Aceptar"
// runs `save` and closes the form only when it succeeds. `stored` is the
// track as the form found it (none for a new one).
void runTrackDialog(Mode mode, RecordCopy& copy, const RecordCopy& stored, const QString& code, const QString& title,
    const QString& performer, const itemform::SaveStep& save)
{
    QString discCode = code;
    QString discTitle = title;
    QString discPerformer = performer;
    QWidget* owner = OAPP() && OAPP()->oDlg ? static_cast<QWidget*>(OAPP()->oDlg) : nullptr;
    if (QWidget* active = QApplication::activeModalWidget())
        owner = active;
    kit::TDialog dlg(u"CD_FORM"_s, owner, modeTitle(mode));
    if (!dlg.isValid())
        return;
    auto* codeGet = new kit::TGet(100, &dlg, kit::bind(discCode), u"@!"_s);
    codeGet->setWhen([] { return false; });
    auto* titleGet = new kit::TGet(101, &dlg, kit::bind(discTitle));
    titleGet->setWhen([] { return false; });
    auto* performerGet = new kit::TGet(102, &dlg, kit::bind(discPerformer));
    performerGet->setWhen([] { return false; });
    auto* order = new kit::TGet(103, &dlg, copy.binding(u"CDORDEN"_s), u"99"_s);
    order->setValid([](kit::TGet& g) {
        g.varPut(orderNumber(g.varGet().toString()));
        g.refresh();
        return true;
    });
    auto* song = new kit::TGet(104, &dlg, copy.binding(u"CDCATITULO"_s));
    const int songWidth = copy.width(u"CDCATITULO"_s);
    kit::TGet* composer = nullptr;
    kit::TGet* duration = nullptr;
    kit::TGet* language = nullptr;
    song->setValid([songWidth, &copy, &composer, &duration, &language](kit::TGet& g) {
        // An undefined check is a fault of the wiring, reported by
        // callEntry: its empty answer refuses the title.
        const QVariant answer = callEntry(
            u"CNCLAVE"_s, { g.varGet().toString(), QVariant::fromValue(static_cast<QObject*>(&g)), u"aux"_s });
        const QVariantList result = answer.toList();
        if (!result.value(0).toBool())
            return false;
        const QString name = result.value(1).toString();
        if (result.size() > 1 && name != g.varGet().toString()) {
            g.varPut(name.leftJustified(songWidth, u' ').left(songWidth));
            g.refresh();
        }
        // A song added on the spot brings what was typed into its form.
        if (result.size() >= 5) {
            copy.set(u"CDCAAUTOR"_s, result.value(2).toString());
            copy.set(u"CDCADURACC"_s, result.value(3).toString());
            copy.set(u"CDCAIDIOMA"_s, result.value(4).toString());
            for (kit::TGet* other : { composer, duration, language })
                other->refresh();
        }
        return true;
    });
    // A song renamed in the song picker (or in a picker of a form over it)
    // reaches the title as a renamed list entry reaches a cited field.
    itemform::followRenamesIn(song, songWidth,
        { songs::songsTitled, [](std::uint32_t recno) {
             dbf::Table* t = data::workAreas().find("CN");
             if (!t)
                 return QString();
             const KeepTablePosition keep(*t);
             return liveRecord(*t, recno) ? kit::fromAnsi(dbf::trimRight(t->text("CATITULO"))) : QString();
         } });
    const itemform::CitedField composerRef { u"CDCAAUTOR"_s, u"AU"_s, u'C', false };
    const itemform::CitedField languageRef { u"CDCAIDIOMA"_s, u"ID"_s, QChar(), false };
    composer = itemform::makePlainCitedField(&dlg, 105, 110, copy, composerRef, u"selecc. compositor"_s);
    duration = new kit::TGet(106, &dlg, copy.binding(u"CDCADURACC"_s));
    language = itemform::makePlainCitedField(&dlg, 107, 111, copy, languageRef, u"selecc. idioma"_s);
    // A picker opened here may rename or delete a list entry, whose cascade
    // rewrites the stored track: the names the user left alone take the
    // stored ones when a picker returns and before the save, so the form
    // never writes an old name back.
    RecordCopy shown = copy;
    const auto takeStoredNames = [mode, &stored, &copy, &shown, song, composer, language] {
        dbf::Table* t = trackTable();
        if (mode == Mode::Add || !t || stored.recno() == 0)
            return;
        const RecordCopy now = RecordCopy::readAt(*t, stored.recno());
        if (now.recno() == 0)
            return;
        static const std::vector<itemform::CitedField> cited { { u"CDCATITULO"_s, u"CN"_s, QChar(), false },
            { u"CDCAAUTOR"_s, u"AU"_s, u'C', false }, { u"CDCAIDIOMA"_s, u"ID"_s, QChar(), false } };
        if (!itemform::takeStoredNames(cited, now, copy, shown).isEmpty())
            for (kit::TGet* g : { song, composer, language })
                g->refresh();
    };
    itemform::onPickerReturn(&dlg, takeStoredNames);
    auto* pick = new kit::TButton(109, &dlg, [&copy, song, composer, duration, language, takeStoredNames] {
        // The picker opens under the title field, as every picker under
        // its field; an undefined one is reported by callEntry.
        const QVariant answer = itemform::runPicker([&copy, song] {
            return callEntry(u"CNTABAUX"_s,
                { copy.value(u"CDCATITULO"_s), copy.value(u"CDCAAUTOR"_s), copy.value(u"CDCADURACC"_s),
                    copy.value(u"CDCAIDIOMA"_s), QVariant::fromValue(static_cast<QObject*>(song->widget())) });
        });
        if (!answer.isNull()) {
            const QVariantList picked = answer.toList();
            copy.set(u"CDCATITULO"_s, picked.value(0).toString());
            copy.set(u"CDCAAUTOR"_s, picked.value(1).toString());
            copy.set(u"CDCADURACC"_s, picked.value(2).toString());
            copy.set(u"CDCAIDIOMA"_s, picked.value(3).toString());
            for (kit::TGet* g : { song, composer, duration, language })
                g->refresh();
        }
        takeStoredNames();
        song->setFocus();
    });
    pick->setToolTip(u"selecc. canción"_s);
    // The fields' checks are not asked again; a track the table refuses
    // keeps the form open as the user left it.
    auto* ok = new kit::TButton(1, &dlg, [&dlg, &copy, &save, takeStoredNames] {
        takeStoredNames();
        if (save(copy))
            dlg.accept();
    });
    ok->setDefault(true);
    auto* cancel = new kit::TButton(2, &dlg);
    cancel->setCancel(true);
    dlg.activate();
}

} // namespace

std::uint32_t MUCDFORM(
    kit::TXBrowse* grid, const QString& code, const QString& title, const QString& performer, const QString& modeText)
{
    if (kit::withoutPadding(code).trimmed().isEmpty()) {
        MSGSTOP(u"Para introducir canciones en el disco debe primero asignarle un código."_s);
        return 0;
    }
    Mode mode = Mode::Edit;
    if (!itemform::parseMode(modeText, mode) || mode == Mode::Dup)
        return 0;
    const QString discCode = kit::withoutPadding(code);
    const QString discTitle = kit::withoutPadding(title);
    const QString discPerformer = kit::withoutPadding(performer);
    itemform::FormRun run;
    run.alias = u"CD"_s; // opened from the disc form: no window, no code of its own
    run.saveSpec = trackSave;
    run.prepare = [&](Mode m, RecordCopy& copy) {
        // A new track carries the disc as the disc form holds it now, saved
        // or not.
        if (m != Mode::Add)
            return;
        copy.set(u"CDMUCODIGO"_s, discCode);
        copy.set(u"CDMUTITULO"_s, discTitle);
        copy.set(u"CDMUINTERP"_s, discPerformer);
    };
    // A new track is appended only when the form is accepted: a program
    // killed with the form open leaves no blank track behind.
    const std::uint32_t written = itemform::runForm(run, grid, modeText, nullptr, {},
        [&](Mode m, RecordCopy copy, const RecordCopy& stored, bool, const itemform::SaveStep& save) {
            runTrackDialog(m, copy, stored, discCode, discTitle, discPerformer, save);
        });
    return mode == Mode::Add ? written : 0;
}

void MUCDBORRAR(kit::TXBrowse* grid)
{
    dbf::Table* t = trackTable();
    if (!t || t->eof())
        return;
    const QString song = kit::fromAnsi(dbf::trimRight(t->text("CDCATITULO")));
    const QString disc = kit::fromAnsi(dbf::trimRight(t->text("CDMUTITULO")));
    if (MSGYESNO(
            u"¿Está seguro de querer borrar esta canción de este disco?"_s + u"\n\n'"_s + song + u"' de "_s + disc)) {
        itemdelete::deleteRecordMovingOn(*t);
    }
    if (grid) {
        grid->refresh();
        grid->setFocus();
    }
}

void registerTrackEntries()
{
    defineEntry(u"MUCDFORM"_s, [](const QVariantList& args) {
        auto* grid = qobject_cast<kit::TXBrowse*>(args.value(0).value<QObject*>());
        return QVariant(static_cast<qulonglong>(MUCDFORM(grid, args.value(1).toString(), args.value(2).toString(),
            args.value(3).toString(), args.value(4).toString())));
    });
    defineEntry(u"MUCDBORRAR"_s, [](const QVariantList& args) {
        MUCDBORRAR(qobject_cast<kit::TXBrowse*>(args.value(0).value<QObject*>()));
        return QVariant();
    });
    reference::addPendingRepair(
        u"MUCD"_s, { tracks::movePending, tracks::finishPendingMove, tracks::pendingMoveDescription });
}
