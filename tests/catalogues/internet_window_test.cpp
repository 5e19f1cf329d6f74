// The internet-addresses window inside the running program: its columns,
// tabs and two menus, the rating orders, copying, visiting and mailing
// through a recorder of the desktop's handler, the calls of the exchange
// menu, the keys, the delete and the search.
#include "internet_support.h"
#include "ui/tvitem.h"
#include "ui/tvmenu.h"

#include "catalogues/internet_search.h"
#include "shell/entrypoints.h"
#include "ui/ttabs.h"

#include <QClipboard>
#include <QDir>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QTableView>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using testsupport::RecordedCall;

namespace {

const QString kEmpty = u"No hay ninguna dirección registrada."_s;
const QString kSubject = u"Zeta Red"_s;

class InternetWindow : public internettest::InternetTest {
protected:
    std::vector<RecordedCall> calls;

    ~InternetWindow() override
    {
        closeApp();
        for (const QString& name : recorded_)
            undefineEntry(name);
        registerInternetEntries();
    }

    // Replaces the entries `names` with recorders of their calls.
    void record(const QStringList& names)
    {
        for (const QString& name : names) {
            recorded_ << name;
            defineEntry(name, [this, name](const QVariantList& args) {
                calls.push_back({ name, args });
                return QVariant();
            });
        }
    }

    void key(Qt::Key k, Qt::KeyboardModifiers mods = {})
    {
        QTest::keyClick(inWindow()->grid()->view(), k, mods);
        QCoreApplication::processEvents();
    }

    void clickTab(int tab)
    {
        ui::TTabs* tabs = inWindow()->tabs();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, QPoint(tabs->tabX(tab) + 10, 8));
        QCoreApplication::processEvents();
    }

    // Gives the first `n` addresses of the title order the fields `change` sets.
    void setFirst(int n, const std::function<void(dbf::Table&, int)>& change)
    {
        dbf::Table& t = addresses();
        std::vector<std::uint32_t> recnos;
        (void)t.goTop();
        for (int i = 0; i < n && !t.eof(); ++i, (void)t.skip(1))
            recnos.push_back(t.recno());
        for (size_t i = 0; i < recnos.size(); ++i) {
            ASSERT_TRUE(t.goTo(recnos[i]).ok());
            change(t, static_cast<int>(i));
            ASSERT_TRUE(t.commit().ok());
        }
        ASSERT_TRUE(t.goTo(recnos.front()).ok());
        inWindow()->grid()->refresh();
    }

    // Runs the search of the selected tab from the menu with `value` typed;
    // the number of rows of the results list (-1 when none opened).
    int search(const QString& value)
    {
        int rows = -1;
        std::unique_ptr<internettest::DialogWatch> watch;
        testsupport::driveModal([&] { clickIn(u"Buscar"_s); },
            [&](QDialog* dlg) {
                activate(dlg);
                EXPECT_EQ(dlg->windowTitle(), u"Búsqueda de Direcciones"_s);
                typeInto(dlg->findChild<QLineEdit*>(u"id101"_s), value, false);
                watch = std::make_unique<internettest::DialogWatch>(u"MA_ENCONTRADOS"_s, [&](QDialog* list) {
                    activate(list);
                    rows = static_cast<int>(list->findChild<kit::TXBrowse*>(u"id100"_s)->keyCount());
                    testsupport::pressButton(list, 1);
                });
                testsupport::pressButton(dlg, 1);
            });
        QCoreApplication::processEvents();
        return rows;
    }

private:
    QStringList recorded_;
};

