#include "catalogues/software_form.h"

#include "catalogues/itemchoices.h"
#include "catalogues/itemform/form.h"
#include "catalogues/software.h"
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
#include "ui/tvmenu.h"
#include "ui/tzoomimage.h"

#include <QFileInfo>
#include <QPalette>

using namespace Qt::Literals::StringLiterals;
using itemform::CitedField;
using itemform::Mode;
using itemform::RecordCopy;

namespace {

const QString kAlias = u"SO"_s;
const QString kEnvironment = u"SOENTORNO6"_s;

itemform::SaveSpec makeSpec()
{
    itemform::SaveSpec s;
    s.alias = kAlias;
    // Every field in the table's order; the legacy environment number is
    // left to the re-index, which converts it.
    s.fieldOrder = { u"SOCODIGO"_s, u"SOTITULO"_s, u"SOPROPIET"_s, u"SOMATERIA"_s, u"SOIDIOMA"_s, u"SONUMSER"_s,
        u"SOEDITOR"_s, u"SOPRECIO"_s, u"SOFCHCOMP"_s, u"SOPROVEED"_s, u"SODESCRI"_s, u"SOGUARDADO"_s, u"SONOMDIR"_s,
        kEnvironment, u"SODEMO"_s, u"SODISCOS"_s, u"SONUMDISK"_s, u"SOCD"_s, u"SOUBICACI"_s, u"SOPRESTAD"_s,
        u"SOFECHA"_s, u"SOIMAGEN"_s };
    // The counted references, in the order their counters move.
    s.cited = {
        { u"SOMATERIA"_s, u"MA"_s, u'S', true },
        { u"SOGUARDADO"_s, u"UB"_s, u'S', true },
        { u"SOEDITOR"_s, u"ED"_s, u'S', true },
    };
    s.loan = { 4, u"SOCODIGO"_s, u"SOTITULO"_s, u"SOPRESTAD"_s, u"SOFECHA"_s };
    return s;
}

itemform::PictureTexts pictureTexts()
{
    return { u"El software no tiene asociada ninguna imagen."_s,
        u"No existe el fichero de imagen asociado al software."_s };
}

// The picture view without the table's guard (the form may stand on a
// program not yet written); the software's refusals are information boxes.
void viewPicture(const QString& path, const QString& name)
{
    itemform::viewPictureInforming(path, name, pictureTexts(), false);
}

// The form's dialog while it is open.
class SoftwareForm : public itemform::FolderForm {
public:
    SoftwareForm(Mode mode, RecordCopy copy, const RecordCopy& stored, bool editable)
        : FolderForm(mode, std::move(copy), stored, editable, u"SO_FORM"_s, u"un Software"_s, softwareSaveSpec().loan,
            softwareCitedFields())
    {
    }

private:
    static constexpr auto Text = itemform::FormFieldRow::Kind::Text;
    static constexpr auto Cited = itemform::FormFieldRow::Kind::Cited;

    void build() override
    {
        QWidget* d = &dlg_;
        auto* title = new kit::TGet(100, d, copy_.binding(u"SOTITULO"_s));
        title->setWhen([this] { return editable_; });
        code_ = itemform::makeCodeField(
            d, 101, 109, copy_, u"SOCODIGO"_s, kAlias, u"SoCodigo"_s,
            [this](QString& code, kit::TGet& g) {
                return SOCLAVE(code, &g, itemform::modeName(mode_), stored_.text(u"SOCODIGO"_s));
            },
            [this] { return editable_; });
        buildFields(d,
            {
                { Cited, 102, 110, u"SOMATERIA"_s, u"selecc. materia"_s },
                { Cited, 103, 111, u"SOIDIOMA"_s, u"selecc. idioma"_s },
                { Cited, 104, 112, u"SOPROPIET"_s, u"selecc. propietario"_s },
                { Cited, 105, 113, u"SOGUARDADO"_s, u"selecc. ubicación"_s },
            });
        formBox_ = ui::TZoomImage::ReDefine(117, QString(), QString(), d);
        loanBitmap_ = new kit::TBitmap(108, d);

        folder_ = new kit::TFolder(106, d,
            { u"&Edición"_s, u"&Soporte"_s, u"&Observaciones"_s, u"&Imagen"_s, u"Co&mpra"_s, u"&Préstamo"_s },
            { u"SO_FORM_A"_s, u"SO_FORM_B"_s, u"SO_FORM_C"_s, u"SO_FORM_D"_s, u"SO_FORM_E"_s, u"SO_FORM_F"_s });
        buildEdition(folder_->page(0));
        buildMedia(folder_->page(1));
        new kit::TMultiGet(100, folder_->page(2), copy_.binding(u"SODESCRI"_s));
        buildPicturePage(folder_->page(3), u"SOIMAGEN"_s, u"SOTITULO"_s,
            [](const QString& path, const QString& title) { viewPicture(path, title); });
        buildPurchasePage(folder_->page(4), cited(u"SOPROVEED"_s), u"SOFCHCOMP"_s, u"SOPRECIO"_s, u"@E 999,999.99"_s);
        buildLoanPage(folder_->page(5), cited(u"SOPRESTAD"_s), u"¿Desea anotar la devolución del software?"_s);
        finishBuild(u"SOIMAGEN"_s);
    }

