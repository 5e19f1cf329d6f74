/*
 * Shared machinery behind the catalogue item forms. runForm reads the current record into a
 * RecordCopy, fills in a code for add and duplicate, and hands the copy to a dialog callback that
 * saves through saveItem; afterwards it repositions the table and refreshes the grid, counter and
 * picture. FolderForm owns the copy and the dialog, and builds pages with the make* helpers, whose
 * controls bind to the copy and whose lambdas capture it by reference, so the copy must outlive
 * the dialog. fitFolderForm lets a fixed-size dialog template grow by anchoring its controls. The
 * picture helpers show and zoom cover files, and registerFormEntries exposes a catalogue's form,
 * code check and picture functions by name.
 */
#include "catalogues/formrun.h"

#include "collection/catalogue.h"
#include "datacmd/areas.h"
#include "datacmd/records.h"
#include "platform/dbf/table.h"
#include "platform/kit/dialog.h"
#include "platform/kit/filedialogs.h"
#include "platform/kit/folder.h"
#include "platform/kit/get.h"
#include "platform/kit/mainwindow.h"
#include "platform/kit/xbrowse.h"
#include "reference/namecheck.h"
#include "reference/reflists.h"
#include "shell/app.h"
#include "shell/common.h"
#include "shell/entrypoints.h"
#include "shell/guard.h"
#include "shell/msgbox.h"
#include "ui/datepicker.h"
#include "ui/tautoget.h"
#include "ui/tdateget.h"
#include "ui/tvmenu.h"
#include "ui/tzoomimage.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace itemform {

// Dup falls out of the switch into the final return, as does any value outside the enum.
QString modeName(Mode mode)
{
    switch (mode) {
    case Mode::Add:
        return u"add"_s;
    case Mode::Edit:
        return u"edt"_s;
    case Mode::Dup:
        break;
    }
    return u"dup"_s;
}

QString modeTitle(Mode mode, const QString& item)
{
    switch (mode) {
    case Mode::Add:
        return u"Añadir "_s + item;
    case Mode::Edit:
        return u"Modificar "_s + item;
    case Mode::Dup:
        break;
    }
    return u"Duplicar "_s + item;
}

// The first entry whose field matches wins. An unknown field gives a default-constructed
// CitedField.
CitedField citedOf(const std::vector<CitedField>& all, const QString& field)
{
    for (const CitedField& c : all)
        if (c.field == field)
            return c;
    return {};
}

// Starts from the save spec's cited references and appends four more: language (list "ID", no
// kind) and the owner, supplier and borrower, which all use list "AG" with kinds P, O and C. The
// caller's extras come last.
std::vector<CitedField> citedFieldsOf(
    const SaveSpec& save, const QString& prefix, std::initializer_list<CitedField> more)
{
    std::vector<CitedField> all = save.cited;
    all.push_back({ prefix + u"IDIOMA"_s, u"ID"_s, QChar(), false });
    all.push_back({ prefix + u"PROPIET"_s, u"AG"_s, u'P', false });
    all.push_back({ prefix + u"PROVEED"_s, u"AG"_s, u'O', false });
    all.push_back({ prefix + u"PRESTAD"_s, u"AG"_s, u'C', false });
    all.insert(all.end(), more);
    return all;
}

bool checkCodeEntry(
    const CodeCheck& rule, QString& code, kit::TGet* field, const QString& modeText, const QString& storedCode)
{
    Mode mode = Mode::Add;
    // A mode text that does not parse is checked as an add.
    if (!parseMode(modeText, mode))
        mode = Mode::Add;
    // May rewrite code, for example to its zero-padded form, and the caller receives that rewrite.
    const bool ok = checkItemCode(rule, code, mode, storedCode);
    if (!ok && field)
        field->setFocus();
    return ok;
}

void choosePictureInto(ui::TZoomImage* formBox, ui::TZoomImage* pageBox, kit::TGet* path, QWidget* zoomButton)
{
    const QString chosen = choosePictureFile(path ? path->widget() : nullptr);
    if (chosen.isEmpty())
        return;
    // The path is checked against the current length of the path field's text, or 0 when there is
    // no field.
    if (!checkPicturePath(chosen, path ? static_cast<int>(path->text().size()) : 0))
        return;
    showPicture(chosen, { formBox, pageBox });
    if (path) {
        path->varPut(chosen);
        path->refresh();
    }
    if (zoomButton)
        zoomButton->update();
}

