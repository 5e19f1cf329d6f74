// Every command a user can reach, pressed once: every ribbon button, every
// item of every window's side menu (and of its pop-up menus), every print
// kind of every window up to its preview, over an empty data folder and over
// a sample one. Nothing may end in "error inesperado", write to error.log,
// fail to open, or speak English in a message box.
#include "app/modules.h"
#include "collection/catalogue.h"
#include "platform/kit/controls.h"
#include "platform/kit/desktop.h"
#include "platform/kit/dialog.h"
#include "platform/kit/errorlog.h"
#include "platform/kit/filedialogs.h"
#include "platform/kit/progress.h"
#include "platform/kit/ribbonbar.h"
#include "program_fixture.h"
#include "qt_support.h"
#include "reports/preview.h"
#include "shell/entrypoints.h"
#include "template_lookups.h"
#include "ui/tvitem.h"
#include "ui/tvmenu.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <iostream>

using namespace Qt::Literals::StringLiterals;

namespace {

// Words that only an English text holds; file names and paths are taken out
// of a text before it is read.
bool speaksEnglish(const QString& text)
{
    static const QRegularExpression words(
        uR"re(\b(the|is|are|not|could|cannot|invalid|failed|failure|file|index|record|outside|table|rebuild|argument|corruption|damaged|unexpected|missing|denied|exception)\b)re"_s,
        QRegularExpression::CaseInsensitiveOption);
    QString plain;
    for (const QString& token : text.split(QRegularExpression(u"\\s+"_s), Qt::SkipEmptyParts))
        if (!token.contains(u'/') && !token.contains(u'.'))
            plain += token + u' ';
    return words.match(plain).hasMatch();
}

QString asciiName(QString caption)
{
    caption = caption.toLower().normalized(QString::NormalizationForm_D);
    QString out;
    for (QChar c : caption)
        if (c.isLetterOrNumber() && c.unicode() < 128)
            out += c;
    return out;
}

// Records every message box and answers "no" to every question, so that
// nothing is deleted or overwritten while the commands are pressed.
class Watch : public kit::Responder {
public:
    Watch()
        : previous_(kit::setResponder(this))
    {
    }
    ~Watch() override { kit::setResponder(previous_); }
    bool answer(const kit::MessageRequest& r) override
    {
        texts << r.text;
        ++events;
        return false;
    }
    QStringList texts;
    int events = 0;

private:
    kit::Responder* previous_;
};

// While a command runs, answers whatever it puts on screen: a modal dialog is
// shown, pictured and closed with Esc (a report dialog goes to its preview
// with the kind asked for instead), a pop-up menu chooses its entry number
// `popupEntry`, a preview is pictured and closed. Progress dialogs run on.
class Driver : public QObject {
public:
    Driver()
    {
        timer_.setInterval(15);
        connect(&timer_, &QTimer::timeout, this, &Driver::tick);
    }

    QString where; // the command being pressed, for the failures
    int reportKind = -1; // the radio button to choose in a report dialog; -1 cancels it
    int popupEntry = 0;
    int events = 0; // dialogs, previews and pop-ups seen during the command
    int radios = 0; // radio buttons of the last report dialog seen
    int popupEntries = 0; // entries of the last pop-up menu seen
    bool previewShown = false;
    QStringList titles;
    QString screenshot; // name for the first thing shown, when pictures are asked for

    // Runs `command` with the driver answering, then waits until nothing of
    // it is left on screen.
    void run(const std::function<void()>& command)
    {
        events = 0;
        previewShown = false;
        handled_.clear();
        timer_.start();
        command();
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            tick();
            if (!QApplication::activeModalWidget() && !QApplication::activePopupWidget()
                && !reports::PreviewWindow::current())
                break;
        }
        timer_.stop();
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << where.toStdString() << ": a dialog stayed open";
    }

private:
    void picture(QWidget* w)
    {
        if (!screenshot.isEmpty()) {
            testsupport::saveScreenshot(w->grab().toImage(), screenshot + u".png"_s);
            screenshot.clear();
        }
    }

    bool seen(QWidget* w)
    {
        for (const auto& p : handled_)
            if (p == w)
                return true;
        handled_.push_back(w);
        return false;
    }