    void buildEdition(QWidget* page)
    {
        buildFields(page,
            {
                { Cited, 100, 108, u"SOEDITOR"_s, u"selecc. compañía"_s },
                { Text, 101, 0, u"SONUMSER"_s },
            });
        // The radio buttons show the stored number as the window names it;
        // only a button the user picks writes a number, so a value that old
        // data holds outside the list stays as it was unless one is chosen.
        new kit::TRadMenu(page,
            kit::bind([this] { return QVariant(softwareEnvironmentOption(copy_.number(kEnvironment))); },
                [this](const QVariant& option) {
                    if (option.toInt() >= 1)
                        copy_.set(kEnvironment, option.toDouble());
                }),
            { 102, 103, 104, 105, 106 });
        new kit::TCheckBox(107, page, copy_.binding(u"SODEMO"_s));
    }

    void buildMedia(QWidget* page)
    {
        // A disabled field keeps its value and is saved with it.
        new kit::TCheckBox(100, page, copy_.binding(u"SODISCOS"_s));
        auto* disks = new kit::TGet(101, page, copy_.binding(u"SONUMDISK"_s), u"99"_s);
        disks->setWhen([this] { return copy_.value(u"SODISCOS"_s).toBool(); });
        new kit::TCheckBox(102, page, copy_.binding(u"SOCD"_s));
        auto* cdTitle = new kit::TGet(103, page, copy_.binding(u"SOUBICACI"_s));
        cdTitle->setWhen([this] { return copy_.value(u"SOCD"_s).toBool(); });
        auto* folder = new kit::TGet(104, page, copy_.binding(u"SONOMDIR"_s));
        folder->setWhen([this] { return copy_.value(u"SOCD"_s).toBool(); });
    }
};

} // namespace

const itemform::SaveSpec& softwareSaveSpec()
{
    static const itemform::SaveSpec plan = makeSpec();
    return plan;
}

const std::vector<CitedField>& softwareCitedFields()
{
    static const std::vector<CitedField> all = itemform::citedFieldsOf(softwareSaveSpec(), u"SO"_s);
    return all;
}

int softwareEnvironmentOption(double stored)
{
    if (stored == 0)
        return 1;
    return itemchoices::positionOf(stored, static_cast<int>(softwareEnvironments().size()));
}

void SOFORM(kit::TXBrowse* grid, const QString& modeText, ui::TVMenu* menu, const QString& label)
{
    (void)label; // the counter is written with the description's label, which is the same
    static const itemform::FormRun run = [] {
        itemform::FormRun r;
        r.desc = &softwareCatalogue();
        r.codeField = u"SOCODIGO"_s;
        r.codeCounter = u"SoCodigo"_s;
        r.borrowerField = u"SOPRESTAD"_s;
        r.loanDateField = u"SOFECHA"_s;
        r.saveSpec = [](Mode) -> const itemform::SaveSpec& { return softwareSaveSpec(); };
        r.prepare = [](Mode mode, RecordCopy& copy) {
            if (mode == Mode::Add)
                copy.set(kEnvironment, double(kSoftwareDefaultEnvironment));
        };
        r.receiptQuestion = [](Mode mode) {
            return mode == Mode::Edit ? u"¿Desea imprimir el justificante de préstamo?"_s
                                      : u"¿Desea imprimir el justificante de préstamo"_s;
        };
        r.receiptEntry = u"SOIMPRIMIRJUSTIF"_s;
        r.pictureRefreshEntry = u"REFRESHSOIMAGE"_s;
        return r;
    }();
    itemform::runForm(run, grid, modeText, menu, QString(), itemform::formDialog<SoftwareForm>());
}

bool SOCLAVE(QString& code, kit::TGet* field, const QString& modeText, const QString& storedCode)
{
    return itemform::checkCodeEntry(
        { kAlias, u"CODIGO"_s, u"Código de software ya registrado."_s }, code, field, modeText, storedCode);
}

void SOGETIMAGEN(ui::TZoomImage* pageBox, ui::TZoomImage* formBox, kit::TGet* path, QWidget* zoomButton)
{
    itemform::choosePictureInto(formBox, pageBox, path, zoomButton);
}

void SOZOOMIMAGEN(const QString& path, const QString& name)
{
    if (catalogue::emptyGuard(softwareCatalogue()))
        return;
    viewPicture(path, name);
}

void registerSoftwareFormEntries()
{
    itemform::registerFormEntries({ u"SO"_s, SOFORM,
        [](QString& code, kit::TGet* field, const QString& mode, const QString&) { return SOCLAVE(code, field, mode); },
        SOZOOMIMAGEN, SOGETIMAGEN });
}