TEST_F(InternetWindow, OpensFromTheRibbonWithItsColumnsTabsAndBothMenus)
{
    ASSERT_NO_FATAL_FAILURE(startOnInternet(30));
    catalogue::CatalogueWindow* w = inWindow();
    EXPECT_EQ(w->container()->windowTitle(), u"Gestión de Direcciones de Internet"_s);
    const QStringList headers = { u"Código"_s, u"Título"_s, u"Materia"_s, u"Dirección web"_s, u"V.Diseño"_s,
        u"V.Contenido"_s, u"V.Global"_s, u"Idioma"_s, u"Fch.Visita"_s, u"E-mail"_s, u"Servicio"_s };
    ASSERT_EQ(w->grid()->columnCount(), headers.size());
    for (int i = 0; i < headers.size(); ++i)
        EXPECT_EQ(w->grid()->column(i + 1).header, headers[i]);
    EXPECT_EQ(w->tabs()->aPrompts,
        (QStringList { u" Título "_s, u" Código "_s, u" Materia "_s, u" Dirección "_s, u" V.Diseño "_s,
            u" V.Contenido "_s, u" V.Global "_s, u" Fch.Visita "_s, u" Servicio "_s }));
    EXPECT_EQ(addresses().orderName(), "TITULO");
    EXPECT_TRUE(w->menu()->cTitle.startsWith(u"Internet: "_s)) << w->menu()->cTitle.toStdString();
    EXPECT_TRUE(w->menu()->cTitle.endsWith(u"/      30"_s)) << w->menu()->cTitle.toStdString();

    QStringList commands;
    for (int n = 1; n <= w->menu()->itemCount(); ++n)
        if (!w->menu()->item(n)->cCaption.isEmpty())
            commands << w->menu()->item(n)->cCaption;
    EXPECT_EQ(commands,
        (QStringList { u"Nueva"_s, u"Modificar"_s, u"Duplicar"_s, u"Borrar"_s, u"Buscar"_s, u"Imprimir"_s,
            u"Copiar dirección"_s, u"Visitar sitio web"_s, u"Enviar e-mail"_s, u"Enviar a Excel"_s,
            u"Configurar rejilla"_s, u"Salir"_s }));
    ASSERT_NE(w->secondPane(), nullptr);
    EXPECT_EQ(w->secondPane()->cTitle, u"Importar y Exportar"_s);
    QStringList exchange;
    for (int n = 1; n <= w->secondPane()->itemCount(); ++n)
        if (!w->secondPane()->item(n)->cCaption.isEmpty())
            exchange << w->secondPane()->item(n)->cCaption;
    EXPECT_EQ(exchange, (QStringList { u"Exportar a archivo .KVR"_s, u"Importar desde archivo .KVR"_s }));
}

TEST_F(InternetWindow, EveryMenuCaptionShowsWhole)
{
    ASSERT_NO_FATAL_FAILURE(startOnInternet(5));
    catalogue::CatalogueWindow* w = inWindow();
    ASSERT_NE(w->secondPane(), nullptr);
    for (ui::TVMenu* menu : { w->menu(), w->secondPane() }) {
        for (int n = 1; n <= menu->itemCount(); ++n) {
            ui::TVItem* item = menu->item(n);
            if (item->cCaption.isEmpty())
                continue;
            const int text = QFontMetrics(menu->itemFont()).horizontalAdvance(item->cCaption);
            EXPECT_GT(item->nNeededWidth(), text) << item->cCaption.toStdString();
            EXPECT_LE(item->nNeededWidth(), menu->width()) << item->cCaption.toStdString();
        }
    }
    // The grid moved right by as much as the menus grew, and still fills the window.
    EXPECT_GT(w->grid()->x(), w->menu()->geometry().right());
    EXPECT_GT(w->grid()->width(), 100);
}

TEST_F(InternetWindow, TheRatingOrdersPutTheBestFirst)
{
    ASSERT_NO_FATAL_FAILURE(startOnInternet(20));
    ASSERT_NO_FATAL_FAILURE(setFirst(20, [](dbf::Table& t, int i) {
        ASSERT_TRUE(t.putNumber("INVALORAC", i == 7 ? 5 : 1 + i % 4).ok());
        ASSERT_TRUE(t.putNumber("INDISENO", i == 3 ? 5 : 1 + i % 4).ok());
    }));
    for (const auto& [tab, field] : { std::pair { 7, "INVALORAC" }, std::pair { 5, "INDISENO" } }) {
        clickTab(tab);
        ASSERT_TRUE(addresses().goTop().ok());
        EXPECT_EQ(inNumber(field), 5) << field;
        int last = 5;
        for (auto s = addresses().goTop(); s.ok() && !addresses().eof(); s = addresses().skip(1)) {
            EXPECT_LE(inNumber(field), last) << field;
            last = inNumber(field);
        }
    }
}

