// The shared small routines: the required-field check, list moves and counts,
// the counter's number format, the next item code's arithmetic and warnings,
// web and mail addresses (through a recording opener, so nothing is started),
// the font list, the folder picker, pop-up placement, and the window guard's
// refusals.
#include "platform/kit/desktop.h"
#include "platform/kit/dialog.h"
#include "platform/kit/folder.h"
#include "platform/kit/get.h"
#include "platform/kit/responder.h"
#include "qt_support.h"
#include "shell/app.h"
#include "shell/common.h"
#include "shell/guard.h"
#include "shell/paths.h"
#include "test_support.h"

#include <QDate>
#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// Records every link handed to the desktop instead of opening it.
class RecordingOpener {
public:
    RecordingOpener()
    {
        previous_ = kit::setUrlOpener([this](const QUrl& url) {
            opened.push_back(url);
            return accept;
        });
    }
    ~RecordingOpener() { kit::setUrlOpener(previous_); }
    std::vector<QUrl> opened;
    bool accept = true;

private:
    kit::UrlOpener previous_;
};

const QString kRequired = u"Es obligatorio rellenar este campo."_s;

} // namespace

TEST(Common, ValEmptyRefusesEveryKindOfEmptyValue)
{
    struct Row {
        const char* name;
        QVariant value;
        bool filled;
    };
    const Row rows[] = {
        { "blank text", QVariant(u"          "_s), false },
        { "empty text", QVariant(QString()), false },
        { "text", QVariant(u"  x  "_s), true },
        { "zero", QVariant(0), false },
        { "number", QVariant(42), true },
        { "zero with decimals", QVariant(0.0), false },
        { "decimals", QVariant(0.5), true },
        { "empty date", QVariant(QDate()), false },
        { "date", QVariant(QDate(2024, 2, 29)), true },
        { "false", QVariant(false), false },
        { "true", QVariant(true), true },
        { "nothing", QVariant(), false },
    };
    QWidget window;
    auto* other = new QLineEdit(&window);
    auto* field = new QLineEdit(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(other);
    layout->addWidget(field);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        kit::ScriptedResponder responder;
        other->setFocus();
        EXPECT_EQ(VALEMPTY(r.value, field), r.filled);
        if (r.filled) {
            EXPECT_TRUE(responder.texts().isEmpty());
            EXPECT_TRUE(other->hasFocus());
        } else {
            ASSERT_EQ(responder.requests().size(), 1u);
            EXPECT_EQ(responder.requests()[0].kind, kit::MessageKind::Stop);
            EXPECT_EQ(responder.requests()[0].text, kRequired);
            EXPECT_TRUE(field->hasFocus());
        }
    }
    kit::ScriptedResponder responder;
    EXPECT_FALSE(VALEMPTY(QVariant(u""_s), nullptr)); // no field to focus: still refused
    EXPECT_EQ(responder.texts(), QStringList { kRequired });
}

TEST(Common, SwapMovesOnlyWithinTheList)
{
    struct Row {
        const char* name;
        bool up;
        qsizetype position;
        QStringList expected;
    };
    const QStringList start = { u"a"_s, u"b"_s, u"c"_s };
    const Row rows[] = {
        { "up from the middle", true, 2, { u"b"_s, u"a"_s, u"c"_s } },
        { "up from the last", true, 3, { u"a"_s, u"c"_s, u"b"_s } },
        { "up by default moves the last", true, 0, { u"a"_s, u"c"_s, u"b"_s } },
        { "up from the first", true, 1, start },
        { "up past the end", true, 4, start },
        { "up from before the start", true, -1, start },
        { "down from the first", false, 1, { u"b"_s, u"a"_s, u"c"_s } },
        { "down from the middle", false, 2, { u"a"_s, u"c"_s, u"b"_s } },
        { "down from the last", false, 3, start },
        { "down by default is the last", false, 0, start },
        { "down past the end", false, 7, start },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        QStringList list = start;
        if (r.up)
            SWAPUPARRAY(list, r.position);
        else
            SWAPDWARRAY(list, r.position);
        EXPECT_EQ(list, r.expected);
    }
    QStringList empty;
    SWAPUPARRAY(empty);
    SWAPDWARRAY(empty, 1);
    EXPECT_TRUE(empty.isEmpty());
    std::vector<int> numbers = { 1, 2 };
    SWAPUPARRAY(numbers, 2);
    EXPECT_EQ(numbers, (std::vector<int> { 2, 1 }));
}