kit::TGet* makeCodeField(QWidget* dlg, int fieldId, int buttonId, RecordCopy& copy, const QString& field,
    const QString& alias, const QString& counter, std::function<bool(QString& code, kit::TGet& g)> check,
    std::function<bool()> when, std::function<void()> passed)
{
    // The code field's valid check runs the caller's check on the typed text. If the check changed
    // the text (for example by padding it), the text is written back before passed runs.
    auto* code = new kit::TGet(fieldId, dlg, copy.binding(field));
    // when is copied here and only moved into the button below, so both controls share the same
    // condition.
    if (when)
        code->setWhen(when);
    code->setValid([check = std::move(check), passed = std::move(passed)](kit::TGet& g) {
        QString text = g.varGet().toString();
        if (!check(text, g))
            return false;
        if (text != g.varGet().toString()) {
            g.varPut(text);
            g.refresh();
        }
        if (passed)
            passed();
        return true;
    });
    // The button asks GETNEWCOD for the next automatic code, writes it into the copy and shows it.
    // It captures copy by reference, so the copy must outlive the dialog.
    auto* next = new kit::TButton(buttonId, dlg, [&copy, code, field, alias, counter] {
        QString text = copy.value(field).toString();
        GETNEWCOD(true, alias, counter, text);
        copy.set(field, text);
        code->refresh();
        code->setFocus();
    });
    next->setToolTip(u"generar código autonumérico"_s);
    if (when)
        next->setWhen(std::move(when));
    return code;
}

PicturePage makePicturePage(QWidget* page, RecordCopy& copy, const QString& pathField, const QString& titleField,
    ui::TZoomImage* formBox, std::function<void(const QString& path, const QString& title)> zoom)
{
    PicturePage p;
    // Fixed page ids: 100 is the path, 101 the cover box, 102 zoom and 103 choose.
    p.path = new kit::TGet(100, page, copy.binding(pathField));
    p.box = ui::TZoomImage::ReDefine(101, QString(), QString(), page);
    if (p.box) {
        p.box->setAutoFillBackground(true);
        QPalette pal = p.box->palette();
        pal.setColor(QPalette::Window, Qt::white);
        p.box->setPalette(pal);
    }
    // The stored width of the path field bounds a typed path in the check below.
    const int width = copy.width(pathField);
    ui::TZoomImage* pageBox = p.box;
    p.path->setValid([formBox, pageBox, width](kit::TGet& g) {
        if (!checkPicturePath(g.varGet().toString(), width))
            return false;
        showPicture(g.varGet().toString(), { formBox, pageBox });
        return true;
    });
    // Path and title are read from the copy when the button is clicked, so edits made since the
    // form opened are used.
    p.zoom = new kit::TButton(102, page,
        [&copy, pathField, titleField, zoom = std::move(zoom)] { zoom(copy.text(pathField), copy.text(titleField)); });
    // Plain pointers are taken so that the lambda below does not capture p.
    kit::TGet* path = p.path;
    QWidget* zoomButton = p.zoom->widget();
    auto* choose = new kit::TButton(
        103, page, [formBox, pageBox, path, zoomButton] { choosePictureInto(formBox, pageBox, path, zoomButton); });
    choose->setToolTip(u"selecc. imagen"_s);
    return p;
}

void viewPictureInforming(const QString& path, const QString& title, const PictureTexts& texts, bool trimAllBlanks)
{
    QString file = path;
    // Trailing spaces are always trimmed. With trimAllBlanks, any trailing whitespace (tabs,
    // newlines) is trimmed as well.
    while (!file.isEmpty() && (file.back() == u' ' || (trimAllBlanks && file.back().isSpace())))
        file.chop(1);
    if (file.isEmpty()) {
        MSGINFO(texts.none);
        return;
    }
    if (!QFileInfo::exists(file)) {
        MSGINFO(texts.missing + u" Por favor revise la ruta y el nombre del fichero."_s);
        return;
    }
    zoomPicture(file, title, texts);
}