TEST_F(InternetWindow, CopyPutsTheTrimmedAddressOnTheClipboard)
{
    ASSERT_NO_FATAL_FAILURE(startOnInternet(5));
    QGuiApplication::clipboard()->setText(u"antes"_s);
    ASSERT_NO_FATAL_FAILURE(
        setAddress([](dbf::Table& t) { ASSERT_TRUE(t.putText("INDIRECC", "https://www.zeta.es/ruta").ok()); }));
    clickIn(u"Copiar dirección"_s);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"https://www.zeta.es/ruta"_s);
    EXPECT_EQ(boxes.texts(), QStringList { u"Dirección copiada al portapapeles."_s });
    EXPECT_TRUE(opener.opened.empty());
}

TEST_F(InternetWindow, VisitAndMailOpenOnlyWhatTheAddressRuleAccepts)
{
    ASSERT_NO_FATAL_FAILURE(startOnInternet(5));
    struct Case {
        const char* address;
        const char* mail;
        const char* web; // the link opened; empty: refused
        const char* mailto;
    };
    const Case cases[] = {
        { "www.zeta.es", "ana@zeta.es", "http://www.zeta.es", "mailto:ana@zeta.es" },
        { "ftp://ftp.zeta.es/pub", "  luis.p@zeta.es", "ftp://ftp.zeta.es/pub", "mailto:luis.p@zeta.es" },
        // A host named without its scheme opens as the web page it is,
        // as everywhere else an address is opened.
        { "zeta.es", "ana@zeta.es", "http://zeta.es", "mailto:ana@zeta.es" },
        { "localhost:8080", "", "http://localhost:8080", "" },
        { "192.168.1.1/admin", "", "http://192.168.1.1/admin", "" },
        { "file:///etc/passwd", "ana@zeta.es?attach=/etc/passwd", "", "" },
        { "/usr/bin/xterm", "ana@zeta.es,otro@zeta.es", "", "" },
        { "javascript:alert(1)", "ana@zeta.es&bcc=x@y.es", "", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        ASSERT_NO_FATAL_FAILURE(setAddress([&](dbf::Table& t) {
            ASSERT_TRUE(t.putText("INDIRECC", c.address).ok());
            ASSERT_TRUE(t.putText("INEMAIL", c.mail).ok());
        }));
        opener.opened.clear();
        boxes.clear();
        clickIn(u"Visitar sitio web"_s);
        clickIn(u"Enviar e-mail"_s);
        QStringList opened;
        for (const QUrl& url : opener.opened)
            opened << QString::fromLatin1(url.toEncoded());
        QStringList expected;
        if (*c.web)
            expected << QString::fromLatin1(c.web);
        if (*c.mailto)
            expected << QString::fromLatin1(c.mailto);
        EXPECT_EQ(opened, expected);
        // Each refusal is said in an alert.
        EXPECT_EQ(boxes.requests().size(), static_cast<size_t>(2 - expected.size()));
        for (const kit::MessageRequest& r : boxes.requests())
            EXPECT_EQ(r.kind, kit::MessageKind::Alert);
    }

    // A desktop that does not take the link is reported, not taken for success.
    ASSERT_NO_FATAL_FAILURE(setAddress([](dbf::Table& t) { ASSERT_TRUE(t.putText("INDIRECC", "www.zeta.es").ok()); }));
    opener.accept = false;
    boxes.clear();
    clickIn(u"Visitar sitio web"_s);
    EXPECT_EQ(boxes.texts(), QStringList { u"No se ha podido abrir la dirección en el navegador."_s });
}

TEST_F(InternetWindow, AnEmptyTableGuardsEveryCommandThatNeedsAnAddress)
{
    ASSERT_NO_FATAL_FAILURE(startOnInternet(0));
    record({ u"INEXPORT"_s, u"INIMPORT"_s });
    QGuiApplication::clipboard()->setText(u"antes"_s);
    for (const QString& item : { u"Modificar"_s, u"Duplicar"_s, u"Borrar"_s, u"Buscar"_s, u"Copiar dirección"_s,
             u"Visitar sitio web"_s, u"Enviar e-mail"_s }) {
        boxes.clear();
        clickIn(item);
        EXPECT_EQ(boxes.texts(), QStringList { kEmpty }) << item.toStdString();
    }
    EXPECT_TRUE(opener.opened.empty());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"antes"_s);
    EXPECT_TRUE(calls.empty());
}

