// The folder (`TFolder`): a tab control of a dialog template whose pages are
// templates of their own ("LI_FORM_A", "INFORME2" ...), each loaded into its
// page as a dialog is. Every page has its own ids, so a control is found on
// a given page, or through the folder on the first page that has it.
//
// Page captions take "&" accelerators ("&Edición": Alt+E brings the page to
// the front). Pages are numbered from 0 here.
//
// Thread-safety: GUI thread only.
#pragma once

#include "platform/kit/controls.h"

#include <QStringList>
#include <functional>

class QTabWidget;

namespace kit {

class TFolder : public TControl {
    Q_OBJECT
public:
    // Redefines the tab control "id<N>" of `container`: any pages the
    // template gave it are replaced by one page per caption, each built from
    // the template of the same position. A page whose template is missing is
    // reported and stays empty.
    TFolder(int id, QWidget* container, const QStringList& captions, const QStringList& pageTemplates);
    // The same on a tab control made by code.
    TFolder(QTabWidget* tabs, const QStringList& captions, const QStringList& pageTemplates);

    QTabWidget* tabs() const;
    int count() const;
    // The page, or nullptr out of range.
    QWidget* page(int index) const;
    // Whether page `index` was built from its template.
    bool TEST_pageLoaded(int index) const;

    // The control `id` of a page, or of the first page holding it.
    QWidget* control(int page, int id) const;
    QWidget* control(int id) const;
    template <class T> T* control(int page, int id) const { return qobject_cast<T*>(control(page, id)); }
    template <class T> T* control(int id) const { return qobject_cast<T*>(control(id)); }

    // The page holding a widget, or -1.
    int pageOf(const QWidget* widget) const;

    int current() const;
    void setCurrent(int index);
    // Brings the page holding a widget to the front; false when it is on none.
    bool showPageOf(const QWidget* widget);

    // Runs when another page comes to the front, with the new and old page.
    void setChange(std::function<void(int now, int before)> action) { change_ = std::move(action); }

private:
    void build(const QStringList& captions, const QStringList& pageTemplates);

    QList<bool> loaded_;
    int current_ = -1;
    std::function<void(int, int)> change_;
};

} // namespace kit