    void tick()
    {
        if (busy_)
            return;
        busy_ = true;
        if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget()); popup && popup->isVisible()) {
            if (!seen(popup)) {
                ++events;
                popupEntries = 0;
                for (QAction* a : popup->actions())
                    if (!a->isSeparator() && a->isEnabled())
                        ++popupEntries;
                picture(popup);
                for (int i = 0; i <= popupEntry; ++i)
                    QTest::keyClick(popup, Qt::Key_Down);
                QTest::keyClick(popup, Qt::Key_Return);
            }
        } else if (auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                   dlg && dlg->isVisible() && !qobject_cast<kit::ProgressDialog*>(dlg)) {
            answerDialog(dlg);
        } else if (reports::PreviewWindow* preview = reports::PreviewWindow::current();
                   preview && preview->isVisible() && !seen(preview)) {
            ++events;
            previewShown = true;
            titles << preview->windowTitle();
            picture(preview);
            preview->close();
        }
        busy_ = false;
    }

    void answerDialog(QDialog* dlg)
    {
        if (!seen(dlg)) {
            ++events;
            titles << dlg->windowTitle();
            picture(dlg);
            auto* previewButton = dlg->findChild<QPushButton*>(u"id101"_s);
            const bool report = previewButton && previewButton->text().contains(u"Previsualizar"_s);
            if (report) {
                const QList<QRadioButton*> kinds = dlg->findChildren<QRadioButton*>();
                radios = static_cast<int>(kinds.size());
                if (reportKind >= 0 && reportKind < radios) {
                    QTest::mouseClick(kinds[reportKind], Qt::LeftButton);
                    QTest::mouseClick(previewButton, Qt::LeftButton);
                    return;
                }
                testsupport::pressButton(dlg, 103);
                return;
            }
            QTest::keyClick(dlg, Qt::Key_Escape);
            return;
        }
        // Still there after its first answer (a report kind that wants a
        // value first, a dialog that keeps Esc): cancel it for good.
        if (auto* cancel = dlg->findChild<QPushButton*>(u"id103"_s); cancel && cancel->window() == dlg)
            QTest::mouseClick(cancel, Qt::LeftButton);
        else if (auto* cancel2 = dlg->findChild<QPushButton*>(u"id2"_s); cancel2 && cancel2->window() == dlg)
            QTest::mouseClick(cancel2, Qt::LeftButton);
        else
            dlg->reject();
    }

    QTimer timer_;
    std::vector<QPointer<QWidget>> handled_;
    bool busy_ = false;
};

class EveryCommand : public testsupport::ProgramTest {
protected:
    Watch watch;
    kit::ScriptedFileChooser files; // every file or folder dialog is cancelled
    std::vector<QUrl> opened;
    kit::UrlOpener previousOpener;
    QStringList failures;
    int pressed = 0; // side-menu items and pop-up entries pressed
    int previews = 0;
    QString cwd = QDir::currentPath();
    testsupport::TempDir workFolder;

    EveryCommand()
    {
        registerModules();
        callEntry(u"DB_SETUP"_s);
        previousOpener = kit::setUrlOpener([this](const QUrl& url) {
            opened.push_back(url);
            return true;
        });
        kit::setProgramStarter([](const QString&, const QStringList&) { return true; });
        setUndefinedEntryHandler(
            [this](const QString& name) { failures << u"called "_s + name + u", which no module defines"_s; });
        // "Truco" reads the tips of the current folder.
        QDir::setCurrent(QString::fromStdString(workFolder.str()));
        QFile::copy(QStringLiteral(KESTROVA_FIXTURES "/../../resources/tips.ini"), u"tips.ini"_s);
    }
    ~EveryCommand() override
    {
        kit::setUrlOpener(previousOpener);
        kit::setProgramStarter({});
        setUndefinedEntryHandler({});
        QDir::setCurrent(cwd);
    }

    void startProgram()
    {
        ASSERT_NO_FATAL_FAILURE(start());
        // The help pages of the sources stand in for the ones beside the program.
        app->cHelpFile = QStringLiteral(KESTROVA_FIXTURES "/../../resources/ayuda/index.html");
        watch.texts.clear();
    }

    void checkBoxes(const QString& where, int from)
    {
        for (int i = from; i < watch.texts.size(); ++i) {
            const QString& text = watch.texts[i];
            if (text.contains(u"error inesperado"_s))
                failures << where + u": "_s + text;
            else if (speaksEnglish(text))
                failures << where + u": English in a box: "_s + text;
        }
    }

    kit::TRibbonBar* ribbon() const { return app->oWndMain->findChild<kit::TRibbonBar*>(); }