TEST(Common, AscannCountsExactMatches)
{
    const QStringList list = { u"Titulo"_s, u"Autor"_s, u"Titulo"_s, u"titulo"_s, u"Titulo "_s };
    EXPECT_EQ(ASCANN(list, u"Titulo"_s), 2);
    EXPECT_EQ(ASCANN(list, u"Editor"_s), 0);
    EXPECT_EQ(ASCANN(QStringList(), u"x"_s), 0);
    EXPECT_EQ(ASCANN(std::vector<bool> { true, false, true }, true), 2);
}

TEST(Common, CounterTextUsesThePictureOfSevenCharacters)
{
    const std::pair<qint64, const char16_t*> rows[] = {
        { 0, u"      0" },
        { 7, u"      7" },
        { 999, u"    999" },
        { 1000, u"  1.000" },
        { 12345, u" 12.345" },
        { 999999, u"999.999" },
        { 1000000, u"*******" },
        { 123456789, u"*******" },
        { -5, u"     -5" },
    };
    for (const auto& [value, text] : rows)
        EXPECT_EQ(counterText(value), QString::fromUtf16(text)) << value;
}

TEST(Common, NextItemCodeFromTheLastCode)
{
    struct Row {
        const char16_t* last;
        NextCode::Outcome outcome;
        const char16_t* code;
    };
    const Row rows[] = {
        { u"", NextCode::Proposed, u"0000000001" },
        { u"          ", NextCode::Proposed, u"0000000001" },
        { u"0000000000", NextCode::Proposed, u"0000000001" },
        { u"0000000041", NextCode::Proposed, u"0000000042" },
        { u"12AB      ", NextCode::Proposed, u"0000000013" },
        { u"9         ", NextCode::Proposed, u"0000000010" }, // 9 sorts after 10 as text
        { u"  7", NextCode::Proposed, u"0000000008" },
        { u"0000000099", NextCode::Proposed, u"0000000100" },
        { u"9999999998", NextCode::Proposed, u"9999999999" },
        { u"9999999999", NextCode::Exhausted, u"" },
        { u"ABC       ", NextCode::NotNumeric, u"" },
        { u"0AB", NextCode::NotNumeric, u"" },
        { u"000", NextCode::NotNumeric, u"" },
        { u"-5", NextCode::NotNumeric, u"" },
        { u"Ñ1", NextCode::NotNumeric, u"" },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(QString::fromUtf16(r.last).toStdString());
        const NextCode next = nextItemCode(QString::fromUtf16(r.last));
        EXPECT_EQ(next.outcome, r.outcome);
        EXPECT_EQ(next.code, QString::fromUtf16(r.code));
    }
}

TEST(Common, NextCodeWarningCarriesTheHintOnlyOutsideTheButton)
{
    const QString plain = u"Es imposible incrementar automáticamente el código porque no está siguiendo un "
                          u"patrón numérico."_s;
    const QString hint = u" Si no desea que el programa lo intente generar, desactive la opción desde el panel "
                         u"de configuración."_s;
    EXPECT_EQ(nextCodeWarning(NextCode::NotNumeric, true), plain);
    EXPECT_EQ(nextCodeWarning(NextCode::NotNumeric, false), plain + hint);
    EXPECT_TRUE(nextCodeWarning(NextCode::Exhausted, false).endsWith(hint));
    EXPECT_FALSE(nextCodeWarning(NextCode::Exhausted, true).endsWith(hint));
    EXPECT_NE(nextCodeWarning(NextCode::Exhausted, true), plain);
}

