// The common file dialogs (open, save, folder), behind one replaceable
// chooser like the message boxes' responder, so tests script the choices.
#pragma once

#include <QString>
#include <deque>

class QWidget;

namespace kit {

struct FileRequest {
    enum Kind { Open, Save, Folder } kind = Open;
    QString title;
    QString start; // folder (or file) the dialog starts in
    QString filter; // "ZipFile | *.zip" style or Qt style
};

class FileChooser {
public:
    virtual ~FileChooser() = default;
    // The chosen path, or an empty text when the dialog was cancelled.
    virtual QString choose(const FileRequest& request, QWidget* parent) = 0;
};

// Installs a chooser (nullptr: the system's dialogs); returns the previous one.
FileChooser* setFileChooser(FileChooser* chooser);

QString chooseOpenFile(const QString& title, const QString& start, const QString& filter, QWidget* parent = nullptr);
QString chooseSaveFile(const QString& title, const QString& start, const QString& filter, QWidget* parent = nullptr);
QString chooseFolder(const QString& title, const QString& start, QWidget* parent = nullptr);

// A chooser for tests: answers from a queue (cancel when empty) and keeps
// the requests. Installs itself for its lifetime.
class ScriptedFileChooser : public FileChooser {
public:
    ScriptedFileChooser();
    ~ScriptedFileChooser() override;
    void push(const QString& answer) { answers_.push_back(answer); }
    QString choose(const FileRequest& request, QWidget* parent) override;
    const std::deque<FileRequest>& requests() const { return requests_; }

private:
    FileChooser* previous_;
    std::deque<QString> answers_;
    std::deque<FileRequest> requests_;
};

} // namespace kit