TEST_F(InternetWindow, TheExchangeMenuCallsExportAndImportByName)
{
    ASSERT_NO_FATAL_FAILURE(startOnInternet(5));
    record({ u"INEXPORT"_s, u"INIMPORT"_s });
    clickIn(u"Exportar a archivo .KVR"_s, inWindow()->secondPane());
    clickIn(u"Importar desde archivo .KVR"_s, inWindow()->secondPane());
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].name, u"INEXPORT"_s);
    EXPECT_TRUE(calls[0].args.isEmpty());
    EXPECT_EQ(calls[1].name, u"INIMPORT"_s);
    ASSERT_EQ(calls[1].args.size(), 2);
    EXPECT_EQ(calls[1].args[0].value<QObject*>(), inWindow()->container());
    EXPECT_EQ(calls[1].args[1].value<QObject*>(), inWindow()->grid());
    EXPECT_TRUE(boxes.texts().isEmpty());
}

TEST_F(InternetWindow, LettersOpenTheSearchPreTypedAndTheOtherKeysTheirCommands)
{
    ASSERT_NO_FATAL_FAILURE(startOnInternet(10));
    record({ u"INFORM"_s, u"INBORRAR"_s, u"INBUSCAR"_s });
    clickTab(4);
    key(Qt::Key_K);
    key(Qt::Key_7, Qt::KeypadModifier);
    key(Qt::Key_7);
    key(Qt::Key_F5);
    key(Qt::Key_Insert);
    key(Qt::Key_Return);
    key(Qt::Key_Delete);
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].name, u"INBUSCAR"_s);
    ASSERT_EQ(calls[0].args.size(), 5);
    EXPECT_EQ(calls[0].args[2].toInt(), 4);
    EXPECT_EQ(calls[0].args[3], QVariant(u"K"_s));
    EXPECT_EQ(calls[0].args[4], QVariant(u"Internet: "_s));
    EXPECT_EQ(calls[1].name, u"INFORM"_s);
    ASSERT_EQ(calls[1].args.size(), 4);
    EXPECT_EQ(calls[1].args[1], QVariant(u"add"_s));
    EXPECT_EQ(calls[1].args[2].value<QObject*>(), inWindow()->menu());
    EXPECT_EQ(calls[1].args[3], QVariant(u"Internet: "_s));
    EXPECT_EQ(calls[2].args[1], QVariant(u"edt"_s));
    EXPECT_EQ(calls[3].name, u"INBORRAR"_s);
    EXPECT_EQ(calls[3].args.size(), 3);
}

TEST_F(InternetWindow, DeleteAsksThenLowersOnlyTheInternetSubject)
{
    ASSERT_NO_FATAL_FAILURE(startOnInternet(10));
    ASSERT_NO_FATAL_FAILURE(addEntry("MA", "MATIPO", "I", "MAMATERIA", kSubject, "MANUMLIBR", 4));
    ASSERT_NO_FATAL_FAILURE(addEntry("MA", "MATIPO", "L", "MAMATERIA", kSubject, "MANUMLIBR", 6));
    ASSERT_NO_FATAL_FAILURE(setAddress([](dbf::Table& t) {
        ASSERT_TRUE(t.putText("INNOMBRE", "Zeta Borrable").ok());
        ASSERT_TRUE(t.putText("INMATERIA", kit::toAnsi(kSubject)).ok());
    }));
    ASSERT_NO_FATAL_FAILURE(goToAddress(u"Zeta Borrable"_s));
    const int before = addressCount();

    boxes.pushAnswer(false);
    clickIn(u"Borrar"_s);
    EXPECT_EQ(boxes.texts(), QStringList { u"¿Está seguro de querer borrar esta dirección?\n\nZeta Borrable"_s });
    EXPECT_EQ(addressCount(), before);
    EXPECT_EQ(subjectCount(kSubject), 4);

    boxes.clear();
    boxes.pushAnswer(true);
    clickIn(u"Borrar"_s);
    EXPECT_EQ(addressCount(), before - 1);
    EXPECT_EQ(subjectCount(kSubject), 3);
    EXPECT_EQ(subjectCount(kSubject, "L"), 6);
    EXPECT_NE(inText("INNOMBRE"), u"Zeta Borrable"_s);
    EXPECT_TRUE(inWindow()->menu()->cTitle.endsWith(u"/       9"_s)) << inWindow()->menu()->cTitle.toStdString();
}

