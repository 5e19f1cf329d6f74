#include "platform/kit/dialog.h"

#include "platform/kit/controls.h"
#include "platform/kit/mainwindow.h"
#include "platform/kit/responder.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QFontMetrics>
#include <QHash>
#include <QLayout>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QUiLoader>

#include <algorithm>

namespace kit {

namespace {

const QHash<QString, QString>& templateIndex()
{
    static const QHash<QString, QString> index = [] {
        QHash<QString, QString> h;
        QDirIterator it(QStringLiteral(":/dialogs"), { QStringLiteral("*.ui") }, QDir::Files);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString base = QFileInfo(path).completeBaseName().toLower();
            h.insert(base, path);
        }
        return h;
    }();
    return index;
}

QFont& programFontStore()
{
    static QFont font = QApplication::font();
    return font;
}

// Creates the template's root as the given widget, everything else as usual.
class IntoLoader : public QUiLoader {
public:
    explicit IntoLoader(QWidget* target)
        : target_(target)
    {
    }

    QWidget* createWidget(const QString& className, QWidget* parent, const QString& name) override
    {
        if (!rootDone_) {
            rootDone_ = true;
            if (!name.isEmpty() && target_->objectName().isEmpty())
                target_->setObjectName(name);
            return target_;
        }
        return QUiLoader::createWidget(className, parent, name);
    }

private:
    QWidget* target_;
    bool rootDone_ = false;
};

struct BaseUnits {
    double x;
    double y;
};

BaseUnits baseUnits(const QFont& font)
{
    const QFontMetricsF fm(font);
    static const QString sample = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    return { fm.horizontalAdvance(sample) / 52.0, fm.height() };
}

void convertChildren(QWidget* parent, const BaseUnits& u)
{
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow())
            continue;
        if (!parent->layout()) {
            const QRect g = w->geometry();
            const int x = qRound(g.x() * u.x / 4.0);
            const int y = qRound(g.y() * u.y / 8.0);
            const int r = qRound((g.x() + g.width()) * u.x / 4.0);
            const int b = qRound((g.y() + g.height()) * u.y / 8.0);
            w->setGeometry(x, y, r - x, b - y);
        }
        convertChildren(w, u);
    }
}

} // namespace

QString findTemplate(const QString& name) { return templateIndex().value(name.toLower()); }

QStringList templateNames()
{
    QStringList names = templateIndex().keys();
    names.sort();
    return names;
}

namespace {
// How many times each template (lower case) has been loaded.
QHash<QString, int>& loadedTemplates()
{
    static QHash<QString, int> loaded;
    return loaded;
}
} // namespace

QStringList TEST_loadedTemplates()
{
    QStringList names = loadedTemplates().keys();
    names.sort();
    return names;
}

int TEST_templateLoads(const QString& name) { return loadedTemplates().value(name.toLower()); }

QString languageTemplate(const QString& base, const QString& language) { return base + u'_' + language; }

QSize dialogUnitsToPixels(const QSize& units, const QFont& font)
{
    const BaseUnits u = baseUnits(font);
    return { qRound(units.width() * u.x / 4.0), qRound(units.height() * u.y / 8.0) };
}

QRect dialogUnitsToPixels(const QRect& units, const QFont& font)
{
    const BaseUnits u = baseUnits(font);
    const int x = qRound(units.x() * u.x / 4.0);
    const int y = qRound(units.y() * u.y / 8.0);
    const int r = qRound((units.x() + units.width()) * u.x / 4.0);
    const int b = qRound((units.y() + units.height()) * u.y / 8.0);
    return { x, y, r - x, b - y };
}

bool loadTemplate(const QString& name, QWidget* target, const QFont& font)
{
    const QString path = findTemplate(name);
    if (path.isEmpty())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    target->setFont(font);
    IntoLoader loader(target);
    QWidget* root = loader.load(&file, target->parentWidget());
    if (root != target)
        return false;
    ++loadedTemplates()[name.toLower()];
    if (target->property("dialogUnits").toBool()) {
        const BaseUnits u = baseUnits(font);
        const QSize size = target->size();
        target->resize(qRound(size.width() * u.x / 4.0), qRound(size.height() * u.y / 8.0));
        convertChildren(target, u);
    }
    // Templates keep their fixed size, as dialog resources do.
    if (!target->layout())
        target->setFixedSize(target->size());
    return true;
}

void centreOnMainWindow(QWidget* w)
{
    QRect area;
    if (QWidget* main = mainWindow(); main && main != w && main->isVisible())
        area = main->frameGeometry();
    else if (QScreen* s = w->screen())
        area = s->availableGeometry();
    if (!area.isValid())
        return;
    QRect r = w->frameGeometry();
    r.moveCenter(area.center());
    // A window near the screen's edge would push part of the box off it.
    if (const QScreen* s = w->screen()) {
        const QRect screen = s->availableGeometry();
        r.moveLeft(std::max(screen.left(), std::min(r.left(), screen.right() - r.width() + 1)));
        r.moveTop(std::max(screen.top(), std::min(r.top(), screen.bottom() - r.height() + 1)));
    }
    w->move(r.topLeft());
}

void TDialog::setProgramFont(const QFont& font) { programFontStore() = font; }
QFont TDialog::programFont() { return programFontStore(); }

TDialog::TDialog(const QString& resourceName, QWidget* owner, const QString& title)
    : QDialog(owner ? owner : mainWindow())
    , resource_(resourceName)
{
    setModal(true);
    valid_ = loadTemplate(resourceName, this, programFont());
    if (!valid_) {
        ask(MessageKind::Stop, QStringLiteral("No se puede crear el cuadro de diálogo \"%1\".").arg(resourceName));
        return;
    }
    if (!title.isNull())
        setWindowTitle(title);
}

TDialog::~TDialog() = default;

void TDialog::hideStandIn(QWidget* standIn)
{
    standIn->setObjectName(QStringLiteral("standIn"));
    standIn->setAttribute(Qt::WA_DontShowOnScreen);
    standIn->hide();
}

int TDialog::activate(std::function<void()> onInit, bool centred)
{
    if (!valid_)
        return QDialog::Rejected;
    onInit_ = std::move(onInit);
    centred_ = centred;
    return exec();
}

void TDialog::end(int code) { done(code); }

void TDialog::accept()
{
    if (validCheck_ && !validCheck_())
        return;
    QDialog::accept();
}

void TDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (initialised_)
        return;
    initialised_ = true;
    if (centred_)
        centreOnMainWindow(this);
    // The init action runs once the dialog is on screen, from the event loop,
    // so the dialog paints before any work it starts.
    QTimer::singleShot(0, this, [this] {
        if (onInit_)
            onInit_();
        emit initialised();
    });
}

} // namespace kit
