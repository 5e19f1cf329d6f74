// The ribbon: every tab, group and button with what it calls, the stored
// tab, the tab stored on close, and a screenshot of the main window.
#include "platform/kit/bitmaps.h"
#include "platform/kit/ini.h"
#include "platform/kit/mainwindow.h"
#include "platform/kit/responder.h"
#include "platform/kit/ribbonbar.h"
#include "qt_support.h"
#include "shell/aget.h"
#include "shell/app.h"
#include "shell/entrypoints.h"
#include "shell/ribbon.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <set>

using namespace Qt::Literals::StringLiterals;
using testsupport::RecordedCall;

namespace {

struct ExpectedButton {
    int column;
    int width;
    QString caption;
    QString bitmap;
    QString tooltip;
    std::vector<RecordedCall> calls;
};

struct ExpectedGroup {
    int tab;
    int width;
    QString caption;
    std::vector<ExpectedButton> buttons;
};

std::vector<ExpectedGroup> contacts(int tab, const QString& loans)
{
    return { { tab, 290, {},
        {
            { 5, 80, u"Propietarios"_s, u"BB_PROPIET"_s, u"Gestión de propietarios"_s,
                { { u"AGENDA"_s, { u"P"_s } } } },
            { 85, 70, u"Contactos"_s, u"BB_AGENDA"_s, u"Gestión de contactos"_s, { { u"AGENDA"_s, { u"C"_s } } } },
            { 155, 60, u"Compras"_s, u"BB_COMPRA"_s, u"Gestión de centros de compras"_s, { { u"CCOMPRAS"_s, {} } } },
            { 215, 70, u"Préstamos"_s, u"BB_NOTAS"_s, u"Gestión de préstamos"_s, { { u"NOTAS"_s, { loans } } } },
        } } };
}

// The ribbon as the program's command map gives it, written out independently
// of the module's own table.
std::vector<ExpectedGroup> expectedRibbon(const QString& web)
{
    std::vector<ExpectedGroup> t = {
        { 1, 290, {},
            { { 5, 60, u"Libros"_s, u"BB_LIBROS"_s, u"Gestión de libros"_s, { { u"LIBROS"_s, {} } } },
                { 65, 70, u"Escritores"_s, u"BB_LAUTOR"_s, u"Gestión de escritores"_s,
                    { { u"AUTORES"_s, { u"E"_s } } } },
                { 135, 70, u"Editoriales"_s, u"BB_LEDITOR"_s, u"Gestión de editoriales"_s,
                    { { u"EDITORES"_s, { u"L"_s } } } },
                { 205, 80, u"Colecciones"_s, u"BB_LCOLECC"_s, u"Gestión de colecciones"_s,
                    { { u"COLECCIONES"_s, { u"L"_s } } } } } },
        { 1, 150, {},
            { { 5, 60, u"Materias"_s, u"BB_MATERIAS"_s, u"Gestión de materias de libros"_s,
                  { { u"MATERIAS"_s, { u"L"_s } } } },
                { 65, 80, u"Ubicaciones"_s, u"BB_UBICACIONES"_s, u"Gestión de ubicaciones de libros"_s,
                    { { u"UBICACIONES"_s, { u"L"_s } } } } } },
    };
    auto add = [&t](std::vector<ExpectedGroup> g) { t.insert(t.end(), g.begin(), g.end()); };
    add(contacts(1, u"L"_s));
    add({ { 2, 560, {},
              { { 5, 60, u"Discos"_s, u"BB_DISCOS"_s, u"Gestión de discos"_s, { { u"DISCOS"_s, {} } } },
                  { 65, 70, u"Canciones"_s, u"BB_MCANCIONES"_s, u"Gestión de canciones"_s, { { u"CANCIONES"_s, {} } } },
                  { 135, 70, u"Intérpretes"_s, u"BB_MINTERP"_s, u"Gestión de Intérpretes Musicales"_s,
                      { { u"AUTORES"_s, { u"I"_s } } } },
                  { 205, 80, u"Compositores"_s, u"BB_MCOMPOSI"_s, u"Gestión de compositores"_s,
                      { { u"AUTORES"_s, { u"C"_s } } } },
                  { 285, 70, u"Directores"_s, u"BB_MDIRECC"_s, u"Gestión de directores"_s,
                      { { u"AUTORES"_s, { u"D"_s } } } },
                  { 355, 70, u"Productoras"_s, u"BB_MEDITOR"_s, u"Gestión de productoras musicales"_s,
                      { { u"EDITORES"_s, { u"D"_s } } } },
                  { 425, 70, u"Colecciones"_s, u"BB_LCOLECC"_s, u"Gestión de colecciones de discos"_s,
                      { { u"COLECCIONES"_s, { u"D"_s } } } },
                  { 495, 60, u"Soportes"_s, u"BB_SOPORTES"_s, u"Gestión de soportes de discos"_s,
                      { { u"SOPORTES"_s, {} } } } } },
        { 2, 150, {},
            { { 5, 60, u"Géneros"_s, u"BB_MATERIAS"_s, u"Gestión de generos musicales"_s,
                  { { u"MATERIAS"_s, { u"M"_s } } } },
                { 65, 80, u"Ubicaciones"_s, u"BB_UBICACIONES"_s, u"Gestión de ubicaciones de discos"_s,
                    { { u"UBICACIONES"_s, { u"M"_s } } } } } } });
    add(contacts(2, u"D"_s));
    add({ { 3, 430, {},
              { { 5, 60, u"Videos"_s, u"BB_VIDEOS"_s, u"Gestión de videos"_s, { { u"VIDEOS"_s, {} } } },
                  { 65, 60, u"Actores"_s, u"BB_VACTOR"_s, u"Gestión de actores y actrices"_s,
                      { { u"AUTORES"_s, { u"R"_s } } } },
                  { 125, 70, u"Directores"_s, u"BB_VDIRECC"_s, u"Gestión de directores de cine"_s,
                      { { u"AUTORES"_s, { u"T"_s } } } },
                  { 195, 70, u"Fotografía"_s, u"BB_VFOTO"_s, u"Gestión de directores de fotografía"_s,
                      { { u"AUTORES"_s, { u"F"_s } } } },
                  { 265, 80, u"Productoras"_s, u"BB_VEDITOR"_s, u"Gestión de productoras cinematográficas"_s,
                      { { u"EDITORES"_s, { u"V"_s } } } },
                  { 345, 80, u"Colecciones"_s, u"BB_LCOLECC"_s, u"Gestión de colecciones de videos"_s,
                      { { u"COLECCIONES"_s, { u"V"_s } } } } } },
        { 3, 150, {},
            { { 5, 60, u"Géneros"_s, u"BB_MATERIAS"_s, u"Gestión de generos cinematográficos"_s,
                  { { u"MATERIAS"_s, { u"V"_s } } } },
                { 65, 80, u"Ubicaciones"_s, u"BB_UBICACIONES"_s, u"Gestión de ubicaciones de videos"_s,
                    { { u"UBICACIONES"_s, { u"V"_s } } } } } } });
    add(contacts(3, u"V"_s));
    add({ { 4, 280, u"Software"_s,
              { { 5, 60, u"Software"_s, u"BB_SOFTWARE"_s, u"Gestión de software"_s, { { u"SOFTWARE"_s, {} } } },
                  { 65, 70, u"Compañias"_s, u"BB_SEDITOR"_s, u"Gestión de compañías de software"_s,
                      { { u"EDITORES"_s, { u"S"_s } } } },
                  { 135, 60, u"Materias"_s, u"BB_MATERIAS"_s, u"Gestión de materias de software"_s,
                      { { u"MATERIAS"_s, { u"S"_s } } } },
                  { 195, 80, u"Ubicaciones"_s, u"BB_UBICACIONES"_s, u"Gestión de ubicaciones de software"_s,
                      { { u"UBICACIONES"_s, { u"S"_s } } } } } },
        { 4, 130, u"Internet"_s,
            { { 5, 60, u"Internet"_s, u"BB_INTERNET"_s, u"Gestión de direcciones de internet"_s,
                  { { u"INTERNET"_s, {} } } },
                { 65, 60, u"Materias"_s, u"BB_MATERIAS"_s, u"Gestión de materias de internet"_s,
                    { { u"MATERIAS"_s, { u"I"_s } } } } } } });
    add(contacts(4, u"S"_s));
    add({ { 5, 220, {},
              { { 5, 80, u"Configuración"_s, u"BB_U_CONFIG"_s, u"Configuración del programa"_s,
                    { { u"UTCONFIGAPP"_s, { false } } } },
                  { 85, 60, u"Importar"_s, u"BB_U_IMPORT"_s, u"Importar datos desde una versión anterior a la 6.0"_s,
                      { { u"UTIMPORTARVERSION"_s, {} } } },
                  { 145, 70, u"Reordenar"_s, u"BB_U_REORDER"_s, u"Reordenar códigos de ejemplares"_s,
                      { { u"UTREORDENARCODIGOS"_s, {} } } } } },
        { 5, 210, {},
            { { 5, 70, u"Reindexar"_s, u"BB_INDEX"_s, u"Regenerar índices de los ficheros de datos"_s,
                  { { u"UT_ACTUALIZAR"_s, {} }, { u"UT_INDEXAR"_s, { true } } } },
                { 75, 60, u"Copiar"_s, u"BB_U_BACKUP"_s, u"Haced copia de seguridad de los ficheros de datos"_s,
                    { { u"ZIPBACKUP"_s, {} } } },
                { 135, 70, u"Restaurar"_s, u"BB_U_RESTORE"_s, u"Restaurar copia de los ficheros de datos"_s,
                    { { u"ZIPRESTORE"_s, {} } } } } },
        { 5, 260, {},
            { { 5, 60, u"Ayuda"_s, u"BB_AYUDA"_s, u"Ayuda del programa"_s,
                  { { u"HELPINDEX"_s, {} }, { u"HELPTOPIC"_s, { u"Introducción"_s } } } },
                { 65, 60, u"Truco"_s, u"BB_TIP"_s, u"Truco del día"_s,
                    { { u"TIPOFDAY"_s, { u"./tips.ini"_s, false } } } },
                { 125, 60, u"Web"_s, u"BB_TARNEL"_s, u"Visite la web de Kestrova"_s,
                    { { u"GOWEB"_s, { web } } } } } } });
    return t;
}

class RibbonTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    QString folder = QString::fromStdString(dir.str()) + u'/';
    QString ini = folder + u"kestrova.ini"_s;
    kit::ScriptedResponder responder;
    TAGet cache;
    std::unique_ptr<TApplication> app;
    std::vector<RecordedCall> calls;
    std::set<QString> recorded;

