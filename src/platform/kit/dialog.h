// Modal dialogs built from templates.
//
// A template is resources/dialogs/NAME.ui (Qt Designer format), compiled into
// the program and found by NAME in any case ("UT_INDEXAR_ES", "Ut_Calendario").
// Controls that the program addresses carry the object name "id<N>" and are
// found by their number. A template whose root has the dynamic property
// `dialogUnits` set keeps its geometry in dialog units, which are turned into
// pixels with the program font's metrics when the dialog is built: a quarter
// of the average character width across, an eighth of the character height
// down.
//
// Every dialog is modal, owned by the window given (the main window when
// none), uses the program font and is centred over the main window when it is
// first shown.
#pragma once

#include "platform/kit/controls.h"

#include <QDialog>
#include <QFont>
#include <QString>
#include <QStringList>
#include <functional>

class QTabWidget;

namespace kit {

// The resource path of a template, matched in any case, or an empty text.
QString findTemplate(const QString& name);
// The names of every template the program holds, in lower case.
QStringList templateNames();
// The templates loaded since the program started (lower case), for the test
// that checks every template the commands open.
QStringList TEST_loadedTemplates();
// How many times the template `name` (any case) has been loaded so far.
int TEST_templateLoads(const QString& name);
// The name of a template that exists in one version per language ("UT_PROGRESS" + "ES").
QString languageTemplate(const QString& base, const QString& language);

// Pixels of a size in dialog units for a font.
QSize dialogUnitsToPixels(const QSize& units, const QFont& font);
QRect dialogUnitsToPixels(const QRect& units, const QFont& font);

// Loads a template's controls into `target`, which becomes the template's
// root (its size, title and children come from the template). Returns false,
// with nothing loaded, when the template is missing or unreadable.
bool loadTemplate(const QString& name, QWidget* target, const QFont& font);

class TDialog : public QDialog {
    Q_OBJECT
public:
    // Builds the dialog from `resourceName`. When the template is missing the
    // kit reports it in an error box and the dialog is not valid (activate()
    // then returns Rejected at once).
    TDialog(const QString& resourceName, QWidget* owner = nullptr, const QString& title = {});
    ~TDialog() override;

    bool isValid() const { return valid_; }
    const QString& resourceName() const { return resource_; }

    // The control whose object name is "id<N>", as a T. The code asks only for
    // controls its templates hold: a template that lacks the id (or holds
    // another kind of control under it) is a fault of the program, reported
    // as an unexpected error (requireControl), after which the code carries
    // on with a hidden stand-in of its own, so a lookup never gives nullptr.
    template <class T> T* control(int id) const
    {
        auto* self = const_cast<TDialog*>(this);
        if (auto* w = qobject_cast<T*>(requireControl(self, id, T::staticMetaObject.className())))
            return w;
        auto* standIn = new T(self);
        hideStandIn(standIn);
        return standIn;
    }
    QWidget* control(int id) const { return control<QWidget>(id); }

    // Runs the dialog modally. `onInit` runs once the dialog is on screen,
    // before any input; `centred` places it over the main window. Returns the
    // code the dialog ended with (Accepted/Rejected or a code given to end()).
    int activate(std::function<void()> onInit = {}, bool centred = true);

    // A check that runs before the dialog closes through accept(); returning
    // false keeps it open. Closing through Esc, Cancel or the close box never
    // runs it.
    void setValid(std::function<bool()> valid) { validCheck_ = std::move(valid); }

    // Ends the modal loop with a code of the program's own.
    void end(int code);

    // Called on accept(): runs the valid check first.
    void accept() override;

    // The font every dialog uses: the program font once the application has
    // set it, the system's default GUI font before that.
    static void setProgramFont(const QFont& font);
    static QFont programFont();

signals:
    void initialised();

protected:
    void showEvent(QShowEvent* event) override;

private:
    static void hideStandIn(QWidget* standIn);

    QString resource_;
    bool valid_ = false;
    bool initialised_ = false;
    bool centred_ = true;
    std::function<void()> onInit_;
    std::function<bool()> validCheck_;
};

// Centres a window over the main window (over the screen when there is none).
void centreOnMainWindow(QWidget* w);

} // namespace kit
