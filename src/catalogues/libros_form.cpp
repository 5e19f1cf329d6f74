#include "catalogues/libros_form.h"

#include "catalogues/itemform/form.h"
#include "catalogues/libros.h"
#include "collection/catalogue.h"
#include "datacmd/areas.h"
#include "datacmd/records.h"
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

#include <QAbstractButton>
#include <QCoreApplication>
#include <QPalette>

using namespace Qt::Literals::StringLiterals;
using itemform::CitedField;
using itemform::Mode;
using itemform::RecordCopy;

namespace {

const QString kAlias = u"LI"_s;
const QString kReceiptQuestion = u"¿Desea imprimir el justificante de préstamo?"_s;

itemform::SaveSpec makeSpec()
{
    itemform::SaveSpec s;
    s.alias = kAlias;
    s.fieldOrder = { u"LICODIGO"_s, u"LITITULO"_s, u"LITITORIG"_s, u"LIAUTOR"_s, u"LIIDIOMA"_s, u"LIEDITOR"_s,
        u"LIANOEDIC"_s, u"LIISBN"_s, u"LIPRECIO"_s, u"LIMATERIA"_s, u"LIPRESTAD"_s, u"LIFECHAPR"_s, u"LICIUDAD"_s,
        u"LIUBICACI"_s, u"LIPAGINAS"_s, u"LIENCUAD"_s, u"LIPROPIET"_s, u"LINUMEDIC"_s, u"LIFCHADQ"_s, u"LIPROVEED"_s,
        u"LIOBSERV"_s, u"LICOLECC"_s, u"LINUMTOMOS"_s, u"LIESTETOMO"_s, u"LIIMAGEN"_s, u"LIVALORACI"_s, u"LIFCHLEC"_s };
    // The counted references, in the order their counters move.
    s.cited = {
        { u"LIAUTOR"_s, u"AU"_s, u'E', true },
        { u"LIEDITOR"_s, u"ED"_s, u'L', true },
        { u"LICOLECC"_s, u"CL"_s, u'L', true },
        { u"LIMATERIA"_s, u"MA"_s, u'L', true },
        { u"LIUBICACI"_s, u"UB"_s, u'L', true },
    };
    s.loan = { 1, u"LICODIGO"_s, u"LITITULO"_s, u"LIPRESTAD"_s, u"LIFECHAPR"_s };
    return s;
}

// The form's dialog while it is open.
class BooksForm : public itemform::FolderForm {
public:
    BooksForm(Mode mode, RecordCopy copy, const RecordCopy& stored, bool editable)
        : FolderForm(mode, std::move(copy), stored, editable, u"LI_FORM"_s, u"un Libro"_s, booksSaveSpec().loan,
            booksCitedFields())
    {
    }

private:
    static constexpr auto Text = itemform::FormFieldRow::Kind::Text;
    static constexpr auto Cited = itemform::FormFieldRow::Kind::Cited;
    static constexpr auto Date = itemform::FormFieldRow::Kind::Date;