TEST(Common, GoWebAndGoMailOpenOnlyWhatTheyAccept)
{
    RecordingOpener opener;
    kit::ScriptedResponder responder;

    EXPECT_TRUE(GOWEB(u" www.kestrova.es "_s));
    EXPECT_TRUE(GOMAIL(u"ana@correo.es"_s));
    // A web-address field may hold a mail address, as the internet
    // addresses' may: one rule for every field of its kind.
    EXPECT_TRUE(GOWEB(u"mailto:ana@correo.es"_s));
    ASSERT_EQ(opener.opened.size(), 3u);
    EXPECT_EQ(opener.opened[0], QUrl(u"http://www.kestrova.es"_s));
    EXPECT_EQ(opener.opened[1].scheme(), u"mailto"_s);
    EXPECT_EQ(opener.opened[2], QUrl(u"mailto:ana@correo.es"_s));
    EXPECT_TRUE(responder.texts().isEmpty());

    EXPECT_FALSE(GOWEB(u"file:///etc/passwd"_s));
    EXPECT_FALSE(GOMAIL(u"ana@correo.es\r\nBcc: x@y.es"_s));
    EXPECT_EQ(opener.opened.size(), 3u); // nothing more was opened
    ASSERT_EQ(responder.requests().size(), 2u);
    EXPECT_EQ(responder.requests()[0].kind, kit::MessageKind::Alert);
    EXPECT_EQ(responder.requests()[1].kind, kit::MessageKind::Alert);

    // A desktop without a handler is reported, not taken for success.
    opener.accept = false;
    responder.clear();
    EXPECT_FALSE(GOWEB(u"https://www.kestrova.es"_s));
    EXPECT_EQ(responder.requests().size(), 1u);
}

TEST(Common, GoWebAndGoMailOnAnEmptyAddressSayThereIsNone)
{
    RecordingOpener opener;
    kit::ScriptedResponder responder;
    EXPECT_FALSE(GOWEB(u"   "_s));
    EXPECT_FALSE(GOMAIL(QString()));
    EXPECT_TRUE(opener.opened.empty());
    EXPECT_EQ(responder.texts(),
        (QStringList {
            u"No hay ninguna dirección que abrir."_s, u"No hay ninguna dirección de correo a la que escribir."_s }));
}

TEST(Common, FontListIsSortedAndReadUpToFiveTimes)
{
    const QString noWindow = u"Error al procesar el manejador de la ventana.\r\nSólo podrá usar las fuentes "
                             u"predefinidas."_s;
    const QString noFonts = u"Error al obtener las fuentes.\r\nSólo podrá usar las fuentes predefinidas."_s;
    QWidget window;
    {
        kit::ScriptedResponder responder;
        int reads = 0;
        const QStringList names = AGETFONT(&window, [&reads] {
            ++reads;
            return reads < 3 ? QStringList() : QStringList { u"verdana"_s, u"Arial"_s, u"DejaVu Sans"_s };
        });
        EXPECT_EQ(reads, 3);
        EXPECT_EQ(names, (QStringList { u"Arial"_s, u"DejaVu Sans"_s, u"verdana"_s }));
        EXPECT_TRUE(responder.texts().isEmpty());
    }
    {
        kit::ScriptedResponder responder;
        int reads = 0;
        EXPECT_TRUE(AGETFONT(&window, [&reads] {
            ++reads;
            return QStringList();
        }).isEmpty());
        EXPECT_EQ(reads, 5);
        EXPECT_EQ(responder.texts(), QStringList { noFonts });
    }
    {
        kit::ScriptedResponder responder;
        EXPECT_TRUE(AGETFONT(nullptr).isEmpty());
        EXPECT_EQ(responder.texts(), QStringList { noWindow });
    }
    EXPECT_FALSE(AGETFONT(&window).isEmpty()); // the system's own list
}

TEST(Common, GetDirWritesTheChosenFolderWithASeparator)
{
    QLineEdit field;
    field.setText(u"C:\\datos\\  "_s);
    QString asked;
    GETDIR(&field, [&asked](QWidget*, const QString& start) {
        asked = start;
        return u"/home/ana/catalogo"_s;
    });
    EXPECT_EQ(asked, u"C:/datos/"_s);
    EXPECT_EQ(field.text(), u"/home/ana/catalogo/"_s);

    GETDIR(&field, [](QWidget*, const QString&) { return QString(); }); // cancelled
    EXPECT_EQ(field.text(), u"/home/ana/catalogo/"_s);
    GETDIR(&field, [](QWidget*, const QString&) { return u"/tmp/"_s; });
    EXPECT_EQ(field.text(), u"/tmp/"_s);
}

