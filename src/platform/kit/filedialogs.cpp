#include "platform/kit/filedialogs.h"

#include "platform/kit/mainwindow.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QTimer>

namespace kit {

namespace {

FileChooser* gChooser = nullptr;

// "ZipFile | *.zip" (the program's form) becomes "ZipFile (*.zip)".
QString qtFilter(const QString& filter)
{
    const qsizetype bar = filter.indexOf(u'|');
    if (bar < 0)
        return filter;
    return filter.left(bar).trimmed() + QStringLiteral(" (") + filter.mid(bar + 1).trimmed() + u')';
}

// Widens every column of the dialog's file list to its heading, which the
// Spanish texts ("Última modificación") need and Qt does not do.
void fitHeadings(QFileDialog& dialog)
{
    for (QHeaderView* header : dialog.findChildren<QHeaderView*>()) {
        const QFontMetrics metrics(header->font());
        const QAbstractItemModel* model = header->model();
        if (!model)
            continue;
        for (int i = 0; i < header->count(); ++i) {
            const QString text = model->headerData(i, header->orientation()).toString();
            const int wanted = metrics.horizontalAdvance(text) + 2 * metrics.averageCharWidth() + 16;
            if (header->sectionSize(i) < wanted)
                header->resizeSection(i, wanted);
        }
    }
}

// Qt's own dialog rather than the desktop's, which would speak the user's
// language instead of the program's.
QString systemChoose(const FileRequest& r, QWidget* parent)
{
    QFileDialog dialog(parent ? parent : mainWindow(), r.title, r.start);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    switch (r.kind) {
    case FileRequest::Open:
        dialog.setFileMode(QFileDialog::ExistingFile);
        if (!r.filter.isEmpty())
            dialog.setNameFilter(qtFilter(r.filter));
        break;
    case FileRequest::Save:
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        if (!r.filter.isEmpty())
            dialog.setNameFilter(qtFilter(r.filter));
        break;
    case FileRequest::Folder:
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        break;
    }
    QTimer::singleShot(0, &dialog, [&dialog] { fitHeadings(dialog); });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString choose(FileRequest r, QWidget* parent)
{
    return gChooser ? gChooser->choose(r, parent) : systemChoose(r, parent);
}

} // namespace

FileChooser* setFileChooser(FileChooser* chooser)
{
    FileChooser* previous = gChooser;
    gChooser = chooser;
    return previous;
}

QString chooseOpenFile(const QString& title, const QString& start, const QString& filter, QWidget* parent)
{
    return choose({ FileRequest::Open, title, start, filter }, parent);
}

QString chooseSaveFile(const QString& title, const QString& start, const QString& filter, QWidget* parent)
{
    return choose({ FileRequest::Save, title, start, filter }, parent);
}

QString chooseFolder(const QString& title, const QString& start, QWidget* parent)
{
    return choose({ FileRequest::Folder, title, start, {} }, parent);
}

ScriptedFileChooser::ScriptedFileChooser()
    : previous_(setFileChooser(this))
{
}

ScriptedFileChooser::~ScriptedFileChooser() { setFileChooser(previous_); }

QString ScriptedFileChooser::choose(const FileRequest& request, QWidget*)
{
    requests_.push_back(request);
    if (answers_.empty())
        return {};
    QString a = answers_.front();
    answers_.pop_front();
    return a;
}

} // namespace kit
