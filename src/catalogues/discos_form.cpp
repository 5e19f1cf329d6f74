#include "catalogues/discos.h"
#include "catalogues/itemform/catalogueforms.h"
#include "catalogues/pistas.h"
#include "datacmd/areas.h"
#include "platform/dbf/table.h"
#include "platform/kit/get.h"
#include "platform/kit/progress.h"
#include "shell/app.h"
#include "shell/msgbox.h"
#include "shell/settings.h"

using namespace Qt::Literals::StringLiterals;

namespace {

using itemform::Mode;
using itemform::RecordCopy;

const QString kBrowse = u"Browse"_s;
const QString kTrackState = u"MuExtCa-State"_s;

// The disc form keeps the disc's tracks (pistas.h, the page "Ca&nciones")
// in step with the disc: a code accepted by the code check carries the
// disc's tracks along, the acceptance copies the disc's title and performer
// into them, and a cancellation undoes what the form did to them, whatever
// way the form is left.
class DiscsForm : public itemform::FolderForm {
public:
    DiscsForm(const itemform::CatalogueForm& form, Mode mode, RecordCopy copy, const RecordCopy& stored, bool editable)
        : FolderForm(form, mode, std::move(copy), stored, editable)
        , journal_(mode, stored.text(u"MUCODIGO"_s), copy_.text(u"MUCODIGO"_s), discRecno())
        , trackState_(GETINI(QString(), kBrowse, kTrackState, QString()))
    {
    }
    ~DiscsForm() override
    {
        if (!saved_)
            journal_.undo();
    }
    DiscsForm(const DiscsForm&) = delete;
    DiscsForm& operator=(const DiscsForm&) = delete;

private:
    static std::uint32_t discRecno()
    {
        const dbf::Table* t = data::workAreas().find("MU");
        return t ? t->recno() : 0;
    }

    // An empty code is refused while tracks hang on the disc; a code the
    // check accepts carries them along.
    bool checkCode(QString& code, kit::TGet& field) override
    {
        if (!journal_.mayTake(code)) {
            MSGSTOP(u"El disco tiene canciones: no se puede dejar sin código."_s);
            field.setFocus();
            return false;
        }
        if (!FolderForm::checkCode(code, field))
            return false;
        // Refused when the tracks could not all take the code (the cause
        // was said): the disc keeps the code its tracks carry.
        if (!journal_.moveTo(code)) {
            field.setFocus();
            return false;
        }
        if (trackPage_)
            trackPage_->rescope();
        return true;
    }

    // The disc is written only under the code every one of its tracks
    // carries: tracks a failed move left behind are moved now, or the save
    // is refused (the cause was said) and the form stays open.
    bool readyToSave() override
    {
        if (journal_.moveTo(copy_.text(u"MUCODIGO"_s)))
            return true;
        if (trackPage_)
            trackPage_->rescope();
        return false;
    }

    void buildOwn(QWidget* page, const itemform::FieldRow&) override
    {
        trackPage_ = new tracks::TrackPage(page, journal_,
            { [this] { return copy_.text(u"MUTITULO"_s); }, [this] { return copy_.text(u"MUAUTOR"_s); } }, trackState_);
    }

    void closed(bool) override
    {
        if (trackPage_) {
            SETINI(QString(), kBrowse, kTrackState, trackPage_->gridState());
            trackPage_->release();
        }
    }

    void saved(std::uint32_t written) override
    {
        saved_ = true;
        // The disc now stores the code its tracks carry: nothing is left to
        // undo after a kill.
        journal_.settled();
        // The tracks carry copies of the disc's title and performer.
        const bool renamed = copy_.text(u"MUTITULO"_s) != stored_.text(u"MUTITULO"_s)
            || copy_.text(u"MUAUTOR"_s) != stored_.text(u"MUAUTOR"_s);
        // Tracks whose code another disc also carries are not this disc's
        // alone: their copies stay as they are.
        auto copyToTracks = [&] {
            if (!tracks::codeShared(journal_.code(), written))
                tracks::copyDiscFields(journal_.code(), copy_.text(u"MUTITULO"_s), copy_.text(u"MUAUTOR"_s));
        };
        TApplication* app = OAPP();
        if (mode_ == Mode::Edit && renamed)
            kit::MSGRUN(u"Revisando el fichero de canciones de discos. Espere un momento..."_s,
                app ? app->cVersion : QString(), copyToTracks);
        else
            copyToTracks();
        if (dbf::Table* t = data::workAreas().find("MU"))
            // The save committed: goTo has nothing to write and cannot fail.
            (void)t->goTo(written);
    }

    tracks::Journal journal_;
    QString trackState_;
    tracks::TrackPage* trackPage_ = nullptr;
    bool saved_ = false;
};

} // namespace