void makeLoanPage(QWidget* page, RecordCopy& copy, const LoanFields& loan, const CitedField& borrowerField,
    const QString& question, kit::TBitmap* bitmap, QWidget* dlg)
{
    // Ids 100 and 103 belong to the borrower and its picker, 102 and 104 to the date and its
    // picker; 101 is the give-back button.
    ui::TAutoGet* borrower = makeCitedField(page, 100, 103, copy, borrowerField, u"selecc. prestatario"_s).get;
    kit::TGet* date = makeDateField(page, 102, 104, copy, loan.date);
    // The indicator follows the loan as it is typed, picked or given back:
    // a borrower or a loan date makes the item lent.
    const auto follow = [borrower, date, bitmap] {
        const bool named = borrower && borrower->edit() && !borrower->edit()->text().trimmed().isEmpty();
        // Any digit counts as a date, so a date box that shows only its mask reads as empty.
        const bool dated = date && date->edit()
            && std::any_of(
                date->edit()->text().cbegin(), date->edit()->text().cend(), [](QChar c) { return c.isDigit(); });
        bitmap->setBitmap(named || dated ? u"16_PRES_ON"_s : u"16_PRES_OFF"_s);
    };
    // The cast gives the initializer list a single element type. Using bitmap as the connection
    // context ties each connection to the bitmap's lifetime.
    for (kit::TGet* field : { static_cast<kit::TGet*>(borrower), date })
        if (field && field->edit())
            QObject::connect(field->edit(), &QLineEdit::textChanged, bitmap, follow);
    auto* giveBack = new kit::TButton(101, page);
    // Enabled only while the copy shows a loan.
    giveBack->setWhen([&copy, loan] { return isLent(loan, copy); });
    // On yes, the borrower and loan date are cleared in the copy and the indicator is turned off.
    // evalWhens then re-runs every enable check, which disables this button. The focus goes back
    // to the borrower whether or not the user agreed.
    giveBack->setAction([&copy, loan, borrower, date, question, bitmap, dlg] {
        if (MSGYESNO(question)) {
            copy.set(loan.borrower, QString());
            copy.set(loan.date, QDate());
            if (borrower)
                borrower->refresh();
            if (date)
                date->refresh();
            bitmap->setBitmap(u"16_PRES_OFF"_s);
            kit::evalWhens(dlg);
        }
        if (borrower)
            borrower->setFocus();
    });
}

void makePurchasePage(QWidget* page, RecordCopy& copy, const CitedField& supplier, const QString& dateField,
    const QString& priceField, const QString& pricePicture)
{
    makeCitedField(page, 100, 103, copy, supplier, u"selecc. centro de compra"_s);
    makeDateField(page, 101, 104, copy, dateField);
    new kit::TGet(102, page, copy.binding(priceField), pricePicture);
}

void makeCollectionPage(
    QWidget* page, RecordCopy& copy, const CitedField& collection, const QString& sizeField, const QString& numberField)
{
    auto* size = new kit::TGet(101, page, copy.binding(sizeField), u"@E 999,999"_s);
    makeCitedField(
        page, 100, 103, copy, collection, u"selecc. colección"_s, [&copy, size, sizeField](const QVariant& answer) {
            if (answer.typeId() != QMetaType::QVariantList || answer.toList().size() < 2)
                return;
            copy.set(sizeField, answer.toList()[1].toDouble());
            size->refresh();
        });
    new kit::TGet(102, page, copy.binding(numberField), u"@E 999,999"_s);
}

void makeAcceptButtons(QDialog* dlg, kit::TFolder* folder)
{
    // The form is accepted only when every field's check passes and every cited field passes its
    // recheck. Until then the dialog stays open.
    auto* ok = new kit::TButton(1, dlg, [dlg, folder] {
        const QList<kit::TControl*> controls = kit::controlsOf(dlg);
        if (CHECKGETS(controls, folder) && recheckCitedFields(controls, folder))
            dlg->accept();
    });
    ok->setDefault(true);
    // Id 2 is the cancel button, which closes without saving.
    auto* cancel = new kit::TButton(2, dlg);
    cancel->setCancel(true);
}

FolderForm::FolderForm(Mode mode, RecordCopy copy, const RecordCopy& stored, bool editable, const QString& dialog,
    const QString& item, const LoanFields& loan, const std::vector<CitedField>& cited)
    : mode_(mode)
    , copy_(std::move(copy))
    , stored_(stored)
    , editable_(editable)
    , loan_(loan)
    , cited_(cited)
    , dlg_(dialog, OAPP() && OAPP()->oDlg ? static_cast<QWidget*>(OAPP()->oDlg) : nullptr, modeTitle(mode, item))
{
}

FolderForm::~FolderForm() = default;

