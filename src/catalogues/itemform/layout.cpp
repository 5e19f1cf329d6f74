#include "catalogues/itemform/controls.h"

#include "platform/kit/folder.h"
#include "platform/kit/xbrowse.h"

#include <QDialog>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>
#include <vector>

using namespace Qt::Literals::StringLiterals;
namespace itemform {

namespace {

// One control's place when the form was built, and how it follows a change
// of size: moved right and down, and widened and heightened, by the change.
struct Anchored {
    QPointer<QWidget> widget;
    QRect base;
    bool moveX = false, moveY = false, growW = false, growH = false;
};

// Keeps the controls of one container (the form, or the page of the growing
// control) anchored as its size changes.
class Anchors : public QObject {
public:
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
        return false;
    }

private:
    void apply(const QSize& now)
    {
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
    w->setMinimumSize(size);
    w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

} // namespace

void fitFolderForm(QDialog* dlg, kit::TFolder* folder, QWidget* growing, int rowsWanted)
{
    QTabWidget* tabs = folder ? folder->tabs() : nullptr;
    if (!dlg || !tabs || tabs->parentWidget() != dlg)
        return;
    const QRect folderRect = tabs->geometry();
    std::vector<Anchored> formAnchors { { tabs, folderRect, false, false, true, true } };
    for (QWidget* w : dlg->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (w == tabs || w->isWindow() || w->geometry().top() < folderRect.bottom())
            continue;
        // Below the folder: the buttons keep to the bottom, and those on its
        // right half to the right edge.
        formAnchors.push_back({ w, w->geometry(), w->geometry().center().x() > folderRect.center().x(), true });
    }

    QWidget* page = growing ? growing->parentWidget() : nullptr;
    if (page && growing) {
        const QRect g = growing->geometry();
        std::vector<Anchored> pageAnchors { { growing, g, false, false, true, true } };
        for (QWidget* w : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (w == growing || w->isWindow())
                continue;
            const QRect r = w->geometry();
            pageAnchors.push_back({ w, r, r.left() >= g.right(), r.top() >= g.bottom() });
        }
        unfix(page);
        page->setMinimumSize(0, 0);
        new Anchors(page, std::move(pageAnchors));
    }

    // Every tab whole: the width the tabs take side by side, with room for
    // the folder's frame.
    const int tabsWidth = tabs->tabBar()->sizeHint().width();
    constexpr int kFrame = 24;
    const int extraWidth = std::max(0, tabsWidth + kFrame - tabs->width());

    int extraHeight = 0;
    if (auto* grid = growing ? growing->findChild<kit::TXBrowse*>() : nullptr; grid && rowsWanted > 0) {
        const int wanted = grid->look().headerHeight + rowsWanted * grid->look().rowHeight + 4;
        extraHeight = std::max(0, wanted - growing->height());
    }
    // The anchors first: widening the form below moves its controls too.
    new Anchors(dlg, std::move(formAnchors));
    unfix(dlg);
    QSize size = dlg->size() + QSize(extraWidth, 0);
    dlg->setMinimumSize(size);
    size.rheight() += extraHeight;
    // Never taller or wider than the screen leaves room for, frame included.
    if (const QScreen* screen = dlg->screen() ? dlg->screen() : QGuiApplication::primaryScreen()) {
        const QSize room = screen->availableGeometry().size() - QSize(16, 48);
        size = size.boundedTo(room).expandedTo(dlg->minimumSize().boundedTo(room));
        dlg->setMinimumSize(dlg->minimumSize().boundedTo(room));
    }
    dlg->resize(size);
}

} // namespace itemform