TEST(Common, AdjustWndKeepsThePopupOnTheScreen)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->geometry();

    QWidget window;
    window.resize(300, 200);
    auto* field = new QLineEdit(&window);
    field->setGeometry(20, 30, 120, 22);
    // Top left: the pop-up opens just below the field.
    window.move(area.topLeft() + QPoint(50, 50));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(ADJUSTWND(field, 194, 176), field->mapToGlobal(QPoint(0, field->height())));

    // Bottom right: moved left and up so all of it shows.
    window.move(area.right() - 200, area.bottom() - 80);
    QTest::qWait(20);
    const QPoint below = field->mapToGlobal(QPoint(0, field->height()));
    const QPoint at = ADJUSTWND(field, 536, 314);
    EXPECT_EQ(at.x(), std::min(below.x(), area.x() + area.width() - 536));
    EXPECT_EQ(at.y(), std::min(below.y(), area.y() + area.height() - 314));
    EXPECT_TRUE(area.contains(QRect(at, QSize(536, 314))));
}

TEST(Common, DlgCenterPutsTheDialogOverTheWindow)
{
    QWidget window;
    window.setGeometry(100, 120, 600, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QDialog dialog(&window);
    dialog.resize(200, 100);
    DLGCENTER(&dialog, &window);
    const QPoint centre = QRect(window.mapToGlobal(QPoint(0, 0)), window.size()).center();
    const QPoint dialogCentre
        = dialog.pos() + QPoint(dialog.frameGeometry().width() / 2, dialog.frameGeometry().height() / 2);
    EXPECT_LE((dialogCentre - centre).manhattanLength(), 2);
}

TEST(Common, ReportColumnBlocksAndFixedAnswers)
{
    QStringList titles = { u"Título"_s, u"Autor"_s };
    const auto block = BTITULO(titles, 2);
    titles.clear(); // the block keeps what it needs
    EXPECT_EQ(block().toString(), u"Autor"_s);
    EXPECT_EQ(BTITULO(titles, 5)().toString(), QString());
    EXPECT_EQ(BPICTURE({ u"@!"_s, u"@E 999,999"_s }, 2), u"@E 999,999"_s);
    EXPECT_EQ(BPICTURE({ u"@!"_s }, 0), QString());
}

TEST(Common, TakeOffExtCutsOnlyTheFileNamesOwnExtension)
{
    EXPECT_EQ(TAKEOFFEXT(u"listado"_s), u"listado"_s);
    EXPECT_EQ(TAKEOFFEXT(u"listado.txt"_s), u"listado"_s);
    EXPECT_EQ(TAKEOFFEXT(u"c:\\prog.v7\\kestrova.exe"_s), u"c:\\prog.v7\\kestrova"_s);
    EXPECT_EQ(TAKEOFFEXT(u"/opt/kestrova.d/kestrova"_s), u"/opt/kestrova.d/kestrova"_s);
}

// ---------------------------------------------------------------------------
// The re-check of a form's fields on acceptance.

namespace {

// A field that is checked when it is left and not again on acceptance, as
// the auto-completing field is.
class CompletingGet : public kit::TGet {
public:
    using kit::TGet::TGet;
    bool isPlainGet() const override { return false; }
};

} // namespace

TEST(Common, CheckGetsStopsAtTheFirstFailingFieldAndShowsItsPage)
{
    kit::ScriptedResponder boxes;
    kit::TDialog dlg(u"TEST_FOLDER"_s);
    ASSERT_TRUE(dlg.isValid());
    auto* folder = new kit::TFolder(100, &dlg, { u"&Uno"_s, u"&Dos"_s }, { u"TEST_FOLDER_A"_s, u"TEST_FOLDER_B"_s });
    QString code = u"1"_s, name, other, later, skipped;
    std::vector<QString> ran;
    auto* onDialog = new kit::TGet(101, &dlg, kit::bind(code));
    onDialog->setValid([&] {
        ran.push_back(u"dialog"_s);
        return true;
    });
    auto* noValid = new kit::TGet(100, folder->page(0), kit::bind(name));
    auto* completing = new CompletingGet(101, folder->page(0), kit::bind(skipped));
    completing->setValid([&] {
        ran.push_back(u"completing"_s);
        return false;
    });
    auto* failing = new kit::TGet(100, folder->page(1), kit::bind(other));
    bool failingPasses = false;
    failing->setValid([&] {
        ran.push_back(u"failing"_s);
        return failingPasses;
    });

    dlg.show();
    QApplication::setActiveWindow(&dlg);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    folder->setCurrent(0);
    onDialog->setFocus();

    const QList<kit::TControl*> controls = { onDialog, noValid, completing, failing };
    EXPECT_FALSE(CHECKGETS(controls, folder));
    EXPECT_EQ(ran, (std::vector<QString> { u"dialog"_s, u"failing"_s }));
    EXPECT_EQ(folder->current(), 1);
    EXPECT_TRUE(testsupport::waitUntil([&] { return failing->widget()->hasFocus(); }));

    ran.clear();
    failingPasses = true;
    EXPECT_TRUE(CHECKGETS(controls, folder));
    EXPECT_EQ(ran, (std::vector<QString> { u"dialog"_s, u"failing"_s }));
    EXPECT_TRUE(CHECKGETS({}, nullptr));
    EXPECT_TRUE(boxes.requests().empty());
}

// ---------------------------------------------------------------------------
// The window guard over a collection window.

class GuardTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    std::unique_ptr<TApplication> app;
    QPointer<QWidget> window;

    void SetUp() override
    {
        app = std::make_unique<TApplication>(QString::fromStdString(dir.str()));
        setOApp(app.get());
        window = new QWidget;
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        app->oDlg = window;
    }
    void TearDown() override
    {
        delete window.data();
        setOApp(nullptr);
        app.reset();
    }
};

