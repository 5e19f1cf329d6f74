#include "catalogues/videos_form.h"

#include "catalogues/itemchoices.h"
#include "catalogues/itemform/form.h"
#include "catalogues/videos.h"
#include "collection/catalogue.h"
#include "datacmd/areas.h"
#include "datacmd/records.h"
#include "platform/dbf/numtext.h"
#include "platform/dbf/table.h"
#include "platform/kit/dialog.h"
#include "platform/kit/folder.h"
#include "platform/kit/get.h"
#include "platform/kit/xbrowse.h"
#include "shell/app.h"
#include "shell/common.h"
#include "shell/entrypoints.h"
#include "shell/msgbox.h"
#include "ui/tautoget.h"
#include "ui/tfsdi.h"
#include "ui/tvmenu.h"
#include "ui/tzoomimage.h"

#include <QFileInfo>
#include <QPalette>
#include <algorithm>
#include <functional>
#include <string>

using namespace Qt::Literals::StringLiterals;
using itemform::CitedField;
using itemform::Mode;
using itemform::RecordCopy;

namespace {

const QString kAlias = u"VI"_s;
const QString kReceiptQuestion = u"¿Desea imprimir el justificante de préstamo?"_s;
const QString kEndTooWide = u"La suma de Inicio y Duración no cabe en el campo Final."_s;

itemform::SaveSpec makeSpec()
{
    itemform::SaveSpec s;
    s.alias = kAlias;
    s.fieldOrder = { u"VINUMERO"_s, u"VIPROPIET"_s, u"VITITULO"_s, u"VIORIGINAL"_s, u"VIDURAC"_s, u"VIINICIO"_s,
        u"VIFINAL"_s, u"VIMATERIA"_s, u"VIIDIOMA"_s, u"VIUBICACI"_s, u"VIANYO"_s, u"VIDIRECTOR"_s, u"VIACTOR"_s,
        u"VIACTRIZ"_s, u"VIFOTOGRA"_s, u"VIPRODUCT"_s, u"VISOPORTE"_s, u"VICALIFIC"_s, u"VICOMENTA"_s, u"VIPRESTAD"_s,
        u"VIFCHPRES"_s, u"VIPROVEED"_s, u"VIFCHADQ"_s, u"VIPRECIO"_s, u"VIBSOTIT"_s, u"VIBSOAUT"_s, u"VIBSOEDI"_s,
        u"VICOLECC"_s, u"VICOLTOT"_s, u"VICOLEST"_s, u"VIIMAGEN"_s };
    // The counted references, in the order their counters move.
    s.cited = {
        { u"VIMATERIA"_s, u"MA"_s, u'V', true },
        { u"VIUBICACI"_s, u"UB"_s, u'V', true },
        { u"VIACTOR"_s, u"AU"_s, u'R', true },
        { u"VIACTRIZ"_s, u"AU"_s, u'R', true },
        { u"VIDIRECTOR"_s, u"AU"_s, u'T', true },
        { u"VIFOTOGRA"_s, u"AU"_s, u'F', true },
        { u"VIPRODUCT"_s, u"ED"_s, u'V', true },
        { u"VICOLECC"_s, u"CL"_s, u'V', true },
    };
    s.loan = { 3, u"VINUMERO"_s, u"VITITULO"_s, u"VIPRESTAD"_s, u"VIFCHPRES"_s };
    return s;
}

// The picture view of a video. Its two refusals are information boxes,
// which the shared view shows as alerts: they are answered here first.
void viewPicture(const QString& path, const QString& title)
{
    itemform::viewPictureInforming(path, title,
        { u"El vídeo no tiene asociada ninguna imagen."_s, u"No existe el fichero de imagen asociado al vídeo."_s },
        true);
}

// The digits after the point of the number xBase reads at the start of
// `text` (blanks, a sign, digits, a point, digits).
int decimalsRead(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        ++i;
    if (i >= text.size() || text[i] != '.')
        return 0;
    int decimals = 0;
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        ++decimals;
    return decimals;
}

// "Inicio": the user leaving it (Tab, Enter or a click elsewhere) fills an
// empty "Final". Only leaving does: the checks "&Aceptar" runs again must not
// change a tape position the user never touched.
class StartField : public kit::TGet {
public:
    StartField(int id, QWidget* container, kit::Binding variable, std::function<void()> left)
        : kit::TGet(id, container, std::move(variable))
        , left_(std::move(left))
    {
    }

