#include "catalogues/itemform/form.h"

#include "collection/catalogue.h"
#include "datacmd/areas.h"
#include "platform/dbf/table.h"
#include "platform/kit/folder.h"
#include "platform/kit/get.h"
#include "shell/app.h"
#include "ui/tautoget.h"
#include "ui/tzoomimage.h"

#include <QApplication>

using namespace Qt::Literals::StringLiterals;

namespace itemform {

// ---------------------------------------------------------------------------
// The rows of a field table

namespace {

FieldRow row(FieldRow::Kind kind, int id, int button, QString field, QString extra = {})
{
    FieldRow r;
    r.kind = kind;
    r.id = id;
    r.button = button;
    r.field = std::move(field);
    r.extra = std::move(extra);
    return r;
}

// A picture as one catalogue's view shows it.
void viewPictureAs(const PictureView& view, const QString& path, const QString& title)
{
    if (view.informs)
        viewPictureInforming(path, title, view.texts, view.trimAllBlanks);
    else
        zoomPicture(path, title, view.texts);
}

} // namespace

FieldRow FieldRow::text(int id, QString field, QString picture)
{
    return row(Kind::Text, id, 0, std::move(field), std::move(picture));
}
FieldRow FieldRow::memo(int id, QString field) { return row(Kind::Memo, id, 0, std::move(field)); }
FieldRow FieldRow::title(int id, QString field) { return row(Kind::Title, id, 0, std::move(field)); }
FieldRow FieldRow::code(int id, int button, QString field) { return row(Kind::Code, id, button, std::move(field)); }
FieldRow FieldRow::cited(int id, int button, QString field, QString tooltip)
{
    return row(Kind::Cited, id, button, std::move(field), std::move(tooltip));
}
FieldRow FieldRow::date(int id, int button, QString field) { return row(Kind::Date, id, button, std::move(field)); }
FieldRow FieldRow::spinner(int id, QString field) { return row(Kind::Spinner, id, 0, std::move(field)); }
FieldRow FieldRow::bounded(int id, QString field, QString picture, int low, int high)
{
    FieldRow r = row(Kind::Bounded, id, 0, std::move(field), std::move(picture));
    r.low = low;
    r.high = high;
    return r;
}
FieldRow FieldRow::action(
    int id, int button, QString field, QString tooltip, std::function<void(const QString& text)> action)
{
    FieldRow r = row(Kind::Action, id, button, std::move(field), std::move(tooltip));
    r.act = std::move(action);
    return r;
}
FieldRow FieldRow::check(int id, QString field) { return row(Kind::Check, id, 0, std::move(field)); }
FieldRow FieldRow::radio(QList<int> ids, Choice choice)
{
    FieldRow r = row(Kind::Radio, 0, 0, {});
    r.ids = std::move(ids);
    r.choice = std::move(choice);
    return r;
}
FieldRow FieldRow::collection(QString field, QString sizeField, QString numberField)
{
    FieldRow r = row(Kind::Collection, 100, 103, std::move(field));
    r.more = { std::move(sizeField), std::move(numberField) };
    return r;
}
FieldRow FieldRow::picture(QString field) { return row(Kind::Picture, 100, 103, std::move(field)); }
FieldRow FieldRow::purchase(QString field, QString dateField, QString priceField, QString pricePicture)
{
    FieldRow r = row(Kind::Purchase, 100, 103, std::move(field), std::move(pricePicture));
    r.more = { std::move(dateField), std::move(priceField) };
    return r;
}
FieldRow FieldRow::loan(QString question) { return row(Kind::Loan, 100, 103, {}, std::move(question)); }
FieldRow FieldRow::own(int id) { return row(Kind::Own, id, 0, {}); }

FieldRow FieldRow::enabledWhile(QString logical) &&
{
    enabledBy = std::move(logical);
    return std::move(*this);
}

CatalogueForm catalogueFormOf(const QString& prefix, const catalogue::Catalogue& (*window)(), const QString& item)
{
    CatalogueForm f;
    f.prefix = prefix;
    f.catalogue = window;
    f.save.alias = prefix;
    f.dialog = prefix + u"_FORM"_s;
    f.item = item;
    return f;
}

const SaveSpec& saveFor(const CatalogueForm& form, Mode mode)
{
    return mode == Mode::Edit && form.editSave ? *form.editSave : form.save;
}

QString codeFieldOf(const CatalogueForm& form)
{
    if (!form.save.loan.code.isEmpty())
        return form.save.loan.code;
    for (const FieldRow& r : form.head)
        if (r.kind == FieldRow::Kind::Code)
            return r.field;
    return {};
}

// ---------------------------------------------------------------------------
// The dialog

FolderForm::FolderForm(const CatalogueForm& form, Mode mode, RecordCopy copy, const RecordCopy& stored, bool editable)
    : form_(form)
    , mode_(mode)
    , copy_(std::move(copy))
    , stored_(stored)
    , editable_(editable)
    , dlg_(form.dialog, OAPP() && OAPP()->oDlg ? static_cast<QWidget*>(OAPP()->oDlg) : nullptr,
          modeTitle(mode, form.item))
    , shown_(copy_)
{
}

FolderForm::~FolderForm() = default;

void FolderForm::runAndSave(const SaveStep& save)
{
    bool accepted = false;
    std::uint32_t written = 0;
    if (dlg_.isValid()) {
        build([this, &save, &written] {
            if (!readyToSave())
                return false;
            takeStoredNames();
            written = save(copy_);
            return written != 0;
        });
        accepted = dlg_.activate([this] { showLoanBitmap(); }) == QDialog::Accepted;
    }
    closed(accepted);
    if (accepted && written)
        saved(written);
}

void FolderForm::takeStoredNames()
{
    if (mode_ == Mode::Add || stored_.recno() == 0)
        return;
    dbf::Table* t = data::workAreas().find(form_.save.alias.toStdString());
    if (!t)
        return;
    const RecordCopy now = RecordCopy::readAt(*t, stored_.recno());
    if (now.recno() == 0)
        return;
    for (const QString& field : itemform::takeStoredNames(form_.cited, now, copy_, shown_))
        if (kit::TGet* get = citedGets_.value(field))
            get->refresh();
}

bool FolderForm::checkCode(QString& code, kit::TGet& field)
{
    return checkFormCode(form_, code, &field, modeName(mode_), stored_.text(codeFieldOf(form_)));
}

bool FolderForm::readyToSave() { return true; }
void FolderForm::buildOwn(QWidget*, const FieldRow&) { }
void FolderForm::closed(bool) { }
void FolderForm::saved(std::uint32_t) { }

void FolderForm::build(const std::function<bool()>& save)
{
    QWidget* d = &dlg_;
    buildRows(d, form_.head);
    if (form_.formBox)
        formBox_ = ui::TZoomImage::ReDefine(form_.formBox, QString(), QString(), d);
    if (form_.loanBitmap)
        loanBitmap_ = new kit::TBitmap(form_.loanBitmap, d);

    if (form_.folder) {
        QStringList templates;
        for (qsizetype i = 0; i < form_.tabs.size(); ++i)
            templates << form_.dialog + u'_' + QChar(static_cast<char16_t>(u'A' + i));
        folder_ = new kit::TFolder(form_.folder, d, form_.tabs, templates);
        for (std::size_t i = 0; i < form_.pages.size(); ++i)
            buildRows(folder_->page(static_cast<int>(i)), form_.pages[i]);
    }

    makeAcceptButtons(&dlg_, folder_, save);
    onPickerReturn(&dlg_, [this] { takeStoredNames(); });
    if (folder_) {
        QWidget* growing
            = form_.growingId ? kit::findControl(folder_->page(form_.growingPage), form_.growingId) : nullptr;
        fitFolderForm(&dlg_, folder_, growing, form_.rowsWanted);
    }
    if (formBox_ || pageBox_)
        showPicture(copy_.value(pictureField_).toString(), { formBox_, pageBox_ });
}

void FolderForm::buildRows(QWidget* page, const FieldTable& rows)
{
    for (const FieldRow& r : rows) {
        kit::TControl* control = buildRow(page, r);
        if (control && !r.enabledBy.isEmpty())
            control->setWhen([this, logical = r.enabledBy] { return copy_.value(logical).toBool(); });
    }
}

kit::TControl* FolderForm::buildRow(QWidget* page, const FieldRow& r)
{
    using Kind = FieldRow::Kind;
    switch (r.kind) {
    case Kind::Text:
        return new kit::TGet(r.id, page, copy_.binding(r.field), r.extra);
    case Kind::Memo:
        return new kit::TMultiGet(r.id, page, copy_.binding(r.field));
    case Kind::Title: {
        auto* title = new kit::TGet(r.id, page, copy_.binding(r.field));
        title->setWhen([this] { return editable_; });
        return title;
    }
    case Kind::Code:
        return makeCodeField(
            page, r.id, r.button, copy_, r.field, form_.save.alias, form_.codeCounter,
            [this](QString& code, kit::TGet& g) { return checkCode(code, g); }, [this] { return editable_; });
    case Kind::Cited: {
        ui::TAutoGet* get = makeCitedField(page, r.id, r.button, copy_, cited(r.field), r.extra).get;
        citedGets_.insert(r.field, get);
        return get;
    }
    case Kind::Date:
        return makeDateField(page, r.id, r.button, copy_, r.field);
    case Kind::Spinner: {
        auto* spinner = new kit::TGet(r.id, page, copy_.binding(r.field));
        spinner->setSpinner();
        return spinner;
    }
    case Kind::Bounded: {
        auto* number = new kit::TGet(r.id, page, copy_.binding(r.field), r.extra);
        number->setSpinner(r.low, r.high);
        number->setValid([low = r.low, high = r.high](kit::TGet& g) {
            const double value = g.varGet().toDouble();
            if (value >= low && value <= high)
                return true;
            QApplication::beep();
            return false;
        });
        return number;
    }
    case Kind::Action: {
        auto* get = new kit::TGet(r.id, page, copy_.binding(r.field));
        auto* button = new kit::TButton(r.button, page, [get, act = r.act] { act(get->text()); });
        button->setToolTip(r.extra);
        return get;
    }
    case Kind::Check:
        return new kit::TCheckBox(r.id, page, copy_.binding(r.field));
    case Kind::Radio:
        return new kit::TRadMenu(page,
            kit::bind([this, shown = r.choice.shown] { return QVariant(shown(copy_)); },
                [this, picked = r.choice.picked](const QVariant& option) { picked(copy_, option.toInt()); }),
            r.ids);
    case Kind::Collection:
        makeCollectionPage(page, copy_, cited(r.field), r.more.value(0), r.more.value(1));
        keepCitedGet(page, r.field);
        return nullptr;
    case Kind::Picture:
        pictureField_ = r.field;
        pageBox_ = makePicturePage(
            page, copy_, r.field, form_.save.loan.title, formBox_, [this](const QString& path, const QString& title) {
                viewPicture(path, title);
            }).box;
        return nullptr;
    case Kind::Purchase:
        makePurchasePage(page, copy_, cited(r.field), r.more.value(0), r.more.value(1), r.extra);
        keepCitedGet(page, r.field);
        return nullptr;
    case Kind::Loan:
        makeLoanPage(page, copy_, form_.save.loan, cited(form_.save.loan.borrower), r.extra, loanBitmap_, &dlg_);
        keepCitedGet(page, form_.save.loan.borrower);
        return nullptr;
    case Kind::Own:
        buildOwn(page, r);
        return nullptr;
    }
    return nullptr;
}

CitedField FolderForm::cited(const QString& field) const { return citedOf(form_.cited, field); }

void FolderForm::keepCitedGet(QWidget* page, const QString& field)
{
    // The pages of a collection, a purchase and a loan cite their list in
    // their field 100.
    if (auto* get = qobject_cast<kit::TGet*>(kit::controlOf(kit::findControl(page, 100))))
        citedGets_.insert(field, get);
}

void FolderForm::viewPicture(const QString& path, const QString& title) const
{
    viewPictureAs(form_.pictures, path, title);
}

void FolderForm::showLoanBitmap()
{
    if (loanBitmap_)
        loanBitmap_->setBitmap(isLent(form_.save.loan, copy_) ? u"16_PRES_ON"_s : u"16_PRES_OFF"_s);
}

// ---------------------------------------------------------------------------
// The entries

void openForm(
    const CatalogueForm& form, kit::TXBrowse* grid, const QString& modeText, ui::TVMenu* menu, const QString& label)
{
    FormRun run;
    run.desc = &form.catalogue();
    run.codeField = codeFieldOf(form);
    run.codeCounter = form.codeCounter;
    run.borrowerField = form.save.loan.borrower;
    run.loanDateField = form.save.loan.date;
    run.saveSpec = [&form](Mode mode) -> const SaveSpec& { return saveFor(form, mode); };
    run.prepare = form.prepare;
    if (!form.save.loan.borrower.isEmpty()) {
        run.receiptQuestion = form.receiptQuestion ? form.receiptQuestion : [](Mode) {
            return u"¿Desea imprimir el justificante de préstamo?"_s;
        };
        run.receiptEntry = form.prefix + u"IMPRIMIRJUSTIF"_s;
    }
    if (form.formBox)
        run.pictureRefreshEntry = u"REFRESH"_s + form.prefix + u"IMAGE"_s;
    runForm(run, grid, modeText, menu, label,
        [&form](Mode mode, RecordCopy copy, const RecordCopy& stored, bool editable, const SaveStep& save) {
            const std::unique_ptr<FolderForm> dialog = form.make
                ? form.make(form, mode, std::move(copy), stored, editable)
                : std::make_unique<FolderForm>(form, mode, std::move(copy), stored, editable);
            dialog->runAndSave(save);
        });
}

bool checkFormCode(
    const CatalogueForm& form, QString& code, kit::TGet* field, const QString& modeText, const QString& storedCode)
{
    return checkCodeEntry({ form.save.alias, u"CODIGO"_s, form.duplicateCode }, code, field, modeText, storedCode);
}

void zoomFormPicture(const CatalogueForm& form, const QString& path, const QString& title)
{
    if (catalogue::emptyGuard(form.catalogue()))
        return;
    viewPictureAs(form.pictures, path, title);
}

void registerFormEntries(const CatalogueForm& form)
{
    registerFormEntries(FormEntries { form.prefix,
        [&form](kit::TXBrowse* grid, const QString& mode, ui::TVMenu* menu, const QString& label) {
            openForm(form, grid, mode, menu, label);
        },
        [&form](QString& code, kit::TGet* field, const QString& mode, const QString& storedCode) {
            return checkFormCode(form, code, field, mode, storedCode);
        },
        [&form](const QString& path, const QString& title) { zoomFormPicture(form, path, title); },
        choosePictureInto });
}

} // namespace itemform
