/*
 * Picks, checks and shows item pictures for the item form. makePicturePage builds a page's path
 * field, picture box and two buttons over a RecordCopy. A path typed in or chosen goes through
 * checkPicturePath, then showPicture loads it into the form's box and the page's box, or clears
 * both when the file is absent. The zoom button reads path and title from the copy when pressed
 * and hands them to the given callback. zoomPicture and viewPictureInforming open a modal dialog
 * with the picture, once showable has turned away an empty or missing path.
 */
#include "catalogues/itemform/controls.h"

#include "platform/kit/dialog.h"
#include "platform/kit/filedialogs.h"
#include "platform/kit/get.h"
#include "platform/kit/mainwindow.h"
#include "platform/kit/trim.h"
#include "shell/app.h"
#include "shell/msgbox.h"
#include "ui/tzoomimage.h"

#include <QDialog>
#include <QFileInfo>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
namespace itemform {

namespace {

// True when `file` names a picture that exists; otherwise `refuse` says why
// with `texts`.
bool showable(const QString& file, const PictureTexts& texts, void (*refuse)(const QString&, const QString&))
{
    // An empty name gets only texts.none and a missing file gets texts.missing plus a request to
    // check the path; refuse is MSGINFO from viewPictureInforming and MSGALERT from zoomPicture.
    if (file.isEmpty()) {
        refuse(texts.none, {});
        return false;
    }
    if (!QFileInfo::exists(file)) {
        refuse(texts.missing + u" Por favor revise la ruta y el nombre del fichero."_s, {});
        return false;
    }
    return true;
}

} // namespace

void choosePictureInto(ui::TZoomImage* formBox, ui::TZoomImage* pageBox, kit::TGet* path, QWidget* zoomButton)
{
    // A cancelled dialog, or a chosen file that no longer exists, comes back empty and leaves the
    // boxes and the path untouched.
    const QString chosen = choosePictureFile(path ? path->widget() : nullptr);
    if (chosen.isEmpty())
        return;
    // The limit is the length of the path field's current text, counted in converted bytes; with
    // no path field the width is 0 and no length is refused.
    if (!checkPicturePath(chosen, path ? static_cast<int>(path->text().size()) : 0))
        return;
    showPicture(chosen, { formBox, pageBox });
    // The path takes the new value only after the picture is shown, and refresh makes the field
    // display it.
    if (path) {
        path->varPut(chosen);
        path->refresh();
    }
    if (zoomButton)
        zoomButton->update();
}

PicturePage makePicturePage(QWidget* page, RecordCopy& copy, const QString& pathField, const QString& titleField,
    ui::TZoomImage* formBox, std::function<void(const QString& path, const QString& title)> zoom)
{
    PicturePage p;
    // Control ids 100 to 103 place the path, the picture box, the zoom button and the choose
    // button on the page.
    p.path = new kit::TGet(100, page, copy.binding(pathField));
    p.box = ui::TZoomImage::ReDefine(101, QString(), QString(), page);
    if (p.box) {
        p.box->setAutoFillBackground(true);
        QPalette pal = p.box->palette();
        pal.setColor(QPalette::Window, Qt::white);
        p.box->setPalette(pal);
    }
    // The path field's width bounds what the validator accepts, so a typed path meets the same
    // length rule as a chosen one.
    const int width = copy.width(pathField);
    ui::TZoomImage* pageBox = p.box;
    p.path->setValid([formBox, pageBox, width](kit::TGet& g) {
        if (!checkPicturePath(g.varGet().toString(), width))
            return false;
        showPicture(g.varGet().toString(), { formBox, pageBox });
        return true;
    });
    // copy is captured by reference, so it must outlive the page's buttons; the zoom reads path
    // and title as they stand when pressed.
    p.zoom = new kit::TButton(102, page,
        [&copy, pathField, titleField, zoom = std::move(zoom)] { zoom(copy.text(pathField), copy.text(titleField)); });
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
    // By default only trailing spaces go, so a path ending in a tab keeps it; trimAllBlanks strips
    // any trailing whitespace too.
    while (!file.isEmpty() && (file.back() == u' ' || (trimAllBlanks && file.back().isSpace())))
        file.chop(1);
    if (showable(file, texts, MSGINFO))
        zoomPicture(file, title, texts);
}

void showPicture(const QString& path, const std::vector<ui::TZoomImage*>& boxes)
{
    // A missing file clears each box instead of leaving an earlier picture; null boxes are
    // skipped.
    const QString file = kit::withoutPadding(path);
    const bool exists = !file.isEmpty() && QFileInfo::exists(file);
    for (ui::TZoomImage* box : boxes) {
        if (!box)
            continue;
        if (exists)
            box->LoadBmp(file);
        else
            box->setPicture(QImage());
        box->update();
    }
}

QString choosePictureFile(QWidget* parent)
{
    const QString filter = u"Archivos de imagen"_s + u" (bmp,jpg,gif,png,dig,pcx,tga,rle) | "_s
        + u"*.bmp;*.jpg;*.gif;*.png;*.dig;*.pcx;*.tga;*.rle |"_s;
    const QString chosen = kit::chooseOpenFile(u"Indica la ubicación de la imagen"_s, QString(), filter, parent);
    if (chosen.isEmpty() || !QFileInfo::exists(chosen))
        return {};
    return chosen;
}

void zoomPicture(const QString& path, const QString& title, const PictureTexts& texts)
{
    const QString file = kit::withoutPadding(path);
    if (!showable(file, texts, MSGALERT))
        return;
    TApplication* app = OAPP();
    // nEdit stays raised while the modal dialog lives; the inner block destroys the dialog before
    // it is lowered again.
    if (app)
        ++app->nEdit;
    {
        QDialog dlg(app && app->oWndMain ? static_cast<QWidget*>(app->oWndMain) : nullptr);
        dlg.setObjectName(u"DLG_IMGZOOM"_s);
        dlg.setWindowTitle(title);
        dlg.setFont(kit::TDialog::programFont());
        // 400 by 300 dialog units become pixels through the program font, so the dialog's size
        // follows that font.
        dlg.resize(kit::dialogUnitsToPixels(QSize(400, 300), kit::TDialog::programFont()));
        auto* layout = new QVBoxLayout(&dlg);
        auto* box = new ui::TZoomImage(0, 0, 100, 100, QString(), QString(), true, &dlg);
        box->setObjectName(u"id102"_s);
        box->setAutoFillBackground(true);
        QPalette pal = box->palette();
        pal.setColor(QPalette::Window, Qt::white);
        box->setPalette(pal);
        // Stretch 1 gives the picture all the height the button row leaves.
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

} // namespace itemform
