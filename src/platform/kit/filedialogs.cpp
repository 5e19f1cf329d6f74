#include "platform/kit/filedialogs.h"

#include "platform/kit/mainwindow.h"
#include "platform/kit/xbrowse.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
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
        // The text, the style's margins on both sides and room for a sort mark;
        // never less than the style's own measure of the heading, which also
        // counts what it draws beside the text (the name column's icon room,
        // the sort mark of the column the list is sorted by): the name column
        // cut to less read "Nombı".
        const int extra = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header)
            + header->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header) + metrics.averageCharWidth();
        const auto wanted = [&](int i) {
            return std::max(metrics.horizontalAdvance(model->headerData(i, Qt::Horizontal).toString()) + extra,
                header->sectionSizeHint(i));
        };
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

// The data grid `over` shows (itself or the largest visible one inside it),
// or none.
QWidget* shownGrid(QWidget* over)
{
    if (auto* grid = qobject_cast<TXBrowse*>(over); grid && grid->isVisible())
        return grid;
    QWidget* best = nullptr;
    qint64 bestArea = 0;
    for (TXBrowse* grid : over->findChildren<TXBrowse*>()) {
        const qint64 area = qint64(grid->width()) * grid->height();
        if (grid->isVisible() && area > bestArea) {
            best = grid;
            bestArea = area;
        }
    }
    return best;
}

// Moves `r` inside `room` where it fits, its top-left corner kept on it
// where it does not.
QRect keptInside(QRect r, const QRect& room)
{
    if (!room.isValid())
        return r;
    r.moveLeft(std::max(std::min(r.left(), room.right() + 1 - r.width()), room.left()));
    r.moveTop(std::max(std::min(r.top(), room.bottom() + 1 - r.height()), room.top()));
    return r;
}

QRect screenRoom(const QWidget& w, const QPoint& at)
{
    QScreen* screen = QGuiApplication::screenAt(at);
    if (!screen)
        screen = w.screen() ? w.screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// A file dialog opens over the grid of the window it is asked from, no
// larger than the grid where the dialog can shrink so far, so the window's
// side menu stays in sight: centred on the screen (Qt's way for a dialog of
// a window inside the main window), a dialog wider than the space between
// the menus covered the right edge of the side menu, which looked as if the
// menu had narrowed. Without a grid it opens centred over its parent's
// window. Either way it is kept on the screen. The window system's frame
// is not known before the dialog shows: its own area is what fits the grid.
void placeFileDialog(QDialog& dialog, QWidget* parent)
{
    QWidget* over = parent ? parent : mainWindow();
    if (!over)
        return;
    // The frame the window system gives the dialog is not known before it
    // shows: the main window's (framed as it is) stands in for it.
    QMargins frame;
    if (const QWidget* main = mainWindow(); main && main->isVisible()) {
        const QRect f = main->frameGeometry();
        const QRect g = main->geometry();
        frame = QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
    }
    QRect area;
    if (QWidget* grid = shownGrid(over)) {
        // Only the part of the grid on the screen: a grid may run a few
        // pixels past it, and the dialog is kept on the screen.
        area = QRect(grid->mapToGlobal(QPoint(0, 0)), grid->size());
        if (const QRect room = screenRoom(dialog, area.center()); room.intersects(area))
            area = area.intersected(room);
        const QSize wanted = dialog.testAttribute(Qt::WA_Resized) ? dialog.size() : dialog.sizeHint();
        dialog.resize(wanted.boundedTo(area.marginsRemoved(frame).size()).expandedTo(dialog.minimumSizeHint()));
    } else if (QWidget* window = over->window(); window->isVisible()) {
        area = window->frameGeometry();
    } else {
        return;
    }
    QRect r = QRect(QPoint(), dialog.size()).marginsAdded(frame);
    r.moveCenter(area.center());
    dialog.move(keptInside(r, screenRoom(dialog, area.center())).topLeft());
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
    placeFileDialog(dialog, parent);
    QTimer::singleShot(0, &dialog, [&dialog] {
        fitHeadings(dialog);
        // Widened for its headings, it still stays on the screen.
        const QRect r = dialog.frameGeometry();
        dialog.move(keptInside(r, screenRoom(dialog, r.center())).topLeft());
    });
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
