#include "catalogues/canciones_delete.h"

#include "catalogues/canciones.h"
#include "catalogues/canciones_links.h"
#include "catalogues/itemdelete.h"
#include "catalogues/itemform/record.h"

using namespace Qt::Literals::StringLiterals;

namespace songs {

namespace {

// A song is never lent, counts in no list and has no picture.
const itemdelete::Description& songsDelete()
{
    static const itemdelete::Description d = [] {
        itemdelete::Description s;
        s.prefix = u"CN"_s;
        s.catalogue = &songsCatalogue;
        s.question = [](const itemform::RecordCopy& song) {
            return u"Si borra esta Canción, se borrará en todos los discos en que aparezca. ¿Está seguro de querer "
                   u"eliminarla?"_s
                + u"\n\n'"_s + song.text(u"CATITULO"_s) + u"', "_s + song.text(u"CAAUTOR"_s);
        };
        // The tracks first: while the song is still there, the other songs
        // of its title (whose tracks stay) are told apart from it.
        s.alsoDelete = [](const itemform::RecordCopy& song, std::uint32_t recno) { deleteTracksOfSong(song, recno); };
        s.counterTakesLabel = true;
        return s;
    }();
    return d;
}

} // namespace

void CNBORRAR(kit::TXBrowse* grid, ui::TVMenu* menu, const QString& label)
{
    itemdelete::deleteCurrent(songsDelete(), grid, menu, label);
}

void registerSongsDeleteEntries() { itemdelete::registerEntries(songsDelete()); }

} // namespace songs