TEST_F(InternetWindow, SearchFindsByRatingDateAndTextAndSaysWhenNothingIsFound)
{
    ASSERT_NO_FATAL_FAILURE(startOnInternet(12));
    ASSERT_NO_FATAL_FAILURE(setFirst(12, [](dbf::Table& t, int i) {
        ASSERT_TRUE(t.putNumber("INDISENO", i < 3 ? 3 : 1).ok());
        ASSERT_TRUE(t.putDate("INFCHVIS", i == 5 ? dbf::makeDate(2019, 4, 2) : dbf::makeDate(2021, 1, 1)).ok());
        ASSERT_TRUE(t.putText("INNOMBRE", i == 8 ? "Zeta Buscada" : "Otra").ok());
    }));
    // The design rating's digit.
    clickTab(5);
    EXPECT_EQ(search(u"3"_s), 3);
    // The visit date.
    clickTab(8);
    EXPECT_EQ(search(u"02-04-2019"_s), 1);
    // Part of the title, in any case.
    clickTab(1);
    EXPECT_EQ(search(u"buscada"_s), 1);
    EXPECT_EQ(inText("INNOMBRE"), u"Zeta Buscada"_s);

    boxes.clear();
    const std::uint32_t before = addresses().recno();
    EXPECT_EQ(search(u"no existe tal cosa"_s), -1);
    EXPECT_EQ(boxes.texts(), QStringList { u"No se ha encontrado ninguna dirección de internet."_s });
    EXPECT_EQ(addresses().recno(), before);
}

TEST_F(InternetWindow, SearchScanMatchesEachTabsField)
{
    ASSERT_NO_FATAL_FAILURE(startOnInternet(6));
    ASSERT_NO_FATAL_FAILURE(setFirst(1, [](dbf::Table& t, int) {
        ASSERT_TRUE(t.putText("INCODIGO", "QX-77").ok());
        ASSERT_TRUE(t.putText("INDIRECC", "http://qxq.zeta.es").ok());
        ASSERT_TRUE(t.putText("INSERVIC", "gopher").ok());
        ASSERT_TRUE(t.putNumber("INCONTENI", 5).ok());
        ASSERT_TRUE(t.putNumber("INVALORAC", 5).ok());
    }));
    const QString title = inText("INNOMBRE");
    for (const auto& [tab, text] : { std::pair { 2, "QX-7" }, std::pair { 4, "QXQ.ZETA" }, std::pair { 9, "GOPH" } }) {
        const std::vector<itemsearch::Row> rows = INWILDSEEK(tab, QString::fromLatin1(text));
        ASSERT_EQ(rows.size(), 1u) << tab;
        EXPECT_EQ(rows[0].first, title);
        EXPECT_EQ(rows[0].third, u"http://qxq.zeta.es"_s);
    }
    EXPECT_TRUE(INWILDSEEK(1, QString()).empty());
    EXPECT_TRUE(INWILDSEEK(10, u"A"_s).empty());
    EXPECT_GE(INWILDSEEK(6, u"5"_s).size(), 1u);
}

// A picture of the window as a user sees it over a sample folder. With
// KESTROVA_SCREENSHOTS naming a folder it is saved there as
// internet-window.png; without it it is only made and checked.
TEST_F(InternetWindow, PictureOfTheWindowOverASampleFolder)
{
    ASSERT_NO_FATAL_FAILURE(startOnInternet(40));
    clickTab(7);
    inWindow()->grid()->setFocus();
    QCoreApplication::processEvents();
    const QImage picture = app->oWndMain->grab().toImage();
    ASSERT_EQ(picture.size(), QSize(1024, 768));
    // The second menu stands under the command menu, inside the window.
    const QRect pane = inWindow()->secondPane()->geometry();
    EXPECT_GT(pane.top(), inWindow()->menu()->geometry().bottom() - 1);
    EXPECT_GT(pane.height(), 40);
    const QByteArray folder = qgetenv("KESTROVA_SCREENSHOTS");
    if (!folder.isEmpty()) {
        QDir().mkpath(QString::fromLocal8Bit(folder));
        EXPECT_TRUE(picture.save(QString::fromLocal8Bit(folder) + u"/internet-window.png"_s));
    }
}

} // namespace
