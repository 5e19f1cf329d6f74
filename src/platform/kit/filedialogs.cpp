#include "platform/kit/filedialogs.h"

#include "platform/kit/mainwindow.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QStyle>
#include <QTimer>
#include <algorithm>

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

// Fits every column of the dialog's file list to its heading, which the
// Spanish texts ("Última modificación") need and Qt does not do, and keeps
// them all inside the list: widened alone, the last column ran past its
// right edge and was cut there. The name column gives up what it has over
// its own heading first; what is still missing widens the dialog.
void fitHeadings(QFileDialog& dialog)
{
    for (QHeaderView* header : dialog.findChildren<QHeaderView*>()) {
        const QAbstractItemModel* model = header->model();
        if (!model || header->orientation() != Qt::Horizontal || header->count() < 2)
            continue;
        const QFontMetrics metrics(header->font());
        // The text, the style's margins on both sides and room for a sort mark.
        const int extra = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header)
            + header->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header) + metrics.averageCharWidth();
        const auto wanted
            = [&](int i) { return metrics.horizontalAdvance(model->headerData(i, Qt::Horizontal).toString()) + extra; };
        const int first = header->logicalIndex(0);
        const int last = header->logicalIndex(header->count() - 1);
        int others = 0; // every column but the first, at its width or its heading's
        for (int i = 0; i < header->count(); ++i) {
            if (i == first || header->isSectionHidden(i))
                continue;
            if (i != last && header->sectionSize(i) < wanted(i))
                header->resizeSection(i, wanted(i));
            others += i == last ? std::max(header->sectionSize(i), wanted(i)) : header->sectionSize(i);
        }
        const int room = header->viewport()->width() - others;
        const int firstWidth = std::min(header->sectionSize(first), std::max(room, wanted(first)));
        header->resizeSection(first, std::max(firstWidth, wanted(first)));
        if (room < wanted(first))
            dialog.resize(dialog.width() + wanted(first) - room, dialog.height());
        if (!header->stretchLastSection())
            header->resizeSection(last, std::max(header->sectionSize(last), wanted(last)));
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