bool FolderForm::run()
{
    // When the dialog template could not be loaded, nothing is built and the form counts as not
    // accepted.
    if (!dlg_.isValid())
        return false;
    build();
    // The callback given to activate sets the loan indicator from the copy.
    const int result = dlg_.activate([this] { showLoanBitmap(); });
    return result == QDialog::Accepted;
}

CitedField FolderForm::cited(const QString& field) const { return citedOf(cited_, field); }

void FolderForm::buildFields(QWidget* page, const std::vector<FormFieldRow>& rows)
{
    for (const FormFieldRow& row : rows) {
        // Text rows use extra as their picture, and cited rows use it as the button's tooltip;
        // date rows ignore it.
        switch (row.kind) {
        case FormFieldRow::Kind::Text:
            new kit::TGet(row.id, page, copy_.binding(row.field), row.extra);
            break;
        case FormFieldRow::Kind::Cited:
            makeCitedField(page, row.id, row.button, copy_, cited(row.field), row.extra);
            break;
        case FormFieldRow::Kind::Date:
            makeDateField(page, row.id, row.button, copy_, row.field);
            break;
        }
    }
}

void FolderForm::showLoanBitmap()
{
    // Forms without a loan page have no indicator.
    if (loanBitmap_)
        loanBitmap_->setBitmap(isLent(loan_, copy_) ? u"16_PRES_ON"_s : u"16_PRES_OFF"_s);
}

void FolderForm::buildPicturePage(QWidget* page, const QString& pathField, const QString& titleField,
    std::function<void(const QString& path, const QString& title)> zoom)
{
    // formBox_ is captured by value in makePicturePage, so it must be set before this call.
    // pageBox_ is kept so that finishBuild can refresh both boxes.
    pageBox_ = makePicturePage(page, copy_, pathField, titleField, formBox_, std::move(zoom)).box;
}

void FolderForm::buildPurchasePage(QWidget* page, const CitedField& supplier, const QString& dateField,
    const QString& priceField, const QString& pricePicture)
{
    makePurchasePage(page, copy_, supplier, dateField, priceField, pricePicture);
}

void FolderForm::buildLoanPage(QWidget* page, const CitedField& borrower, const QString& returnQuestion)
{
    // makeLoanPage uses the bitmap without a null check, so loanBitmap_ must be set before this
    // call.
    makeLoanPage(page, copy_, loan_, borrower, returnQuestion, loanBitmap_, &dlg_);
}

void FolderForm::finishBuild(const QString& pathField, QWidget* growing, int rowsWanted)
{
    // Fitting comes after the buttons, so that the buttons below the folder are found and anchored
    // too.
    makeAcceptButtons(&dlg_, folder_);
    fitFolderForm(&dlg_, folder_, growing, rowsWanted);
    // The stored picture is shown once the boxes have their final size.
    showPicture(copy_.value(pathField).toString(), { formBox_, pageBox_ });
}

namespace {

// One control's place when the form was built, and how it follows a change
// of size: moved right and down, and widened and heightened, by the change.
struct Anchored {
    QPointer<QWidget> widget;
    // The control's geometry in its container when the anchors were made.
    QRect base;
    bool moveX = false, moveY = false, growW = false, growH = false;
};

// Keeps the controls of one container (the form, or the page of the growing
// control) anchored as its size changes.
class Anchors : public QObject {
public:
    // As a child of the container it dies with it. The container's size at construction is the
    // base, so it must be made after the template is laid out.
    Anchors(QWidget* container, std::vector<Anchored> anchored)
        : QObject(container)
        , base_(container->size())
        , anchored_(std::move(anchored))
    {
        container->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            apply(static_cast<QWidget*>(watched)->size());
        // Returning false lets the resize still reach the container.
        return false;
    }

private:
    void apply(const QSize& now)
    {
        // The growth is clamped at zero, so shrinking below the base never moves a control left or
        // up, nor narrows it. For a base of 400×300 and a new size of 460×300, a right-anchored
        // button moves 60 right and the folder widens by 60.
        const int dx = std::max(0, now.width() - base_.width());
        const int dy = std::max(0, now.height() - base_.height());
        for (const Anchored& a : anchored_) {
            if (!a.widget)
                continue;
            QRect r = a.base;
            r.translate(a.moveX ? dx : 0, a.moveY ? dy : 0);
            r.setWidth(r.width() + (a.growW ? dx : 0));
            r.setHeight(r.height() + (a.growH ? dy : 0));
            a.widget->setGeometry(r);
        }
    }