    void pressButton(int tab, kit::TRibbonButton* button)
    {
        ribbon()->setSelectedTab(tab);
        QCoreApplication::processEvents();
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Presses every item of a window's menu, its pop-up entries one by one,
    // and every print kind; "Salir" last, which must close the window.
    void pressEveryItem(Driver& driver, int tab, kit::TRibbonButton* button, const QString& windowName)
    {
        catalogue::CatalogueWindow* window = catalogue::CatalogueWindow::open();
        std::vector<ui::TVMenu*> menus { window->commandMenu() };
        if (window->secondPane() && window->secondPane() != window->commandMenu())
            menus.push_back(window->secondPane());
        QStringList captions;
        for (ui::TVMenu* menu : menus)
            for (int n = 1; n <= menu->itemCount(); ++n) {
                ui::TVItem* item = menu->item(n);
                if (!item->lGroup && (item->bAction || item->oPopup) && !item->cCaption.isEmpty())
                    captions << item->cCaption;
            }
        bool hasExit = false;
        for (const QString& caption : captions) {
            if (caption == u"Salir"_s) {
                hasExit = true;
                continue;
            }
            if (caption == u"Imprimir"_s) {
                pressPrintKinds(driver, tab, button, windowName);
                continue;
            }
            for (int entry = 0;; ++entry) {
                if (!ensureWindow(driver, tab, button, windowName))
                    return;
                driver.popupEntry = entry;
                driver.popupEntries = 0;
                pressItem(driver, windowName, caption);
                if (entry + 1 >= driver.popupEntries)
                    break;
            }
        }
        if (hasExit && ensureWindow(driver, tab, button, windowName)) {
            pressItem(driver, windowName, u"Salir"_s);
            if (catalogue::CatalogueWindow::open())
                failures << windowName + u": Salir left the window open"_s;
        }
    }

    void pressPrintKinds(Driver& driver, int tab, kit::TRibbonButton* button, const QString& windowName)
    {
        int kinds = 1;
        for (int kind = 0; kind < kinds; ++kind) {
            if (!ensureWindow(driver, tab, button, windowName))
                return;
            driver.reportKind = kind;
            driver.radios = 0;
            const int boxesBefore = static_cast<int>(watch.texts.size());
            if (kind == 0 && windowName == u"Libros → Libros"_s)
                driver.screenshot = u"informe"_s;
            pressItem(driver, windowName, u"Imprimir"_s);
            kinds = std::max(driver.radios, 1);
            if (driver.radios == 0 && kind == 0) {
                if (driver.events == 0 && watch.texts.size() == boxesBefore)
                    failures << windowName + u": Imprimir opened nothing"_s;
                break;
            }
            if (!driver.previewShown && watch.texts.size() == boxesBefore)
                failures << windowName + u": print kind "_s + QString::number(kind + 1)
                        + u" showed no preview and said nothing"_s;
        }
        driver.reportKind = -1;
    }

    void pressItem(Driver& driver, const QString& windowName, const QString& caption)
    {
        catalogue::CatalogueWindow* window = catalogue::CatalogueWindow::open();
        ui::TVMenu* menu = nullptr;
        ui::TVItem* item = nullptr;
        for (ui::TVMenu* m : { window->commandMenu(), window->secondPane() })
            for (int n = 1; m && !item && n <= m->itemCount(); ++n)
                if (m->item(n)->cCaption == caption) {
                    menu = m;
                    item = m->item(n);
                }
        if (!item) {
            failures << windowName + u": no item "_s + caption;
            return;
        }
        const QString where = windowName + u" → "_s + caption;
        driver.where = where;
        ++pressed;
        const int boxesBefore = static_cast<int>(watch.texts.size());
        const std::size_t urlsBefore = opened.size();
        const std::size_t filesBefore = files.requests().size();
        driver.run([&] {
            QTest::mouseClick(menu, Qt::LeftButton, {}, QPoint(menu->width() / 2, item->nTop() + item->nHeight() / 2));
        });
        checkBoxes(where, boxesBefore);
        previews += driver.previewShown ? 1 : 0;
        const bool somethingHappened = driver.events > 0 || watch.texts.size() > boxesBefore
            || opened.size() > urlsBefore || files.requests().size() > filesBefore || caption == u"Salir"_s;
        if (!somethingHappened && !quietItems().contains(caption))
            failures << where + u": nothing opened and nothing was said"_s;
    }

    // Items whose effect is on the window itself, with nothing to open.
    static QStringList quietItems() { return { u"Ordenar"_s }; }

    // The window of that button is open (opened again when a command closed it).
    bool ensureWindow(Driver& driver, int tab, kit::TRibbonButton* button, const QString& windowName)
    {
        if (catalogue::CatalogueWindow::open())
            return true;
        driver.where = windowName;
        driver.run([&] { pressButton(tab, button); });
        if (catalogue::CatalogueWindow::open())
            return true;
        failures << windowName + u": the window did not open again"_s;
        return false;
    }

    // Every control the commands asked of a template by its id is there, of
    // the kind asked (template_lookups.h). Every template the program holds
    // opens; with `everyTemplate`, each one the commands did not open is
    // among those every_template_test.cpp opens, or only the tests use it.
    void checkTemplates(bool everyTemplate)
    {
        const QStringList opened = kit::TEST_loadedTemplates();
        const QList<kit::ControlLookup> lookups = kit::TEST_controlLookups();
        if (lookups.isEmpty())
            failures << u"the commands asked no template for a control"_s;
        failures << testsupport::lookupFailures(lookups);
        QStringList unopened;
        for (const QString& name : kit::templateNames()) {
            if (!opened.contains(name))
                unopened << name;
            // Over a sample folder every template the program uses opens,
            // here or in every_template_test.cpp.
            if (!opened.contains(name) && everyTemplate && !testsupport::templatesOpenedFromInside().contains(name)
                && !testsupport::testOnlyTemplate(name))
                failures << u"the template "_s + name + u" is opened by no test of every template"_s;
            QWidget fresh;
            if (!kit::loadTemplate(name, &fresh, kit::TDialog::programFont()))
                failures << u"the template "_s + name + u" does not open"_s;
        }
        std::cout << lookups.size() << " controls asked of " << opened.size()
                  << " templates; not opened by a command: " << unopened.join(u' ').toStdString() << "\n";
    }

    void pressEverything(bool everyTemplate)
    {
        Driver driver;
        kit::TRibbonBar* bar = ribbon();
        ASSERT_NE(bar, nullptr);
        testsupport::saveScreenshot(app->oWndMain->grab().toImage(), u"principal.png"_s);
        for (int tab = 1; tab <= bar->tabCount(); ++tab) {
            for (kit::TRibbonGroup* group : bar->groups(tab)) {
                for (kit::TRibbonButton* button : group->buttons()) {
                    const QString name = button->text();
                    const QString where = bar->tabCaption(tab) + u" → "_s + name;
                    const int boxesBefore = static_cast<int>(watch.texts.size());
                    const std::size_t urlsBefore = opened.size();
                    const std::size_t filesBefore = files.requests().size();
                    driver.where = where;
                    driver.screenshot = asciiName(name);
                    driver.run([&] { pressButton(tab, button); });
                    checkBoxes(where, boxesBefore);
                    if (catalogue::CatalogueWindow::open()) {
                        testsupport::saveScreenshot(app->oWndMain->grab().toImage(), asciiName(name) + u".png"_s);
                        driver.screenshot.clear();
                        pressEveryItem(driver, tab, button, where);
                        if (catalogue::CatalogueWindow* w = catalogue::CatalogueWindow::open())
                            w->container()->close();
                        QCoreApplication::processEvents();
                    } else if (driver.events == 0 && watch.texts.size() == boxesBefore && opened.size() == urlsBefore
                        && files.requests().size() == filesBefore) {
                        failures << where + u": nothing opened and nothing was said"_s;
                    }
                }
            }
            if (tab == bar->tabCount()) {
                bar->setSelectedTab(tab);
                QCoreApplication::processEvents();
                testsupport::saveScreenshot(app->oWndMain->grab().toImage(), u"utilidades.png"_s);
            }
        }
        checkTemplates(everyTemplate);
        const QString log = kit::errorLogFile();
        QFile f(log);
        if (f.exists() && f.size() > 0 && f.open(QIODevice::ReadOnly))
            failures << u"error.log: "_s + QString::fromUtf8(f.readAll());
        std::cout << "pressed " << pressed << " menu items and entries, " << previews << " previews shown\n";
        EXPECT_TRUE(failures.isEmpty()) << failures.join(u"\n"_s).toStdString();
    }
};

TEST_F(EveryCommand, OverASampleFolder)
{
    ASSERT_NO_FATAL_FAILURE(makeData(300));
    ASSERT_NO_FATAL_FAILURE(startProgram());
    pressEverything(true);
}

TEST_F(EveryCommand, OverAnEmptyFolder)
{
    QDir().mkpath(QString::fromStdString(data.string()));
    kit::PrivateProfile settings(ini);
    settings.write(u"Config"_s, u"Dbf"_s, QString::fromStdString(data.string()) + u'/');
    settings.write(u"Config"_s, u"Version"_s, u"7.5"_s);
    ASSERT_NO_FATAL_FAILURE(startProgram());
    pressEverything(false); // an empty folder's windows guard many commands
}

} // namespace
