// The folder: a tab control whose pages are built from templates. See folder.h.
#include "platform/kit/folder.h"

#include "platform/kit/dialog.h"
#include "platform/kit/errorlog.h"

#include <QTabWidget>

namespace kit {

namespace {

// Reads the number that follows an "id" prefix in the object name, so "id1200" gives 1200. A null
// widget, another name or a non-numeric tail gives 0, because toInt returns 0 on failure.
int idFromName(const QWidget* w)
{
    if (!w || !w->objectName().startsWith(u"id"))
        return 0;
    return w->objectName().mid(2).toInt();
}

} // namespace

TFolder::TFolder(int id, QWidget* container, const QStringList& captions, const QStringList& pageTemplates)
    : TControl(id, locate(container, id, "QTabWidget"), container)
{
    build(captions, pageTemplates);
}

TFolder::TFolder(QTabWidget* tabs, const QStringList& captions, const QStringList& pageTemplates)
    : TControl(idFromName(tabs), tabs, tabs)
{
    build(captions, pageTemplates);
}

QTabWidget* TFolder::tabs() const { return qobject_cast<QTabWidget*>(widget()); }

void TFolder::build(const QStringList& captions, const QStringList& pageTemplates)
{
    QTabWidget* t = tabs();
    if (!t)
        return;
    // Rebuilding first clears any earlier pages; removeTab does not delete the page widget, so it
    // is deleted here.
    while (t->count() > 0) {
        QWidget* old = t->widget(0);
        t->removeTab(0);
        delete old;
    }
    // One page is made per caption. A caption without a template gets an empty name, fails to
    // load, is reported, and is still added as an empty page, so tab indices stay aligned with the
    // captions and with loaded_.
    for (int i = 0; i < captions.size(); ++i) {
        auto* page = new QWidget;
        const QString name = i < pageTemplates.size() ? pageTemplates[i] : QString();
        const bool ok = !name.isEmpty() && loadTemplate(name, page, TDialog::programFont());
        if (!ok)
            reportUnexpected(QStringLiteral("TFolder"),
                QStringLiteral("No se puede crear la página \"%1\" de la carpeta.").arg(name));
        // The page's ids are its own: searches from the dialog stop here.
        page->setProperty("kitPage", true);
        loaded_.append(ok);
        t->addTab(page, captions[i]);
    }
    // current_ is seeded before the connection is made, so the first change reports the correct
    // previous index.
    current_ = t->currentIndex();
    connect(t, &QTabWidget::currentChanged, this, [this](int now) {
        const int before = current_;
        current_ = now;
        // The callback receives (new, old), and only when one is set and the index really changed.
        if (change_ && now != before)
            change_(now, before);
    });
}

int TFolder::count() const { return tabs() ? tabs()->count() : 0; }

QWidget* TFolder::page(int index) const
{
    QTabWidget* t = tabs();
    if (!t || index < 0 || index >= t->count())
        return nullptr;
    return t->widget(index);
}

bool TFolder::TEST_pageLoaded(int index) const { return index >= 0 && index < loaded_.size() && loaded_[index]; }

QWidget* TFolder::control(int page, int id) const { return findControl(this->page(page), id); }

// Pages are searched in tab order; when an id repeats on several pages, the first page wins.
QWidget* TFolder::control(int id) const
{
    for (int i = 0; i < count(); ++i)
        if (QWidget* w = control(i, id))
            return w;
    return nullptr;
}

int TFolder::pageOf(const QWidget* widget) const
{
    for (int i = 0; i < count(); ++i) {
        QWidget* p = page(i);
        // Matches the page itself or anything nested in it; a null widget gives -1.
        if (widget && (p == widget || p->isAncestorOf(widget)))
            return i;
    }
    return -1;
}

int TFolder::current() const { return tabs() ? tabs()->currentIndex() : -1; }

void TFolder::setCurrent(int index)
{
    // An index out of range is ignored and the current tab stays as it is.
    if (QTabWidget* t = tabs(); t && index >= 0 && index < t->count())
        t->setCurrentIndex(index);
}

bool TFolder::showPageOf(const QWidget* widget)
{
    const int index = pageOf(widget);
    if (index < 0)
        return false;
    setCurrent(index);
    return true;
}

} // namespace kit