    RibbonTest() { setOAGet(&cache); }

    ~RibbonTest() override
    {
        for (const QString& name : recorded)
            undefineEntry(name);
        if (app && app->oWndMain)
            app->oWndMain->setCloseCheck({});
        setOApp(nullptr);
        app.reset();
        setOAGet(nullptr);
    }

    void writeIni(const QByteArray& text)
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    kit::TRibbonBar* start()
    {
        app = std::make_unique<TApplication>(folder);
        setOApp(app.get());
        return BuildRibbon(*app);
    }

    void record(const QString& name)
    {
        if (!recorded.insert(name).second)
            return;
        defineEntry(name, [this, name](const QVariantList& args) {
            calls.push_back({ name, args });
            return QVariant();
        });
    }
};

} // namespace

TEST_F(RibbonTest, EveryTabGroupAndButtonCallsItsCommand)
{
    kit::TRibbonBar* ribbon = start();
    ASSERT_NE(ribbon, nullptr);
    app->oWndMain->resize(1024, 768);
    app->oWndMain->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app->oWndMain));

    EXPECT_EQ(app->oRebar.data(), ribbon);
    EXPECT_EQ(app->nBarHeight, 120);
    EXPECT_EQ(ribbon->height(), 120);
    EXPECT_EQ(ribbon->topMargin(), 25);
    EXPECT_EQ(app->oWndMain->topBar(), ribbon);
    ASSERT_EQ(ribbon->tabCount(), 5);
    const QStringList tabs = { u"Libros"_s, u"Discos"_s, u"Videos"_s, u"Software - Internet"_s, u"Utilidades"_s };
    for (int t = 1; t <= 5; ++t)
        EXPECT_EQ(ribbon->tabCaption(t), tabs[t - 1]);

    const auto expected = expectedRibbon(app->webAddress());
    for (const auto& g : expected)
        for (const auto& b : g.buttons)
            for (const auto& c : b.calls)
                record(c.name);

    size_t next = 0;
    for (int t = 1; t <= 5; ++t) {
        QTest::mouseClick(ribbon, Qt::LeftButton, {}, ribbon->tabRect(t).center());
        ASSERT_EQ(ribbon->selectedTab(), t);
        const QList<kit::TRibbonGroup*> groups = ribbon->groups(t);
        for (kit::TRibbonGroup* group : groups) {
            ASSERT_LT(next, expected.size()) << "extra group on tab " << t;
            const ExpectedGroup& eg = expected[next++];
            ASSERT_EQ(eg.tab, t) << "group " << next;
            EXPECT_EQ(group->groupWidth(), eg.width) << "group " << next;
            EXPECT_EQ(group->caption(), eg.caption) << "group " << next;
            ASSERT_EQ(group->buttons().size(), static_cast<qsizetype>(eg.buttons.size())) << "group " << next;
            for (size_t i = 0; i < eg.buttons.size(); ++i) {
                kit::TRibbonButton* b = group->buttons()[static_cast<qsizetype>(i)];
                const ExpectedButton& eb = eg.buttons[i];
                const QString where = eb.caption + u" on tab "_s + QString::number(t);
                EXPECT_EQ(b->text(), eb.caption);
                EXPECT_EQ(b->geometry(), QRect(eb.column, 4, eb.width, 65)) << where.toStdString();
                EXPECT_EQ(b->bitmapName(), eb.bitmap) << where.toStdString();
                EXPECT_TRUE(kit::hasBitmap(eb.bitmap)) << eb.bitmap.toStdString();
                EXPECT_EQ(b->toolTip(), eb.tooltip) << where.toStdString();
                EXPECT_TRUE(b->isVisible()) << where.toStdString();
                calls.clear();
                QTest::mouseClick(b, Qt::LeftButton);
                ASSERT_EQ(calls.size(), eb.calls.size()) << where.toStdString();
                for (size_t k = 0; k < calls.size(); ++k) {
                    EXPECT_EQ(calls[k].name, eb.calls[k].name) << where.toStdString();
                    EXPECT_EQ(calls[k].args, eb.calls[k].args) << where.toStdString();
                }
            }
        }
    }
    EXPECT_EQ(next, expected.size()) << "groups missing";
}