    QSize base_;
    std::vector<Anchored> anchored_;
};

// Lets a template's widget, built at a fixed size, be resized from that size on.
void unfix(QWidget* w)
{
    const QSize size = w->size();
    // The minimum becomes the template size, so the widget can grow but never shrink below its
    // design.
    w->setMinimumSize(size);
    w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

} // namespace

void fitFolderForm(QDialog* dlg, kit::TFolder* folder, QWidget* growing, int rowsWanted)
{
    QTabWidget* tabs = folder ? folder->tabs() : nullptr;
    // Only a folder that is a direct child of the dialog is handled; otherwise the form keeps its
    // template size.
    if (!dlg || !tabs || tabs->parentWidget() != dlg)
        return;
    const QRect folderRect = tabs->geometry();
    // The folder stretches in both directions.
    std::vector<Anchored> formAnchors { { tabs, folderRect, false, false, true, true } };
    for (QWidget* w : dlg->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Controls that start above the folder's bottom edge are not anchored.
        if (w == tabs || w->isWindow() || w->geometry().top() < folderRect.bottom())
            continue;
        // Below the folder: the buttons keep to the bottom, and those on its
        // right half to the right edge.
        formAnchors.push_back({ w, w->geometry(), w->geometry().center().x() > folderRect.center().x(), true });
    }

    QWidget* page = growing ? growing->parentWidget() : nullptr;
    if (page && growing) {
        // Inside the growing control's page, the control stretches both ways. A sibling that
        // starts at or right of its right edge moves right, and one at or below its bottom edge
        // moves down.
        const QRect g = growing->geometry();
        std::vector<Anchored> pageAnchors { { growing, g, false, false, true, true } };
        for (QWidget* w : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (w == growing || w->isWindow())
                continue;
            const QRect r = w->geometry();
            pageAnchors.push_back({ w, r, r.left() >= g.right(), r.top() >= g.bottom() });
        }
        unfix(page);
        // The page may shrink below its template size.
        page->setMinimumSize(0, 0);
        new Anchors(page, std::move(pageAnchors));
    }

    // Every tab whole: the width the tabs take side by side, with room for
    // the folder's frame.
    const int tabsWidth = tabs->tabBar()->sizeHint().width();
    constexpr int kFrame = 24;
    // For example, a tab bar 520 wide plus the 24-pixel frame, in a folder 500 wide, gives 44
    // extra pixels.
    const int extraWidth = std::max(0, tabsWidth + kFrame - tabs->width());

    int extraHeight = 0;
    if (auto* grid = growing ? growing->findChild<kit::TXBrowse*>() : nullptr; grid && rowsWanted > 0) {
        // Room for the header and rowsWanted rows plus 4 pixels. With a 20-pixel header, 10 rows
        // of 18 and a growing control 150 high, that is 204 wanted, so 54 extra.
        const int wanted = grid->look().headerHeight + rowsWanted * grid->look().rowHeight + 4;
        extraHeight = std::max(0, wanted - growing->height());
    }
    // The anchors first: widening the form below moves its controls too.
    new Anchors(dlg, std::move(formAnchors));
    unfix(dlg);
    QSize size = dlg->size() + QSize(extraWidth, 0);
    // The minimum takes the extra width but not the extra height, so the user can shrink the form
    // back to the template height.
    dlg->setMinimumSize(size);
    size.rheight() += extraHeight;
    // Never taller or wider than the screen leaves room for, frame included.
    if (const QScreen* screen = dlg->screen() ? dlg->screen() : QGuiApplication::primaryScreen()) {
        // 16 by 48 pixels are left for the window frame.
        const QSize room = screen->availableGeometry().size() - QSize(16, 48);
        // Clipped to the room, but never below the minimum size, itself clipped to the room.
        size = size.boundedTo(room).expandedTo(dlg->minimumSize().boundedTo(room));
        dlg->setMinimumSize(dlg->minimumSize().boundedTo(room));
    }
    // The resize sends the events the anchors use to move and grow the controls.
    dlg->resize(size);
}

void registerFormEntries(const FormEntries& entries)
{
    defineEntry(entries.prefix + u"FORM"_s, [form = entries.form](const QVariantList& args) {
        form(widgetArg<kit::TXBrowse>(args, 0), args.value(1).toString(), widgetArg<ui::TVMenu>(args, 2),
            args.value(3).toString());
        return QVariant();
    });
    // Answers [accepted, code], with the code as the check may have rewritten it. The fourth
    // argument is the code the item had when its form opened.
    defineEntry(entries.prefix + u"CLAVE"_s, [check = entries.check](const QVariantList& args) {
        QString code = args.value(0).toString();
        const bool ok = check(code, widgetArg<kit::TGet>(args, 1), args.value(2).toString(), args.value(3).toString());
        return QVariant(QVariantList { ok, code });
    });
    // The zoom and choose entries are defined only when the catalogue supplies those functions.
    if (entries.zoom)
        defineEntry(entries.prefix + u"ZOOMIMAGEN"_s, [zoom = entries.zoom](const QVariantList& args) {
            zoom(args.value(0).toString(), args.value(1).toString());
            return QVariant();
        });
    if (entries.choose)
        defineEntry(entries.prefix + u"GETIMAGEN"_s, [choose = entries.choose](const QVariantList& args) {
            choose(widgetArg<ui::TZoomImage>(args, 0), widgetArg<ui::TZoomImage>(args, 1),
                widgetArg<kit::TGet>(args, 2), widgetArg<QWidget>(args, 3));
            return QVariant();
        });
}

void runForm(const FormRun& run, kit::TXBrowse* grid, const QString& modeText, ui::TVMenu* menu, const QString& label,
    const FormDialog& dialog)
{
    Mode mode = Mode::Edit;
    // A mode text that does not parse opens nothing.
    if (!parseMode(modeText, mode))
        return;
    const catalogue::Catalogue& desc = *run.desc;
    // Change and duplicate need an existing record: nothing opens on an empty catalogue or at the
    // end of the table.
    if (mode != Mode::Add && catalogue::emptyGuard(desc))
        return;
    dbf::Table* t = data::workAreas().find(desc.alias.toStdString());
    if (!t || (mode != Mode::Add && t->eof()))
        return;
    const EditGuard editing;
    TApplication* app = OAPP();

    // Position at opening. A form opened at the end of the table has no record to return to unless
    // the save writes one.
    const bool atEnd = t->eof();
    const std::uint32_t recnoAtOpen = t->recno();
    const RecordCopy stored = RecordCopy::read(*t);
    // stored stays as read, so the save can compare it with the edited copy.
    RecordCopy copy = mode == Mode::Add ? RecordCopy::blank(*t) : stored;
    if (run.prepare)
        run.prepare(mode, copy);
    // With automatic codes, add and duplicate receive the next code. Without them a duplicate gets
    // an empty code, so the copy does not reuse the code of the record it came from.
    if (mode != Mode::Edit) {
        if (app && app->lCodAut) {
            QString code = copy.value(run.codeField).toString();
            GETNEWCOD(false, desc.alias, run.codeCounter, code);
            copy.set(run.codeField, code);
        } else if (mode == Mode::Dup) {
            copy.set(run.codeField, QString());
        }
    }
    // Title and code of an item lent to someone on a known date stay as they
    // are: the loan book finds its entry by them.
    const bool editable = run.borrowerField.isEmpty() || mode != Mode::Edit || stored.text(run.borrowerField).isEmpty()
        || !stored.date(run.loanDateField).isValid();

    std::uint32_t returnTo = atEnd ? 0 : recnoAtOpen;
    bool newLoan = false;
    std::uint32_t written = 0;
    // saveItem answers the record number it wrote, or 0 when nothing was written.
    dialog(mode, std::move(copy), stored, editable, [&](const RecordCopy& now) {
        written = saveItem(run.saveSpec(mode), mode, stored, now, recnoAtOpen, newLoan);
        return written;
    });
    if (written) {
        returnTo = written;
        const QString question = run.receiptQuestion ? run.receiptQuestion(mode) : QString();
        if (newLoan && !question.isEmpty()) {
            (void)t->goTo(written);
            if (MSGYESNO(question))
                callEntry(run.receiptEntry);
        }
    }

    // A returnTo of 0 leaves the table where the form left it.
    if (returnTo)
        (void)t->goTo(returnTo);
    if (menu) {
        // An empty label falls back to the catalogue's own label. The picture pane is refreshed
        // only together with the menu.
        REFRESHCONT(menu, desc.alias, label.isEmpty() ? desc.label : label);
        if (!run.pictureRefreshEntry.isEmpty())
            callEntry(run.pictureRefreshEntry);
    }
    if (grid) {
        grid->refresh();
        grid->setFocus();
    }
}

// ---------------------------------------------------------------------------
// Pictures

namespace {

QString rightTrimmed(QString text)
{
    // Only blanks are trimmed; other whitespace stays.
    while (text.endsWith(u' '))
        text.chop(1);
    return text;
}

} // namespace

void showPicture(const QString& path, const std::vector<ui::TZoomImage*>& boxes)
{
    const QString file = rightTrimmed(path);
    const bool exists = !file.isEmpty() && QFileInfo::exists(file);
    for (ui::TZoomImage* box : boxes) {
        if (!box)
            continue;
        // A missing or empty path clears each box to a blank picture; null boxes are skipped.
        if (exists)
            box->LoadBmp(file);
        else
            box->setPicture(QImage());
        box->update();
    }
}

QString choosePictureFile(QWidget* parent)
{
    // Description and patterns separated by "|", as kit::chooseOpenFile is given them.
    const QString filter = u"Archivos de imagen"_s + u" (bmp,jpg,gif,png,dig,pcx,tga,rle) | "_s
        + u"*.bmp;*.jpg;*.gif;*.png;*.dig;*.pcx;*.tga;*.rle |"_s;
    const QString chosen = kit::chooseOpenFile(u"Indica la ubicación de la imagen"_s, QString(), filter, parent);
    // A cancelled dialog or a file that does not exist both give an empty result.
    if (chosen.isEmpty() || !QFileInfo::exists(chosen))
        return {};
    return chosen;
}

void zoomPicture(const QString& path, const QString& title, const PictureTexts& texts)
{
    const QString file = rightTrimmed(path);
    if (file.isEmpty()) {
        MSGALERT(texts.none);
        return;
    }
    if (!QFileInfo::exists(file)) {
        MSGALERT(texts.missing + u" Por favor revise la ruta y el nombre del fichero."_s);
        return;
    }
    TApplication* app = OAPP();
    // nEdit is raised for the life of the modal dialog and lowered after the dialog's scope ends.
    if (app)
        ++app->nEdit;
    {
        QDialog dlg(app && app->oWndMain ? static_cast<QWidget*>(app->oWndMain) : nullptr);
        dlg.setObjectName(u"DLG_IMGZOOM"_s);
        dlg.setWindowTitle(title);
        dlg.setFont(kit::TDialog::programFont());
        // The 400×300 size is in dialog units of the program font.
        dlg.resize(kit::dialogUnitsToPixels(QSize(400, 300), kit::TDialog::programFont()));
        auto* layout = new QVBoxLayout(&dlg);
        auto* box = new ui::TZoomImage(0, 0, 100, 100, QString(), QString(), true, &dlg);
        box->setObjectName(u"id102"_s);
        box->setAutoFillBackground(true);
        QPalette pal = box->palette();
        pal.setColor(QPalette::Window, Qt::white);
        box->setPalette(pal);
        layout->addWidget(box, 1);
        auto* ok = new QPushButton(u"&Aceptar"_s, &dlg);
        ok->setObjectName(u"id1"_s);
        ok->setDefault(true);
        layout->addWidget(ok, 0, Qt::AlignRight);
        QObject::connect(ok, &QPushButton::clicked, &dlg, &QDialog::accept);
        box->LoadBmp(file);
        kit::centreOnMainWindow(&dlg);
        dlg.exec();
    }
    if (app)
        --app->nEdit;
}

// ---------------------------------------------------------------------------
// Form controls

bool checkCited(const CitedField& cited, QString& name, int width)
{
    // A blank name, or a field with no list, passes without a check.
    if (rightTrimmed(name).isEmpty())
        return true;
    const reference::RefList* list = listOf(cited);
    if (!list)
        return true;
    // The list's check may add or rewrite name, and the caller writes the result back.
    return reference::CLAVE(*list, name, u"aux"_s, width);
}

bool recheckCitedFields(const QList<kit::TControl*>& controls, kit::TFolder* folder)
{
    // Only autocomplete fields are rechecked, so the fields from makePlainCitedField are not.
    return recheckFields(controls, folder, [](kit::TGet& get) { return qobject_cast<ui::TAutoGet*>(&get) != nullptr; });
}

namespace {

// Leaving a cited field runs the list's name check; a name added on the spot
// comes back into the field. The name the field held when the form opened
// passes as it is: old data may cite a name its list lacks (the re-index
// adds it), and that name is the user's to correct when he edits it, not a
// reason to hold him in the field or refuse "&Aceptar".
void setCitedValid(kit::TGet* get, const CitedField& cited, int width, const QString& opened)
{
    // opened is the field's text when the control was built.
    get->setValid([cited, width, opened](kit::TGet& g) {
        QString name = g.varGet().toString();
        if (rightTrimmed(name) == opened)
            return true;
        if (!checkCited(cited, name, width))
            return false;
        if (name != g.varGet().toString()) {
            // Padded or cut to the stored width: with width 5, "Rock" becomes "Rock " and
            // "Flamenco" becomes "Flame".
            g.varPut(name.leftJustified(width, u' ').left(width));
            g.refresh();
        }
        return true;
    });
}

// The "..." button of a cited field: the list's picker.
void setPickerAction(kit::TButton* button, kit::TGet* get, const CitedField& cited, int width,
    std::function<void(const QVariant&)> picked)
{
    button->setAction([cited, width, get, picked = std::move(picked)] {
        // The list is looked up at click time; with no list the button does nothing.
        const reference::RefList* l = listOf(cited);
        if (!l)
            return;
        // The picker's entry: (name, calling field[, kind]); a list of one
        // kind per table takes no kind. It answers the picked name, a
        // collection's [name, volumes], or null when cancelled.
        QVariantList args { get->varGet().toString(), QVariant::fromValue(static_cast<QObject*>(get->widget())) };
        if (!cited.kind.isNull())
            args.append(QString(cited.kind));
        const QVariant answer = callEntry(l->prefix + u"TABAUX"_s, args);
        QString name;
        // A list answer gives its first element as the name, and a null answer means cancelled.
        // Either way the focus returns to the field.
        if (answer.typeId() == QMetaType::QVariantList)
            name = answer.toList().value(0).toString();
        else if (!answer.isNull())
            name = answer.toString();
        // A picked name is checked like a typed one before it is written.
        if (!answer.isNull() && checkCited(cited, name, width)) {
            get->varPut(name.leftJustified(width, u' ').left(width));
            get->refresh();
            if (picked)
                picked(answer);
        }
        get->setFocus();
        QCoreApplication::processEvents();
    });
}

} // namespace

CitedControls makeCitedField(QWidget* page, int fieldId, int buttonId, RecordCopy& copy, const CitedField& cited,
    const QString& tooltip, std::function<void(const QVariant&)> picked)
{
    CitedControls out;
    const reference::RefList* list = listOf(cited);
    TAGet::List items;
    // Suggestions come from the autocomplete cache of the field's list when both exist; otherwise
    // the field starts with no suggestions.
    if (list && OAGET())
        items = OAGET()->list(list->cacheKey);
    const int width = copy.width(cited.field);
    out.get = new ui::TAutoGet(fieldId, page, copy.binding(cited.field), items);
    setCitedValid(out.get, cited, width, copy.text(cited.field));
    out.button = new kit::TButton(buttonId, page);
    out.button->setToolTip(tooltip);
    setPickerAction(out.button, out.get, cited, width, std::move(picked));
    return out;
}

// The same check and picker, but with a plain text field: no suggestions, and no recheck on
// acceptance.
kit::TGet* makePlainCitedField(
    QWidget* page, int fieldId, int buttonId, RecordCopy& copy, const CitedField& cited, const QString& tooltip)
{
    const int width = copy.width(cited.field);
    auto* get = new kit::TGet(fieldId, page, copy.binding(cited.field));
    setCitedValid(get, cited, width, copy.text(cited.field));
    auto* button = new kit::TButton(buttonId, page);
    button->setToolTip(tooltip);
    setPickerAction(button, get, cited, width, {});
    return get;
}

kit::TGet* makeDateField(QWidget* page, int fieldId, int buttonId, RecordCopy& copy, const QString& field)
{
    auto* get = new ui::TDateGet(fieldId, page, copy.binding(field));
    auto* button = new kit::TButton(buttonId, page);
    button->setToolTip(u"selecc. fecha"_s);
    button->setAction([get] {
        const std::optional<QDate> chosen = ui::SELECFECHA(get->varGet().toDate(), get);
        // The date is written only when one was picked; the focus returns to the field either way.
        if (chosen)
            get->varPut(*chosen), get->refresh();
        get->setFocus();
    });
    return get;
}

} // namespace itemform
