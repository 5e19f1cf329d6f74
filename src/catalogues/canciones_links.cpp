#include "catalogues/canciones_links.h"

#include "datacmd/areas.h"
#include "datacmd/records.h"
#include "platform/dbf/table.h"
#include "platform/dbf/xbase.h"
#include "platform/kit/ansi.h"
#include "platform/kit/errorlog.h"
#include "reference/namecheck.h"
#include <QWidget>

using namespace Qt::Literals::StringLiterals;

namespace songs {

namespace {

// The records of `t` in tag `tag` (an upper-cased title first in its key)
// whose field `field` matches `key` (matchKey form), in the tag's order.
std::vector<std::uint32_t> titled(dbf::Table& t, const char* tag, const char* field, const std::string& key)
{
    std::vector<std::uint32_t> out;
    if (key.empty())
        return out;
    const KeepPlace keep(t);
    if (!checkStatus("selectOrder", t.selectOrder(tag)))
        return out;
    t.clearScopes();
    auto found = t.seek(key);
    if (!checkStatus("seek", found.status()) || !*found)
        return out;
    // The seek finds the first key that begins with the title; longer
    // titles that begin with it follow among the equal ones.
    while (!t.eof()) {
        const std::string here = reference::matchKey(t.text(field), 0);
        if (here.compare(0, key.size(), key) != 0)
            break;
        if (here == key)
            out.push_back(t.recno());
        if (!checkStatus("skip", t.skip(1)))
            break;
    }
    return out;
}

// The tracks owned by the song `songRecno` titled `title` with `composer`.
std::vector<std::uint32_t> ownedTracks(const QString& title, const QString& composer, std::uint32_t songRecno)
{
    dbf::Table* tracks = data::workAreas().find("CD");
    dbf::Table* songsTable = data::workAreas().find("CN");
    if (!tracks)
        return {};
    const std::string key = reference::matchKey(title, 0);
    std::vector<std::uint32_t> all = titled(*tracks, "CDCATITULO", "CDCATITULO", key);
    bool shared = false;
    if (songsTable)
        for (std::uint32_t recno : titled(*songsTable, "TITULO", "CATITULO", key))
            shared = shared || recno != songRecno;
    if (!shared || all.empty())
        return all;
    // Another song has this title: only the tracks with this song's composer
    // are its own.
    const std::string composerKey = reference::matchKey(composer, 0);
    const KeepPlace keep(*tracks);
    std::vector<std::uint32_t> own;
    for (std::uint32_t recno : all)
        if (checkStatus("goTo", tracks->goTo(recno))
            && reference::matchKey(tracks->text("CDCAAUTOR"), 0) == composerKey)
            own.push_back(recno);
    return own;
}

} // namespace

KeepPlace::KeepPlace(dbf::Table& t)
    : table_(t)
    , order_(t.orderNumber())
    , recno_(t.eof() ? 0 : t.recno())
{
}

KeepPlace::~KeepPlace()
{
    // goTo and selectOrder fail only on a pending write, which the command met and said first.
    (void)table_.selectOrder(order_);
    if (recno_)
        (void)table_.goTo(recno_);
    else
        (void)table_.goBottom(), (void)table_.skip(1);
}

std::vector<std::uint32_t> songsTitled(const QString& title)
{
    dbf::Table* t = data::workAreas().find("CN");
    if (!t)
        return {};
    return titled(*t, "TITULO", "CATITULO", reference::matchKey(title, 0));
}

int carryToTracks(const itemform::RecordCopy& stored, const itemform::RecordCopy& now, std::uint32_t songRecno)
{
    const QString oldTitle = stored.text(u"CATITULO"_s);
    const QString newTitle = now.text(u"CATITULO"_s);
    const QString oldComposer = stored.text(u"CAAUTOR"_s);
    const QString newComposer = now.text(u"CAAUTOR"_s);
    const bool retitle = oldTitle != newTitle;
    const bool recompose = oldComposer != newComposer;
    dbf::Table* tracks = data::workAreas().find("CD");
    if (!tracks || (!retitle && !recompose))
        return 0;
    // The tracks are found first and rewritten afterwards: a new title moves
    // a track within the tag that finds them.
    const std::vector<std::uint32_t> own = ownedTracks(oldTitle, oldComposer, songRecno);
    const KeepPlace keep(*tracks);
    int written = 0;
    for (std::uint32_t recno : own) {
        if (!checkStatus("goTo", tracks->goTo(recno)))
            break;
        if (retitle && !checkStatus("putText", tracks->putText("CDCATITULO", kit::toAnsi(newTitle))))
            break;
        if (recompose && !checkStatus("putText", tracks->putText("CDCAAUTOR", kit::toAnsi(newComposer))))
            break;
        if (!checkStatus("commit", tracks->commit()))
            break;
        ++written;
    }
    return written;
}

int deleteTracksOfSong(const itemform::RecordCopy& song, std::uint32_t songRecno)
{
    dbf::Table* tracks = data::workAreas().find("CD");
    if (!tracks)
        return 0;
    const std::vector<std::uint32_t> own = ownedTracks(song.text(u"CATITULO"_s), song.text(u"CAAUTOR"_s), songRecno);
    const KeepPlace keep(*tracks);
    int deleted = 0;
    for (std::uint32_t recno : own) {
        if (!checkStatus("goTo", tracks->goTo(recno)) || !checkStatus("deleteRecord", tracks->deleteRecord()))
            break;
        ++deleted;
    }
    if (deleted)
        checkStatus("commit", tracks->commit());
    return deleted;
}

} // namespace songs