TEST_F(RibbonTest, StoredTabIsSelectedAgainAndNothingIsWrittenBack)
{
    struct Case {
        const char* ini; // the Config section's Ribbon line, or nothing
        int tab;
    };
    const Case cases[] = {
        { "Ribbon=5", 5 },
        { "Ribbon=2", 2 },
        { nullptr, 1 },
        { "Ribbon=0", 1 },
        { "Ribbon=6", 1 },
        { "Ribbon=-3", 1 },
        { "Ribbon=tres", 1 },
        { "Ribbon=", 1 },
    };
    for (const Case& c : cases) {
        writeIni(c.ini ? QByteArray("[Config]\r\n") + c.ini + "\r\n" : QByteArray("[Config]\r\n"));
        kit::TRibbonBar* ribbon = start();
        EXPECT_EQ(ribbon->selectedTab(), c.tab) << (c.ini ? c.ini : "no key");
        EXPECT_EQ(ribbon->property("selectedTab").toInt(), c.tab);
        if (!c.ini) {
            EXPECT_FALSE(kit::PrivateProfile(ini).read(u"Config"_s, u"Ribbon"_s).has_value());
        }
        setOApp(nullptr);
        app.reset();
    }
}

TEST_F(RibbonTest, TheTabSelectedWhenTheWindowClosesIsStored)
{
    kit::TRibbonBar* ribbon = start();
    app->oWndMain->show();
    QTest::mouseClick(ribbon, Qt::LeftButton, {}, ribbon->tabRect(2).center());
    ASSERT_TRUE(SETWINCOORS(app->oWndMain, ini));
    EXPECT_EQ(kit::PrivateProfile(ini).read(u"Config"_s, u"Ribbon"_s).value_or(QString()), u"2"_s);
    // Out of range asks change nothing.
    EXPECT_FALSE(ribbon->setSelectedTab(0));
    EXPECT_FALSE(ribbon->setSelectedTab(6));
    EXPECT_EQ(ribbon->selectedTab(), 2);
}