namespace itemform {

// The music-disc form over the dialog `MU_FORM` and its eight pages: the 22
// fields in their writing order, the seven counted references (performer,
// composer, director, label, collection, genre, location; on a change genre
// and location move first), the loan-book fields (type 2), the controls that
// edit them and, on the page "Ca&nciones", the disc's tracks.
template <> CatalogueForm describeForm<ItemKind::Discs>()
{
    using R = FieldRow;
    CatalogueForm f = catalogueFormOf(u"MU"_s, &discsCatalogue, u"un Disco"_s);
    f.save.fieldOrder = { u"MUCODIGO"_s, u"MUTITULO"_s, u"MUAUTOR"_s, u"MUAUTOR2"_s, u"MUDIRECTOR"_s, u"MUEDITOR"_s,
        u"MUANOEDIC"_s, u"MUSOPTXT"_s, u"MUPRECIO"_s, u"MUMATERIA"_s, u"MUIDIOMA"_s, u"MUUBICACI"_s, u"MUPRESTAD"_s,
        u"MUFCHPRES"_s, u"MUPROPIET"_s, u"MUFCHADQ"_s, u"MUPROVEED"_s, u"MUCOLECC"_s, u"MUNUMTOMOS"_s, u"MUESTETOMO"_s,
        u"MUIMAGEN"_s, u"MUOBSERV"_s };
    const CitedField performer { u"MUAUTOR"_s, u"AU"_s, u'I', true };
    const CitedField composer { u"MUAUTOR2"_s, u"AU"_s, u'C', true };
    const CitedField director { u"MUDIRECTOR"_s, u"AU"_s, u'D', true };
    const CitedField label { u"MUEDITOR"_s, u"ED"_s, u'D', true };
    const CitedField collection { u"MUCOLECC"_s, u"CL"_s, u'D', true };
    const CitedField genre { u"MUMATERIA"_s, u"MA"_s, u'M', true };
    const CitedField location { u"MUUBICACI"_s, u"UB"_s, u'M', true };
    f.save.cited = { performer, composer, director, label, collection, genre, location };
    f.save.editOrder = { genre, location, performer, composer, director, label, collection };
    f.save.loan = { 2, u"MUCODIGO"_s, u"MUTITULO"_s, u"MUPRESTAD"_s, u"MUFCHPRES"_s };
    f.cited = citedFieldsOf(f.save, f.prefix, { { u"MUSOPTXT"_s, u"SM"_s, QChar(), false } });
    f.codeCounter = u"MuCodigo"_s;
    f.duplicateCode = u"Código de disco ya registrado."_s;
    f.pictures.texts
        = { u"El disco no tiene asociada ninguna imagen."_s, u"No existe el fichero de imagen asociado al disco."_s };
    f.make = [](const CatalogueForm& form, Mode mode, RecordCopy copy, const RecordCopy& stored,
                 bool editable) -> std::unique_ptr<FolderForm> {
        return std::make_unique<DiscsForm>(form, mode, std::move(copy), stored, editable);
    };

    f.head = {
        R::title(100, u"MUTITULO"_s),
        R::code(101, 110, u"MUCODIGO"_s),
        R::cited(102, 111, u"MUAUTOR"_s, u"selecc. intérprete"_s),
        R::cited(103, 112, u"MUMATERIA"_s, u"selecc. género"_s),
        R::cited(104, 113, u"MUIDIOMA"_s, u"selecc. idioma"_s),
        R::cited(105, 114, u"MUPROPIET"_s, u"selecc. propietario"_s),
        R::cited(106, 115, u"MUUBICACI"_s, u"selecc. ubicación"_s),
    };
    f.formBox = 117;
    f.loanBitmap = 109;
    f.folder = 107;
    f.tabs = { u"E&dición"_s, u"Co&lección"_s, u"&Observaciones"_s, u"A&utores"_s, u"Ca&nciones"_s, u"&Imagen"_s,
        u"C&ompra"_s, u"&Préstamo"_s };
    f.pages = {
        {
            R::cited(100, 101, u"MUEDITOR"_s, u"selecc. productora"_s),
            R::text(102, u"MUANOEDIC"_s, u"9999"_s),
            R::cited(103, 104, u"MUSOPTXT"_s, u"selecc. soporte"_s),
        },
        { R::collection(u"MUCOLECC"_s, u"MUNUMTOMOS"_s, u"MUESTETOMO"_s) },
        { R::memo(100, u"MUOBSERV"_s) },
        {
            R::cited(100, 102, u"MUAUTOR2"_s, u"selecc. compositor"_s),
            R::cited(101, 103, u"MUDIRECTOR"_s, u"selecc. director musical"_s),
        },
        { R::own(100) }, // the tracks' grid, which grows with the form
        { R::picture(u"MUIMAGEN"_s) },
        { R::purchase(u"MUPROVEED"_s, u"MUFCHADQ"_s, u"MUPRECIO"_s, u"@E 999,999.99 "_s) },
        { R::loan(u"¿Desea anotar la devolución del disco?"_s) },
    };
    f.growingPage = 4;
    f.growingId = 100;
    f.rowsWanted = 8;
    return f;
}

} // namespace itemform
