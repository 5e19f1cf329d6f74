// The tracks of a music disc (`candisc.dbf`, alias CD): the page
// "Ca&nciones" of the disc form with its grid, the track form (`MUCDFORM`),
// the track delete (`MUCDBORRAR`), and the journal that keeps a disc form's
// track changes so that its acceptance or cancellation keeps or undoes them.
//
// A disc's tracks are the tracks whose disc code equals the disc's code as
// the tag `CDMUCODIGO` stores it (upper-cased, blank-padded to ten): a code
// typed in lower case still finds them, and "AB" never finds the tracks of
// "ABC". An empty code owns no tracks.
//
// Tracks are written as soon as each track form or delete ends, while the
// disc form is still open. The journal remembers, by record number, which
// tracks belong to the disc being edited (those it had when the form opened
// and those the form added), so that:
//   1. a code change accepted by the code check carries exactly those tracks
//      to the new code, in every mode;
//   2. cancelling undoes only what this form did: in "add" and "dup" the
//      tracks it added are deleted; in "edt" its tracks go back to the stored
//      code (tracks it added to a disc that had no code are deleted, since an
//      empty code owns none). Changes and deletions of tracks are not undone;
//   3. accepting gives every track of the disc the disc's title and
//      performer as the form holds them.
// Tracks of another disc are never moved or deleted by any of these steps.
//
// What the cancellation would undo is also kept on disk while there is
// something to undo (the tracks carry a code no disc stores yet, or tracks
// were added to a disc that is not saved): the journal file `pistas.pendiente`
// of the data folder, written and synced before the tracks are moved or a
// track is added, removed once the form is saved or cancelled. A program
// killed with the form open leaves it behind, and the next start (or a
// re-index) undoes what the form did, as its cancellation would have, unless
// the disc was saved with the tracks' code before the kill: then the file
// only goes, and nothing is said.
//
// GUI thread only.
#pragma once

#include "catalogues/itemform/record.h"
#include "platform/kit/xbrowse.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kit {
class TButton;
} // namespace kit

namespace tracks {

// The key of a disc code in the tag `CDMUCODIGO`: upper-cased (Windows-1252)
// and blank-padded or cut to the field's ten characters.
std::string discKey(const QString& code);

// The record numbers of the live tracks of the disc `code`, in track order;
// none for an empty code. The track table's order, scopes and record stay.
std::vector<std::uint32_t> tracksOf(const QString& code);

// Gives every track of `code` the disc title and performer (without their
// trailing blanks) where its copy differs; committed. Returns the number of
// tracks written. Nothing for an empty code.
int copyDiscFields(const QString& code, const QString& title, const QString& performer);

// Deletes every live track of the disc `code`; committed. Nothing for an
// empty code.
void deleteTracksOf(const QString& code);

// True when a live disc other than record `discRecno` of `musica.dbf` carries
// `code` as the code tag keys it (old data may hold a code twice): the tracks
// of that code then cannot be told apart, and no step moves or deletes them
// on behalf of one of those discs. False for an empty code. The disc table's
// order and record stay.
bool codeShared(const QString& code, std::uint32_t discRecno);

// What a disc form did to the tracks, by record number.
class Journal {
public:
    // Starts the journal of a form in `mode` whose disc (record `discRecno`)
    // carried `storedCode` when the form opened ("edt": its tracks are the
    // disc's, unless another disc shares the code; otherwise the disc owns no
    // track yet) and shows `code` in its code field.
    Journal(itemform::Mode mode, const QString& storedCode, const QString& code, std::uint32_t discRecno = 0);

    // The code the disc's tracks carry now.
    const QString& code() const { return code_; }
    // The live tracks of the disc (those it had and those added), in no
    // particular order.
    std::vector<std::uint32_t> owned() const;
    bool hasTracks() const { return !owned().empty(); }

