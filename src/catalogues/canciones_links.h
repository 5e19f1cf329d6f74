// How a song reaches the tracks of the discs that hold it. A track names its
// song by title (`CDCATITULO`), so the link is the title, compared as the
// title check compares titles: upper-cased, without trailing blanks.
//
// Titles need not be unique. When old data (or a user who said yes to
// entering a title again) holds more than one song of a title, the tracks of
// that title are told apart by their composer: a song then owns only the
// tracks whose composer (`CDCAAUTOR`) is its own. So renaming, changing the
// composer of or deleting one song never touches the tracks of another.
//
// Each function keeps the order and current record of both tables as it
// found them, and clears any scope of the tracks' tag of song titles (the
// song form's list of discs sets one while the form is open). Engine errors
// go to the kit's error path; the work stops there.
//
// GUI thread only (the program's work areas).
#pragma once

#include "catalogues/itemform/record.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace dbf {
class Table;
}

namespace songs {

// Keeps a table's order and current record (or its end) across a piece of
// work, whatever way the work ends.
class KeepPlace {
public:
    explicit KeepPlace(dbf::Table& t);
    ~KeepPlace();
    KeepPlace(const KeepPlace&) = delete;
    KeepPlace& operator=(const KeepPlace&) = delete;

private:
    dbf::Table& table_;
    int order_;
    std::uint32_t recno_;
};

// The record numbers of the songs titled `title`, in title order.
std::vector<std::uint32_t> songsTitled(const QString& title);

// Rewrites the tracks of the song `songRecno`, changed from `stored` to
// `now`: a new title goes into their `CDCATITULO`, a new composer into their
// `CDCAAUTOR`, each without trailing blanks; committed. Nothing when neither
// changed. Returns the number of tracks rewritten.
int carryToTracks(const itemform::RecordCopy& stored, const itemform::RecordCopy& now, std::uint32_t songRecno);

// Deletes the tracks of the song `songRecno` (stored as `song`), on every
// disc; committed. Returns the number deleted.
int deleteTracksOfSong(const itemform::RecordCopy& song, std::uint32_t songRecno);

} // namespace songs