    bool lostFocus() override
    {
        if (!kit::TGet::lostFocus())
            return false;
        left_();
        return true;
    }

private:
    std::function<void()> left_;
};

// The form's dialog while it is open.
class VideosForm : public itemform::FolderForm {
public:
    VideosForm(Mode mode, RecordCopy copy, const RecordCopy& stored, bool editable)
        : FolderForm(mode, std::move(copy), stored, editable, u"VI_FORM"_s, u"un Vídeo"_s, videosSaveSpec().loan,
            videosCitedFields())
    {
        // A support outside the list selects no radio button and is saved as
        // none unless the user picks one.
        support_ = itemchoices::positionOf(copy_.number(u"VISOPORTE"_s), static_cast<int>(videoSupports().size()));
        copy_.set(u"VISOPORTE"_s, support_);
        // The stored rating selects the first rating that begins with it (an
        // empty one selects the first, "TP"). A rating that begins none of
        // them selects no radio button and stays as stored unless the user
        // picks one.
        rating_ = itemchoices::positionByPrefix(videoRatings(), copy_.text(u"VICALIFIC"_s));
        if (rating_ > 0)
            copy_.set(u"VICALIFIC"_s, itemchoices::textAt(videoRatings(), rating_));
    }

private:
    static constexpr auto Text = itemform::FormFieldRow::Kind::Text;
    static constexpr auto Cited = itemform::FormFieldRow::Kind::Cited;

    void build() override
    {
        QWidget* d = &dlg_;
        auto* title = new kit::TGet(100, d, copy_.binding(u"VITITULO"_s));
        title->setWhen([this] { return editable_; });
        code_ = itemform::makeCodeField(
            d, 101, 113, copy_, u"VINUMERO"_s, kAlias, u"ViNumero"_s,
            [this](QString& code, kit::TGet& g) {
                return VICLAVE(code, &g, itemform::modeName(mode_), stored_.text(u"VINUMERO"_s));
            },
            [this] { return editable_; });
        buildFields(d,
            {
                { Text, 102, 0, u"VIORIGINAL"_s },
                { Cited, 103, 114, u"VIMATERIA"_s, u"selecc. materia"_s },
                { Cited, 104, 115, u"VIIDIOMA"_s, u"selecc. idioma"_s },
                { Text, 105, 0, u"VIDURAC"_s },
            });
        new StartField(106, d, copy_.binding(u"VIINICIO"_s), [this] { fillEnd(); });
        end_ = new kit::TGet(107, d, copy_.binding(u"VIFINAL"_s));
        buildFields(d,
            {
                { Cited, 108, 116, u"VIPROPIET"_s, u"selecc. propietario"_s },
                { Cited, 109, 117, u"VIUBICACI"_s, u"selecc. ubicación"_s },
            });
        formBox_ = ui::TZoomImage::ReDefine(118, QString(), QString(), d);
        loanBitmap_ = new kit::TBitmap(112, d);

        folder_ = new kit::TFolder(110, d,
            { u"&Edición"_s, u"Co&lección"_s, u"&Observaciones"_s, u"&Reparto"_s, u"&B.S.O."_s, u"&Imagen"_s,
                u"Co&mpra"_s, u"&Préstamo"_s },
            { u"VI_FORM_A"_s, u"VI_FORM_B"_s, u"VI_FORM_C"_s, u"VI_FORM_D"_s, u"VI_FORM_E"_s, u"VI_FORM_F"_s,
                u"VI_FORM_G"_s, u"VI_FORM_H"_s });
        buildEdition(folder_->page(0));
        buildCollection(folder_->page(1));
        buildRemarks(folder_->page(2));
        buildFields(folder_->page(3),
            {
                { Cited, 100, 104, u"VIDIRECTOR"_s, u"selecc. director de cine"_s },
                { Cited, 101, 105, u"VIACTOR"_s, u"selecc. actor"_s },
                { Cited, 102, 106, u"VIACTRIZ"_s, u"selecc. actriz"_s },
                { Cited, 103, 107, u"VIFOTOGRA"_s, u"selecc. director de fotografía"_s },
            });
        buildFields(folder_->page(4),
            {
                { Text, 100, 0, u"VIBSOTIT"_s },
                { Cited, 101, 103, u"VIBSOAUT"_s, u"selecc. intérprete musical"_s },
                { Cited, 102, 104, u"VIBSOEDI"_s, u"selecc. productora"_s },
            });
        buildPicturePage(folder_->page(5), u"VIIMAGEN"_s, u"VITITULO"_s,
            [](const QString& path, const QString& title) { viewPicture(path, title); });
        buildPurchasePage(folder_->page(6), cited(u"VIPROVEED"_s), u"VIFCHADQ"_s, u"VIPRECIO"_s, u"@E 999,999.99 "_s);
        buildLoanPage(folder_->page(7), cited(u"VIPRESTAD"_s), u"¿Desea anotar la devolución del vídeo?"_s);
        finishBuild(u"VIIMAGEN"_s);
    }