    void build() override
    {
        QWidget* d = &dlg_;
        auto* title = new kit::TGet(100, d, copy_.binding(u"LITITULO"_s));
        title->setWhen([this] { return editable_; });
        code_ = itemform::makeCodeField(
            d, 101, 111, copy_, u"LICODIGO"_s, kAlias, u"LiCodigo"_s,
            [this](QString& code, kit::TGet& g) {
                return LICLAVE(code, &g, itemform::modeName(mode_), stored_.text(u"LICODIGO"_s));
            },
            [this] { return editable_; });
        buildFields(d,
            {
                { Text, 102, 0, u"LITITORIG"_s },
                { Cited, 103, 112, u"LIAUTOR"_s, u"selecc. escritor"_s },
                { Cited, 104, 113, u"LIMATERIA"_s, u"selecc. materia"_s },
                { Cited, 105, 114, u"LIIDIOMA"_s, u"selecc. idioma"_s },
                { Cited, 106, 115, u"LIPROPIET"_s, u"selecc. propietario"_s },
                { Cited, 107, 116, u"LIUBICACI"_s, u"selecc. ubicación"_s },
            });
        formBox_ = ui::TZoomImage::ReDefine(117, QString(), QString(), d);
        loanBitmap_ = new kit::TBitmap(110, d);

        folder_ = new kit::TFolder(108, d,
            { u"&Edición"_s, u"Co&lección"_s, u"&Observaciones"_s, u"&Imagen"_s, u"Co&mpra"_s, u"&Préstamo"_s,
                u"&Valoración"_s },
            { u"LI_FORM_A"_s, u"LI_FORM_B"_s, u"LI_FORM_C"_s, u"LI_FORM_D"_s, u"LI_FORM_E"_s, u"LI_FORM_F"_s,
                u"LI_FORM_G"_s });
        buildFields(folder_->page(0),
            {
                { Cited, 100, 107, u"LIEDITOR"_s, u"selecc. editorial"_s },
                { Text, 101, 0, u"LICIUDAD"_s },
                { Text, 102, 0, u"LIISBN"_s },
                { Text, 103, 0, u"LIANOEDIC"_s, u"9999"_s },
                { Text, 104, 0, u"LINUMEDIC"_s, u"999"_s },
                { Text, 105, 0, u"LIPAGINAS"_s, u"@E 9,999"_s },
                { Text, 106, 0, u"LIENCUAD"_s },
            });
        itemform::makeCollectionPage(folder_->page(1), copy_, cited(u"LICOLECC"_s), u"LINUMTOMOS"_s, u"LIESTETOMO"_s);
        new kit::TMultiGet(100, folder_->page(2), copy_.binding(u"LIOBSERV"_s));
        buildPicturePage(folder_->page(3), u"LIIMAGEN"_s, u"LITITULO"_s,
            [](const QString& path, const QString& title) { itemform::zoomPicture(path, title, pictureTexts()); });
        buildPurchasePage(folder_->page(4), cited(u"LIPROVEED"_s), u"LIFCHADQ"_s, u"LIPRECIO"_s, u"@E 999,999.99 "_s);
        buildLoanPage(folder_->page(5), cited(u"LIPRESTAD"_s), u"¿Desea anotar la devolución del libro?"_s);
        auto* rating = new kit::TGet(100, folder_->page(6), copy_.binding(u"LIVALORACI"_s));
        rating->setSpinner();
        buildFields(folder_->page(6), { { Date, 102, 104, u"LIFCHLEC"_s } });
        finishBuild(u"LIIMAGEN"_s);
    }

    static itemform::PictureTexts pictureTexts()
    {
        return { u"El libro no tiene asociada ninguna imagen."_s,
            u"No existe el fichero de imagen asociado al libro."_s };
    }
};

} // namespace

const itemform::SaveSpec& booksSaveSpec()
{
    static const itemform::SaveSpec plan = makeSpec();
    return plan;
}

const std::vector<CitedField>& booksCitedFields()
{
    static const std::vector<CitedField> all = itemform::citedFieldsOf(booksSaveSpec(), u"LI"_s);
    return all;
}

void LIFORM(kit::TXBrowse* grid, const QString& modeText, ui::TVMenu* menu)
{
    static const itemform::FormRun run = [] {
        itemform::FormRun r;
        r.desc = &booksCatalogue();
        r.codeField = u"LICODIGO"_s;
        r.codeCounter = u"LiCodigo"_s;
        r.borrowerField = u"LIPRESTAD"_s;
        r.loanDateField = u"LIFECHAPR"_s;
        r.saveSpec = [](Mode) -> const itemform::SaveSpec& { return booksSaveSpec(); };
        r.receiptQuestion = [](Mode) { return kReceiptQuestion; };
        r.receiptEntry = u"LIIMPRIMIRJUSTIF"_s;
        r.pictureRefreshEntry = u"REFRESHLIIMAGE"_s;
        return r;
    }();
    itemform::runForm(run, grid, modeText, menu, QString(), itemform::formDialog<BooksForm>());
}

bool LICLAVE(QString& code, kit::TGet* field, const QString& modeText, const QString& storedCode)
{
    return itemform::checkCodeEntry(
        { kAlias, u"CODIGO"_s, u"Código de libro ya registrado."_s }, code, field, modeText, storedCode);
}

void LIGETIMAGEN(ui::TZoomImage* formBox, ui::TZoomImage* pageBox, kit::TGet* path, QWidget* zoomButton)
{
    itemform::choosePictureInto(formBox, pageBox, path, zoomButton);
}

void LIZOOMIMAGEN(const QString& path, const QString& title)
{
    if (catalogue::emptyGuard(booksCatalogue()))
        return;
    itemform::zoomPicture(path, title,
        { u"El libro no tiene asociada ninguna imagen."_s, u"No existe el fichero de imagen asociado al libro."_s });
}

void registerBooksFormEntries()
{
    itemform::registerFormEntries({ u"LI"_s,
        [](kit::TXBrowse* grid, const QString& mode, ui::TVMenu* menu, const QString&) { LIFORM(grid, mode, menu); },
        [](QString& code, kit::TGet* field, const QString& mode, const QString&) { return LICLAVE(code, field, mode); },
        LIZOOMIMAGEN, LIGETIMAGEN });
}