TEST_F(RibbonTest, HoverLookAndScreenshotOfTheMainWindow)
{
    writeIni("[Config]\r\nRibbon=1\r\n");
    kit::TRibbonBar* ribbon = start();
    app->oWndMain->resize(1024, 640);
    app->oWndMain->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app->oWndMain));
    kit::TRibbonButton* books = ribbon->groups(1).value(0)->buttons().value(0);
    ASSERT_NE(books, nullptr);

    const QImage plain = books->grab().toImage();
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), books->mapToGlobal(QPointF(10, 10)));
    QApplication::sendEvent(books, &enter);
    EXPECT_TRUE(books->isHovered());
    const QImage hovered = books->grab().toImage();
    EXPECT_NE(plain, hovered);
    // The hover look is warm: the button's corner turns amber.
    const QColor corner = hovered.pixelColor(hovered.width() / 2, hovered.height() - 4);
    EXPECT_GT(corner.red(), corner.blue() + 40);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(books, &leave);
    EXPECT_FALSE(books->isHovered());

    // The bitmap sits above the caption: the top half of the button is not blank.
    const QImage img = books->grab().toImage();
    const QColor background = img.pixelColor(1, 1);
    int inked = 0;
    for (int y = 5; y < 37; ++y)
        for (int x = 0; x < img.width(); ++x)
            inked += img.pixelColor(x, y) != background;
    EXPECT_GT(inked, 200);

    const QImage window = app->oWndMain->grab().toImage();
    testsupport::saveScreenshot(window, u"main_window_ribbon.png"_s);
    EXPECT_EQ(window.width(), 1024);
}