    // A track is about to be appended under code(): the journal file is
    // written first when a cancellation would remove or move that track.
    // False, reported, when it could not be written (nothing is to be added).
    bool beforeAdding();
    // A track this form appended (it carries code()).
    void added(std::uint32_t recno);
    // A code the code check accepted: every owned track takes it, and it
    // becomes code(). False, reported, when the journal file could not be
    // written or the engine refused a write: code() then stays the code the
    // tracks carried, and those the failure moved are put back on it (when
    // that is refused too, the journal file stays, so that the form's
    // cancellation or the next start puts every track back).
    bool moveTo(const QString& code);
    // Whether every owned track carries `code` (as the tag keys it); false
    // when one cannot be read.
    bool carry(const QString& code) const;
    // The form was cancelled: see the file's comment. The journal file goes
    // once every track is back.
    void undo();
    // The form was saved: the tracks stay as they are; the journal file goes.
    void settled();
    // The code check's refusal of an empty code while tracks hang on it.
    bool mayTake(const QString& code) const;

private:
    // The live owned tracks into `live`; false, said, when one cannot be
    // reached (a change the engine refused is still pending on another).
    bool readOwned(std::vector<std::uint32_t>& live) const;
    bool record(const QString& nextCode);
    void forget();

    itemform::Mode mode_;
    QString stored_;
    QString code_;
    std::uint32_t disc_ = 0;
    std::vector<std::uint32_t> original_; // the disc's tracks at opening ("edt")
    std::vector<std::uint32_t> added_;
    QStringList carried_; // the codes the tracks took, but the stored one
    bool onDisk_ = false; // the journal file is written
};

// The journal file a disc form leaves behind when the program is killed.
std::filesystem::path pendingPath();
// Whether one waits (one that cannot be read counts).
bool movePending();
// Puts the tracks back as the form's cancellation would have, on the open
// tables, and removes the file. True when there was nothing to do; false,
// reported, when the file is unreadable or a table refused (the file stays).
bool finishPendingMove();
// What finishPendingMove() will do, in words, for the start-up's report;
// empty when nothing waits or nothing is to be mended (the disc was saved
// with its tracks' code before the kill, or no track carries the form's
// code any more). The tables are read from the work areas or, while they
// are closed (the start-up asks first), opened here for reading.
QString pendingMoveDescription();

// The page "Ca&nciones" of the disc form: the grid (id 100) scoped to the
// journal's code and the buttons "&Nueva" (101), "&Modificar" (102) and
// "&Eliminar" (103). `disc` gives the disc's title and performer as they
// stand in the form.
class TrackPage : public QObject {
    Q_OBJECT
public:
    struct DiscFields {
        std::function<QString()> title;
        std::function<QString()> performer;
    };
    TrackPage(QWidget* page, Journal& journal, DiscFields disc, const QString& gridState);
    ~TrackPage() override;

    kit::TXBrowse* grid() const { return grid_; }
    // Scopes the grid to the journal's code again, first track.
    void rescope();
    // The grid's state for the settings file.
    QString gridState() const;
    // Lets go of the track table: the scope is cleared and the table goes to
    // its first track (the disc form is closing).
    void release();

    void newTrack();
    void editTrack();
    void deleteTrack();

private:
    Journal& journal_;
    DiscFields disc_;
    QPointer<kit::TXBrowse> grid_;
    kit::TButton* edit_ = nullptr;
    kit::TButton* delete_ = nullptr;
    bool released_ = false;
};

} // namespace tracks

// `MUCDFORM`: the track form over the current track of `grid` ("edt") or a
// new track of the disc `code` ("add"), run as every item form is
// (itemform::runForm, without a window of its own): a new track is appended
// only when the form is accepted, and a track the table refuses keeps the
// form open. Returns the record of the track added (mode "add", accepted),
// else 0. An empty code is refused with its message.
std::uint32_t MUCDFORM(
    kit::TXBrowse* grid, const QString& code, const QString& title, const QString& performer, const QString& mode);

// `MUCDBORRAR`: deletes the current track of `grid` after the question.
void MUCDBORRAR(kit::TXBrowse* grid);

// Defines "MUCDFORM" (grid, code, title, performer, mode; returns the record
// added or 0) and "MUCDBORRAR" (grid), and hands finishPendingMove() to the
// start-up's repairs (reference::addPendingRepair).
void registerTrackEntries();