TEST_F(GuardTest, RefusesWhileADialogIsOpenOverTheWindow)
{
    struct Row {
        GuardRefusal kind;
        const char16_t* text; // nullptr: refused without a word
    };
    const Row rows[] = {
        { GuardRefusal::General,
            u"No puede cambiar de mantenimiento hasta que no cierre las ventanas abiertas "
            u"sobre el que está manejando." },
        { GuardRefusal::Backup,
            u"No puede hacer copias de seguridad hasta que no cierre las ventanas abiertas "
            u"sobre el mantenimiento que está manejando." },
        { GuardRefusal::Restore,
            u"No puede restaurar copias de seguridad hasta que no cierre las ventanas "
            u"abiertas sobre el mantenimiento que está manejando." },
        { GuardRefusal::Silent, nullptr },
    };
    EditGuard form;
    ASSERT_EQ(app->nEdit, 1);
    for (const Row& r : rows) {
        kit::ScriptedResponder responder;
        EXPECT_TRUE(windowGuard(r.kind));
        if (r.text) {
            ASSERT_EQ(responder.requests().size(), 1u);
            EXPECT_EQ(responder.requests()[0].kind, kit::MessageKind::Stop);
            EXPECT_EQ(responder.requests()[0].text, QString::fromUtf16(r.text));
        } else {
            EXPECT_TRUE(responder.texts().isEmpty());
        }
        EXPECT_TRUE(window && window->isVisible());
    }
    kit::ScriptedResponder responder;
    EXPECT_TRUE(MODALSOBREFSDI());
    EXPECT_EQ(responder.texts().size(), 1);
}

TEST_F(GuardTest, ClosesTheWindowWhenNoDialogIsOpen)
{
    kit::ScriptedResponder responder;
    EXPECT_FALSE(MODALSOBREFSDI());
    EXPECT_TRUE(responder.texts().isEmpty());
    EXPECT_TRUE(window.isNull()); // closed (and gone) before the guard returned
    app->oDlg = nullptr;
    EXPECT_FALSE(MODALSOBREFSDI()); // nothing open: nothing to refuse
}

TEST_F(GuardTest, EditGuardGivesTheCountBackOnEveryWayOut)
{
    EXPECT_EQ(app->nEdit, 0);
    {
        EditGuard outer;
        EditGuard inner;
        EXPECT_EQ(app->nEdit, 2);
    }
    EXPECT_EQ(app->nEdit, 0);
    try {
        EditGuard form;
        throw std::runtime_error("form failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(app->nEdit, 0);
}