TEST_F(RibbonTest, EveryTabShowsWholeInA1024WindowWithItsCaptionsInOneFont)
{
    kit::TRibbonBar* ribbon = start();
    app->oWndMain->resize(1024, 768);
    app->oWndMain->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app->oWndMain));
    ASSERT_EQ(ribbon->width(), 1024);
    // A maximised window loses a few pixels to its frame: every tab keeps
    // clear of the last ten.
    constexpr int kFrame = 10;
    const QFontMetrics captions(ribbon->captionFont());
    EXPECT_GE(ribbon->captionFont().pointSizeF(), ribbon->font().pointSizeF() - 2);
    for (int t = 1; t <= ribbon->tabCount(); ++t) {
        const QList<kit::TRibbonGroup*> groups = ribbon->groups(t);
        ASSERT_FALSE(groups.isEmpty());
        const QWidget* last = groups.back();
        EXPECT_LE(last->mapTo(ribbon, QPoint(last->width(), 0)).x(), ribbon->width() - kFrame) << "tab " << t;
        for (const kit::TRibbonGroup* g : groups)
            for (const kit::TRibbonButton* b : g->buttons())
                EXPECT_LE(captions.horizontalAdvance(b->text()), b->width() - 4) << b->text().toStdString();
    }
}

TEST_F(RibbonTest, BuildingAgainReplacesTheRibbon)
{
    kit::TRibbonBar* first = start();
    QPointer<kit::TRibbonBar> watch(first);
    kit::TRibbonBar* second = BuildRibbon(*app);
    EXPECT_TRUE(watch.isNull());
    EXPECT_EQ(app->oRebar.data(), second);
    EXPECT_EQ(app->oWndMain->topBar(), second);
    EXPECT_EQ(app->oWndMain->findChildren<kit::TRibbonBar*>().size(), 1);
}