    // Leaving "Inicio" with "Final" empty fills "Final" with the start plus
    // the duration, when the sum fits the field.
    void fillEnd()
    {
        if (!copy_.text(u"VIFINAL"_s).isEmpty())
            return;
        const int width = copy_.width(u"VIFINAL"_s);
        const std::optional<QString> end = runningEnd(copy_.text(u"VIINICIO"_s), copy_.text(u"VIDURAC"_s), width);
        if (!end) {
            MSGSTOP(kEndTooWide);
            return;
        }
        copy_.set(u"VIFINAL"_s, end->leftJustified(width, u' '));
        end_->refresh();
    }

    void buildEdition(QWidget* page)
    {
        buildFields(page,
            {
                { Cited, 100, 107, u"VIPRODUCT"_s, u"selecc. productora"_s },
                { Text, 101, 0, u"VIANYO"_s, u"9999"_s },
            });
        new kit::TRadMenu(page,
            kit::bind([this] { return QVariant(support_); },
                [this](const QVariant& v) {
                    support_ = v.toInt();
                    copy_.set(u"VISOPORTE"_s, support_);
                }),
            { 102, 103, 104, 105, 106 });
    }

    void buildCollection(QWidget* page)
    {
        itemform::makeCollectionPage(page, copy_, cited(u"VICOLECC"_s), u"VICOLTOT"_s, u"VICOLEST"_s);
    }

    void buildRemarks(QWidget* page)
    {
        new kit::TRadMenu(page,
            kit::bind([this] { return QVariant(rating_); },
                [this](const QVariant& v) {
                    rating_ = v.toInt();
                    if (rating_ > 0)
                        copy_.set(u"VICALIFIC"_s, itemchoices::textAt(videoRatings(), rating_));
                }),
            { 100, 101, 102, 103, 104 });
        new kit::TMultiGet(105, page, copy_.binding(u"VICOMENTA"_s));
    }

    int support_ = 0;
    int rating_ = 0;
    kit::TGet* end_ = nullptr;
};

} // namespace

const itemform::SaveSpec& videosSaveSpec()
{
    static const itemform::SaveSpec plan = makeSpec();
    return plan;
}

const std::vector<CitedField>& videosCitedFields()
{
    static const std::vector<CitedField> all = itemform::citedFieldsOf(videosSaveSpec(), u"VI"_s,
        { { u"VIBSOAUT"_s, u"AU"_s, u'I', false }, { u"VIBSOEDI"_s, u"ED"_s, u'D', false } });
    return all;
}

const QStringList& videoRatings()
{
    static const QStringList ratings { u"TP"_s, u"+7"_s, u"+13"_s, u"+18"_s, u"XXX"_s };
    return ratings;
}

std::optional<QString> runningEnd(const QString& start, const QString& duration, int width)
{
    const std::string a = start.toStdString();
    const std::string b = duration.toStdString();
    const int decimals = std::max(decimalsRead(a), decimalsRead(b));
    const std::optional<std::string> text = dbf::fixedText(dbf::val(a) + dbf::val(b), decimals);
    if (!text || static_cast<int>(text->size()) > width)
        return std::nullopt;
    return QString::fromStdString(*text);
}

void VIFORM(kit::TXBrowse* grid, const QString& modeText, ui::TVMenu* menu, const QString& label)
{
    static const itemform::FormRun run = [] {
        itemform::FormRun r;
        r.desc = &videosCatalogue();
        r.codeField = u"VINUMERO"_s;
        r.codeCounter = u"ViNumero"_s;
        r.borrowerField = u"VIPRESTAD"_s;
        r.loanDateField = u"VIFCHPRES"_s;
        r.saveSpec = [](Mode) -> const itemform::SaveSpec& { return videosSaveSpec(); };
        r.receiptQuestion = [](Mode) { return kReceiptQuestion; };
        r.receiptEntry = u"VIIMPRIMIRJUSTIF"_s;
        r.pictureRefreshEntry = u"REFRESHVIIMAGE"_s;
        return r;
    }();
    itemform::runForm(run, grid, modeText, menu, label, itemform::formDialog<VideosForm>());
}

bool VICLAVE(QString& code, kit::TGet* field, const QString& modeText, const QString& storedCode)
{
    return itemform::checkCodeEntry(
        { kAlias, u"CODIGO"_s, u"Código de vídeo ya registrado."_s }, code, field, modeText, storedCode);
}

void VIGETIMAGEN(ui::TZoomImage* pageBox, ui::TZoomImage* formBox, kit::TGet* path, QWidget* zoomButton)
{
    itemform::choosePictureInto(formBox, pageBox, path, zoomButton);
}

void VIZOOMIMAGEN(const QString& path, const QString& title)
{
    if (catalogue::emptyGuard(videosCatalogue()))
        return;
    viewPicture(path, title);
}

void registerVideosFormEntries()
{
    itemform::registerFormEntries({ u"VI"_s, VIFORM,
        [](QString& code, kit::TGet* field, const QString& mode, const QString&) { return VICLAVE(code, field, mode); },
        VIZOOMIMAGEN, VIGETIMAGEN });
}
