#include "platform/kit/filedialogs.h"

#include "platform/kit/mainwindow.h"

#include <QFileDialog>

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

QString systemChoose(const FileRequest& r, QWidget* parent)
{
    QWidget* owner = parent ? parent : mainWindow();
    switch (r.kind) {
    case FileRequest::Open:
        return QFileDialog::getOpenFileName(owner, r.title, r.start, qtFilter(r.filter));
    case FileRequest::Save:
        return QFileDialog::getSaveFileName(
            owner, r.title, r.start, qtFilter(r.filter), nullptr, QFileDialog::DontConfirmOverwrite);
    case FileRequest::Folder:
        return QFileDialog::getExistingDirectory(owner, r.title, r.start);
    }
    return {};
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
