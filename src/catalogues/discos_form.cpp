#include "catalogues/discos_form.h"

#include "catalogues/discos.h"
#include "catalogues/itemform/form.h"
#include "catalogues/pistas.h"
#include "collection/catalogue.h"
#include "datacmd/areas.h"
#include "datacmd/records.h"
#include "platform/dbf/table.h"
#include "platform/kit/controls.h"
#include "platform/kit/dialog.h"
#include "platform/kit/folder.h"
#include "platform/kit/get.h"
#include "platform/kit/progress.h"
#include "platform/kit/xbrowse.h"
#include "shell/app.h"
#include "shell/common.h"
#include "shell/entrypoints.h"
#include "shell/guard.h"
#include "shell/msgbox.h"
#include "shell/settings.h"
#include "ui/tautoget.h"
#include "ui/tvmenu.h"
#include "ui/tzoomimage.h"

#include <QPalette>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using itemform::CitedField;
using itemform::Mode;
using itemform::RecordCopy;

namespace {

const QString kAlias = u"MU"_s;
const QString kBrowse = u"Browse"_s;
const QString kTrackState = u"MuExtCa-State"_s;
const QString kReceiptQuestion = u"¿Desea imprimir el justificante de préstamo?"_s;

itemform::SaveSpec makeSpec()
{
    itemform::SaveSpec s;
    s.alias = kAlias;
    s.fieldOrder = { u"MUCODIGO"_s, u"MUTITULO"_s, u"MUAUTOR"_s, u"MUAUTOR2"_s, u"MUDIRECTOR"_s, u"MUEDITOR"_s,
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
    s.cited = { performer, composer, director, label, collection, genre, location };
    s.editOrder = { genre, location, performer, composer, director, label, collection };
    s.loan = { 2, u"MUCODIGO"_s, u"MUTITULO"_s, u"MUPRESTAD"_s, u"MUFCHPRES"_s };
    return s;
}

itemform::PictureTexts pictureTexts()
{
    return { u"El disco no tiene asociada ninguna imagen."_s, u"No existe el fichero de imagen asociado al disco."_s };
}

// Undoes the form's track changes unless the disc was saved, whatever way
// the form is left.
class UndoTracksUnlessSaved {
public:
    explicit UndoTracksUnlessSaved(tracks::Journal& journal)
        : journal_(journal)
    {
    }
    ~UndoTracksUnlessSaved()
    {
        if (!saved_)
            journal_.undo();
    }
    UndoTracksUnlessSaved(const UndoTracksUnlessSaved&) = delete;
    UndoTracksUnlessSaved& operator=(const UndoTracksUnlessSaved&) = delete;
    void saved() { saved_ = true; }

private:
    tracks::Journal& journal_;
    bool saved_ = false;
};

// The form's dialog while it is open.
class DiscsForm : public itemform::FolderForm {
public:
    DiscsForm(Mode mode, RecordCopy copy, const RecordCopy& stored, bool editable, tracks::Journal& journal,
        const QString& trackState)
        : FolderForm(mode, std::move(copy), stored, editable, u"MU_FORM"_s, u"un Disco"_s, discsSaveSpec().loan,
            discsCitedFields())
        , journal_(journal)
        , trackState_(trackState)
    {
    }

    tracks::TrackPage* trackPage() const { return trackPage_; }

private:
    static constexpr auto Text = itemform::FormFieldRow::Kind::Text;
    static constexpr auto Cited = itemform::FormFieldRow::Kind::Cited;

    void build() override
    {
        QWidget* d = &dlg_;
        auto* title = new kit::TGet(100, d, copy_.binding(u"MUTITULO"_s));
        title->setWhen([this] { return editable_; });
        code_ = itemform::makeCodeField(
            d, 101, 110, copy_, u"MUCODIGO"_s, kAlias, u"MuCodigo"_s,
            [this](QString& code, kit::TGet& g) {
                return MUCLAVE(code, &g, itemform::modeName(mode_), stored_.text(u"MUCODIGO"_s), &journal_);
            },
            [this] { return editable_; },
            [this] {
                if (trackPage_)
                    trackPage_->rescope();
            });
        buildFields(d,
            {
                { Cited, 102, 111, u"MUAUTOR"_s, u"selecc. intérprete"_s },
                { Cited, 103, 112, u"MUMATERIA"_s, u"selecc. género"_s },
                { Cited, 104, 113, u"MUIDIOMA"_s, u"selecc. idioma"_s },
                { Cited, 105, 114, u"MUPROPIET"_s, u"selecc. propietario"_s },
                { Cited, 106, 115, u"MUUBICACI"_s, u"selecc. ubicación"_s },
            });
        formBox_ = ui::TZoomImage::ReDefine(117, QString(), QString(), d);
        loanBitmap_ = new kit::TBitmap(109, d);

        folder_ = new kit::TFolder(107, d,
            { u"E&dición"_s, u"Co&lección"_s, u"&Observaciones"_s, u"A&utores"_s, u"Ca&nciones"_s, u"&Imagen"_s,
                u"C&ompra"_s, u"&Préstamo"_s },
            { u"MU_FORM_A"_s, u"MU_FORM_B"_s, u"MU_FORM_C"_s, u"MU_FORM_D"_s, u"MU_FORM_E"_s, u"MU_FORM_F"_s,
                u"MU_FORM_G"_s, u"MU_FORM_H"_s });
        buildFields(folder_->page(0),
            {
                { Cited, 100, 101, u"MUEDITOR"_s, u"selecc. productora"_s },
                { Text, 102, 0, u"MUANOEDIC"_s, u"9999"_s },
                { Cited, 103, 104, u"MUSOPTXT"_s, u"selecc. soporte"_s },
            });
        itemform::makeCollectionPage(folder_->page(1), copy_, cited(u"MUCOLECC"_s), u"MUNUMTOMOS"_s, u"MUESTETOMO"_s);
        new kit::TMultiGet(100, folder_->page(2), copy_.binding(u"MUOBSERV"_s));
        buildFields(folder_->page(3),
            {
                { Cited, 100, 102, u"MUAUTOR2"_s, u"selecc. compositor"_s },
                { Cited, 101, 103, u"MUDIRECTOR"_s, u"selecc. director musical"_s },
            });
        trackPage_ = new tracks::TrackPage(folder_->page(4), journal_,
            { [this] { return copy_.text(u"MUTITULO"_s); }, [this] { return copy_.text(u"MUAUTOR"_s); } }, trackState_);
        buildPicturePage(folder_->page(5), u"MUIMAGEN"_s, u"MUTITULO"_s,
            [](const QString& path, const QString& title) { itemform::zoomPicture(path, title, pictureTexts()); });
        buildPurchasePage(folder_->page(6), cited(u"MUPROVEED"_s), u"MUFCHADQ"_s, u"MUPRECIO"_s, u"@E 999,999.99 "_s);
        buildLoanPage(folder_->page(7), cited(u"MUPRESTAD"_s), u"¿Desea anotar la devolución del disco?"_s);
        finishBuild(u"MUIMAGEN"_s, kit::findControl(folder_->page(4), 100), 8);
    }

    tracks::Journal& journal_;
    QString trackState_;
    tracks::TrackPage* trackPage_ = nullptr;
};

} // namespace

const itemform::SaveSpec& discsSaveSpec()
{
    static const itemform::SaveSpec plan = makeSpec();
    return plan;
}

const std::vector<CitedField>& discsCitedFields()
{
    static const std::vector<CitedField> all
        = itemform::citedFieldsOf(discsSaveSpec(), u"MU"_s, { { u"MUSOPTXT"_s, u"SM"_s, QChar(), false } });
    return all;
}

void MUFORM(kit::TXBrowse* grid, const QString& modeText, ui::TVMenu* menu, const QString& label)
{
    static const itemform::FormRun run = [] {
        itemform::FormRun r;
        r.desc = &discsCatalogue();
        r.codeField = u"MUCODIGO"_s;
        r.codeCounter = u"MuCodigo"_s;
        r.borrowerField = u"MUPRESTAD"_s;
        r.loanDateField = u"MUFCHPRES"_s;
        r.saveSpec = [](Mode) -> const itemform::SaveSpec& { return discsSaveSpec(); };
        r.receiptQuestion = [](Mode) { return kReceiptQuestion; };
        r.receiptEntry = u"MUIMPRIMIRJUSTIF"_s;
        r.pictureRefreshEntry = u"REFRESHMUIMAGE"_s;
        return r;
    }();
    itemform::runForm(run, grid, modeText, menu, label,
        [](Mode mode, RecordCopy copy, const RecordCopy& stored, bool editable, const itemform::SaveStep& save) {
            dbf::Table* t = data::workAreas().find("MU");
            const QString trackState = GETINI(QString(), kBrowse, kTrackState, QString());
            tracks::Journal journal(mode, stored.text(u"MUCODIGO"_s), copy.text(u"MUCODIGO"_s), t->recno());
            UndoTracksUnlessSaved undo(journal);
            DiscsForm form(mode, std::move(copy), stored, editable, journal, trackState);
            const bool accepted = form.run();
            if (tracks::TrackPage* page = form.trackPage()) {
                SETINI(QString(), kBrowse, kTrackState, page->gridState());
                page->release();
            }
            if (!accepted)
                return;
            const RecordCopy& now = form.copy();
            const std::uint32_t written = save(now);
            if (!written)
                return;
            undo.saved();
            // The tracks carry copies of the disc's title and performer.
            const bool renamed = now.text(u"MUTITULO"_s) != stored.text(u"MUTITULO"_s)
                || now.text(u"MUAUTOR"_s) != stored.text(u"MUAUTOR"_s);
            // Tracks whose code another disc also carries are not this
            // disc's alone: their copies stay as they are.
            auto copyToTracks = [&] {
                if (!tracks::codeShared(journal.code(), written))
                    tracks::copyDiscFields(journal.code(), now.text(u"MUTITULO"_s), now.text(u"MUAUTOR"_s));
            };
            TApplication* app = OAPP();
            if (mode == Mode::Edit && renamed)
                kit::MSGRUN(u"Revisando el fichero de canciones de discos. Espere un momento..."_s,
                    app ? app->cVersion : QString(), copyToTracks);
            else
                copyToTracks();
            (void)t->goTo(written);
        });
}

bool MUCLAVE(
    QString& code, kit::TGet* field, const QString& modeText, const QString& storedCode, tracks::Journal* journal)
{
    Mode mode = Mode::Add;
    if (!itemform::parseMode(modeText, mode))
        mode = Mode::Add;
    if (journal && !journal->mayTake(code)) {
        MSGSTOP(u"El disco tiene canciones: no se puede dejar sin código."_s);
        if (field)
            field->setFocus();
        return false;
    }
    const itemform::CodeCheck rule { kAlias, u"CODIGO"_s, u"Código de disco ya registrado."_s };
    const bool ok = itemform::checkItemCode(rule, code, mode, storedCode);
    if (!ok) {
        if (field)
            field->setFocus();
        return false;
    }
    if (journal)
        journal->moveTo(code);
    return true;
}

void MUGETIMAGEN(ui::TZoomImage* formBox, ui::TZoomImage* pageBox, kit::TGet* path, QWidget* zoomButton)
{
    itemform::choosePictureInto(formBox, pageBox, path, zoomButton);
}

void MUZOOMIMAGEN(const QString& path, const QString& title)
{
    if (catalogue::emptyGuard(discsCatalogue()))
        return;
    itemform::zoomPicture(path, title, pictureTexts());
}

void registerDiscsFormEntries()
{
    itemform::registerFormEntries({ u"MU"_s, MUFORM,
        [](QString& code, kit::TGet* field, const QString& mode, const QString& stored) {
            return MUCLAVE(code, field, mode, stored);
        },
        MUZOOMIMAGEN, MUGETIMAGEN });
}
