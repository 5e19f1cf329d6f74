#include "catalogues/canciones_delete.h"

#include "catalogues/canciones.h"
#include "catalogues/canciones_links.h"
#include "catalogues/catalogue.h"
#include "catalogues/itemform.h"
#include "datacmd/areas.h"
#include "datacmd/records.h"
#include "platform/dbf/table.h"
#include "platform/kit/errorlog.h"
#include "platform/kit/xbrowse.h"
#include "shell/entrypoints.h"
#include "shell/msgbox.h"
#include "ui/tvmenu.h"

using namespace Qt::Literals::StringLiterals;

namespace songs {

namespace {

bool check(const char* where, const dbf::Status& status)
{
    if (status.ok())
        return true;
    kit::reportUnexpected(QString::fromLatin1(where), QString::fromStdString(status.toString()));
    return false;
}

template <class T> T* objectArg(const QVariantList& args, int i)
{
    return i < args.size() ? qobject_cast<T*>(args[i].value<QObject*>()) : nullptr;
}

} // namespace

void CNBORRAR(kit::TXBrowse* grid, ui::TVMenu* menu, const QString& label)
{
    const catalogue::Catalogue& desc = songsCatalogue();
    if (catalogue::emptyGuard(desc))
        return;
    dbf::Table* t = data::workAreas().find("CN");
    if (!t)
        return;
    const itemform::RecordCopy song = itemform::RecordCopy::read(*t);
    const QString question
        = u"Si borra esta Canción, se borrará en todos los discos en que aparezca. ¿Está seguro de querer eliminarla?"_s
        + u"\n\n'"_s + song.text(u"CATITULO"_s) + u"', "_s + song.text(u"CAAUTOR"_s);
    if (MSGYESNO(question)) {
        const std::uint32_t doomed = t->recno();
        std::uint32_t next = 0;
        if (check("skip", t->skip(1)) && !t->eof())
            next = t->recno();
        check("goTo", t->goTo(doomed));
        // The tracks first: while the song is still there, the other songs
        // of its title (whose tracks stay) are told apart from it.
        deleteTracksOfSong(song, doomed);
        check("goTo", t->goTo(doomed));
        if (check("deleteRecord", t->deleteRecord()))
            check("commit", t->commit());
        if (next && next != doomed)
            check("goTo", t->goTo(next));
        else
            check("goBottom", t->goBottom());
    }
    if (menu)
        REFRESHCONT(menu, desc.alias, label.isEmpty() ? desc.label : label);
    if (grid) {
        grid->refresh();
        grid->setFocus();
    }
}

void registerSongsDeleteEntries()
{
    defineEntry(u"CNBORRAR"_s, [](const QVariantList& args) {
        CNBORRAR(objectArg<kit::TXBrowse>(args, 0), objectArg<ui::TVMenu>(args, 1), args.value(2).toString());
        return QVariant();
    });
}

} // namespace songs
