// The exchange file from the internet-addresses window, driven as a user
// does: the export dialog, the file written, the import with its question,
// the hostile files refused or read in part, and the re-index and reopened
// window afterwards.
#include "books_app.h"
#include "catalogues/internet_exchange.h"
#include "data/exchangefile.h"
#include "disk_full.h"
#include "platform/kit/dialog.h"
#include "platform/kit/filedialogs.h"
#include "power_cut.h"
#include "shell/entrypoints.h"
#include "shell/paths.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <algorithm>

namespace {

using namespace Qt::Literals::StringLiterals;
using exchange::Address;

// The internet-addresses window as far as the exchange needs it, for a
// program in which the window's own module is not registered.
const catalogue::Catalogue& internetWindow()
{
    static const catalogue::Catalogue desc = [] {
        catalogue::Catalogue s;
        s.name = u"INTERNET"_s;
        s.alias = u"IN"_s;
        s.prefix = u"IN"_s;
        s.label = u"Internet: "_s;
        s.title = u"Gestión de Direcciones de Internet"_s;
        s.titleBitmap = u"BB_INTERNET"_s;
        s.settingsPrefix = u"InAbm-"_s;
        s.emptyMessage = u"No hay ninguna dirección registrada."_s;
        s.titleField = u"INNOMBRE"_s;
        s.columns = { catalogue::Column::of(u"Código"_s, u"INCODIGO"_s, 70),
            catalogue::Column::of(u"Título"_s, u"INNOMBRE"_s, 139),
            catalogue::Column::of(u"Dirección web"_s, u"INDIRECC"_s, 157) };
        s.items = { catalogue::MenuItem::separator(),
            catalogue::MenuItem::action(u"Salir"_s, u"16_SALIR"_s, catalogue::Command::Close) };
        s.tabs = { { u" Título "_s, u"TITULO"_s }, { u" Código "_s, u"CODIGO"_s } };
        catalogue::SecondMenu menu;
        menu.title = u"Importar y Exportar"_s;
        menu.items = { catalogue::MenuItem::separator(),
            catalogue::MenuItem::actionItem(
                u"Exportar a archivo .KVR"_s, u"16_EXPORT"_s,
                [](const catalogue::CommandContext&) { callEntry(u"INEXPORT"_s); }, false),
            // The window's own item: the import closes and reopens the very
            // window whose menu runs it.
            catalogue::MenuItem::actionItem(
                u"Importar desde archivo .KVR"_s, u"16_IMPORT"_s,
                [](const catalogue::CommandContext& c) {
                    callEntry(u"INIMPORT"_s,
                        { QVariant::fromValue(static_cast<QObject*>(c.window)),
                            QVariant::fromValue(static_cast<QObject*>(c.grid)) });
                },
                false) };
        s.secondMenu = menu;
        return s;
    }();
    return desc;
}

std::string padded(std::string s)
{
    s.resize(exchange::kLineWidth, ' ');
    return s;
}

// The lines of one address's block, ended by CR LF.
std::string blockOf(const Address& a)
{
    std::vector<std::string> lines;
    exchange::appendBlock(lines, a);
    std::string out;
    for (const std::string& l : lines)
        out += l + "\r\n";
    return out;
}

Address address(const std::string& name, const std::string& code, const std::string& web = "www.ejemplo.es")
{
    Address a;
    a.name = name;
    a.code = code;
    a.address = web;
    a.service = "web";
    a.design = a.content = a.overall = 3;
    a.visited = dbf::makeDate(2023, 5, 17);
    a.description = "Traída de otro usuario";
    return a;
}

class ExchangeWindowTest : public bookstest::BooksAppTest {
protected:
    kit::ScriptedFileChooser files;
    int integrityRuns = 0;

    ExchangeWindowTest()
    {
        if (!catalogue::findCatalogue(u"INTERNET"_s))
            catalogue::registerCatalogue(internetWindow());
        // The re-index ends with the integrity pass, called by name.
        defineEntry(u"UT_INTEGRIDAD"_s, [this](const QVariantList&) {
            ++integrityRuns;
            return QVariant();
        });
    }
    ~ExchangeWindowTest() override { undefineEntry(u"UT_INTEGRIDAD"_s); }

    catalogue::CatalogueWindow* internet() const { return catalogue::CatalogueWindow::open(u"INTERNET"_s); }
    dbf::Table& table() const { return *data::workAreas().find("IN"); }
    QString kvrFolder() const { return nativePath(app->cKvrPath); }

    void startOnInternet(std::uint32_t books)
    {
        ASSERT_NO_FATAL_FAILURE(makeData(books));
        ASSERT_NO_FATAL_FAILURE(start());
        callEntry(u"INTERNET"_s);
        QCoreApplication::processEvents();
        ASSERT_NE(internet(), nullptr);
        boxes.clear();
    }

    // Clicks the item of the window's "Importar y Exportar" menu.
    void clickExchangeItem(const QString& caption)
    {
        ASSERT_NE(internet(), nullptr);
        ui::TVMenu* menu = internet()->secondPane();
        ASSERT_NE(menu, nullptr);
        for (int n = 1; n <= menu->itemCount(); ++n) {
            ui::TVItem* item = menu->item(n);
            if (item->cCaption == caption) {
                QTest::mouseClick(
                    menu, Qt::LeftButton, {}, QPoint(menu->width() / 2, item->nTop() + item->nHeight() / 2));
                QCoreApplication::processEvents();
                return;
            }
        }
        FAIL() << "no item " << caption.toStdString();
    }

    // Every live address of the table, in record order.
    std::vector<Address> stored() const
    {
        std::vector<Address> out;
        dbf::Table& t = table();
        const std::uint32_t recno = t.recno();
        for (std::uint32_t r = 1; r <= t.lastRec(); ++r) {
            EXPECT_TRUE(t.goTo(r).ok());
            if (t.deleted())
                continue;
            auto a = exchange::addressFromRecord(t);
            EXPECT_TRUE(a.ok());
            out.push_back(a.ok() ? *a : Address {});
        }
        (void)t.goTo(recno);
        return out;
    }

    // The export dialog filled with `name` and `description` and accepted;
    // `inDialog` runs on the dialog before "&Aceptar" (and again after it
    // while the dialog stays open, when given `whileOpen`).
    void exportAs(const QString& name, const QString& description, const std::function<void(QDialog*)>& inDialog = {},
        const std::function<void(QDialog*)>& whileOpen = {})
    {
        // The wait message comes first: act on the export dialog itself.
        auto act = [&](QDialog* dlg) {
            EXPECT_EQ(dlg->windowTitle(), u"Exportar Direcciones de Internet"_s);
            auto* file = dlg->findChild<QLineEdit*>(u"id106"_s);
            auto* text = dlg->findChild<QPlainTextEdit*>(u"id107"_s);
            ASSERT_NE(file, nullptr);
            ASSERT_NE(text, nullptr);
            file->setFocus();
            QTest::keyClicks(file, name);
            QTest::keyClicks(text, description);
            if (inDialog)
                inDialog(dlg);
            testsupport::pressButton(dlg, 1);
            QCoreApplication::processEvents();
            if (dlg->isVisible()) {
                if (whileOpen)
                    whileOpen(dlg);
                testsupport::pressButton(dlg, 2);
            }
        };
        // Polled, not waited for: the wait message runs its own events first.
        QTimer poll;
        bool acted = false;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dlg = qobject_cast<kit::TDialog*>(QApplication::activeModalWidget());
            if (acted || !dlg || !dlg->isVisible() || dlg->resourceName() != u"IN_EXPORTAR"_s)
                return;
            acted = true;
            poll.stop();
            act(dlg);
        });
        poll.start(20);
        clickExchangeItem(u"Exportar a archivo .KVR"_s);
        QCoreApplication::processEvents();
        EXPECT_TRUE(acted) << "the export dialog did not open";
    }

    // Imports `path` answering `yes` to the question.
    void importFile(const QString& path, bool yes = true)
    {
        files.push(path);
        boxes.pushAnswer(yes);
        clickExchangeItem(u"Importar desde archivo .KVR"_s);
        // The re-index and the new window follow once the click has returned.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(testsupport::waitUntil([this] { return internet() != nullptr; }));
    }

    QString writeKvr(const QString& name, const std::string& bytes)
    {
        const QString path = joinPath(kvrFolder(), name);
        EXPECT_TRUE(testsupport::writeFile(path, QByteArray(bytes.data(), qsizetype(bytes.size()))));
        return path;
    }

    std::uint32_t workLines() const { return data::workAreas().find("MD")->lastRec(); }

    // A file of `n` addresses named "Lote 0" to "Lote n-1", in that order.
    QString manyAddresses(const QString& name, int n)
    {
        std::vector<std::string> lines { exchange::headerLine("Lote grande") };
        for (int i = 0; i < n; ++i) {
            Address a = address("Lote " + std::to_string(i), "L" + std::to_string(i));
            a.description = std::string(30 + i % 120, static_cast<char>('a' + i % 26));
            exchange::appendBlock(lines, a);
        }
        return writeKvr(name, exchange::fileBytes(lines));
    }

    // While an import runs: `act` is called on its progress dialog once
    // its bar has passed `at` (letting messages through, the work gives
    // the timer its turn).
    void whenImportPasses(int at, const std::function<void(QDialog*)>& act)
    {
        auto poll = std::make_shared<QTimer>();
        auto done = std::make_shared<bool>(false);
        QObject::connect(poll.get(), &QTimer::timeout, [poll, done, at, act] {
            auto* dlg = qobject_cast<kit::TDialog*>(QApplication::activeModalWidget());
            if (*done || !dlg || !dlg->isVisible() || !dlg->resourceName().startsWith(u"UT_PROGRESS"_s))
                return;
            auto* bar = dlg->findChild<QProgressBar*>(u"id101"_s);
            if (!bar || bar->value() < at)
                return;
            *done = true;
            poll->stop();
            act(dlg);
        });
        poll->start(1);
        polls_.push_back(poll);
    }

    // The names of the addresses the table gained since `before` of them.
    std::vector<std::string> namesAfter(std::size_t before) const
    {
        std::vector<std::string> names;
        const std::vector<Address> now = stored();
        for (std::size_t i = before; i < now.size(); ++i)
            names.push_back(now[i].name);
        return names;
    }

private:
    std::vector<std::shared_ptr<QTimer>> polls_;
};

TEST_F(ExchangeWindowTest, ExportWritesEveryAddressAndImportAppendsCopies)
{
    ASSERT_NO_FATAL_FAILURE(startOnInternet(120));
    const std::vector<Address> before = stored();
    ASSERT_GE(before.size(), 5u);

    ASSERT_NO_FATAL_FAILURE(exportAs(u"Favoritas"_s, u"Mis favoritas"_s,
        [](QDialog* dlg) { testsupport::saveScreenshot(dlg->grab().toImage(), u"exchange-export-dialog.png"_s); }));
    const QString path = joinPath(kvrFolder(), u"Favoritas.kvr"_s);
    ASSERT_EQ(boxes.texts(),
        QStringList { u"La exportación se realizó correctamente.\r\n\r\nEl fichero generado es:\r\n\r\n"_s + path });
    EXPECT_EQ(app->nEdit, 0);
    EXPECT_EQ(workLines(), 0u) << "the work table is emptied after an export";

    const QByteArray bytes = testsupport::readFile(path);
    const exchange::ReadResult read = exchange::readFile(std::string_view(bytes.constData(), bytes.size()));
    ASSERT_EQ(read.outcome, exchange::ReadResult::Ok);
    EXPECT_EQ(read.description, "Mis favoritas");
    std::vector<Address> exported = read.addresses;
    std::vector<Address> expected = before;
    // The file keeps a description on its lines: its line breaks become blanks.
    for (Address& a : expected)
        for (std::size_t at; (at = a.description.find("\r\n")) != std::string::npos;)
            a.description.replace(at, 2, " ");
    auto byCode = [](const Address& a, const Address& b) { return a.code < b.code; };
    std::sort(exported.begin(), exported.end(), byCode);
    std::sort(expected.begin(), expected.end(), byCode);
    EXPECT_EQ(exported, expected);

    // Importing the file just written gives copies of every address, without
    // their codes (the table has them all), then re-indexes and reopens.
    boxes.clear();
    QPointer<catalogue::CatalogueWindow> old = internet();
    importFile(path);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(boxes.texts(),
        (QStringList { u"¿Desea incorporar estas direcciones?\r\n\r\nMis favoritas"_s,
            u"La importación se realizó correctamente."_s }));
    EXPECT_EQ(files.requests().back().title, u"Indica la ubicación del archivo de direcciones"_s);
    EXPECT_EQ(files.requests().back().start, kvrFolder());
    EXPECT_EQ(integrityRuns, 1) << "the re-index ran, with the pass that follows it";
    ASSERT_NE(internet(), nullptr) << "the window is open again";
    EXPECT_TRUE(old.isNull()) << "the window was closed first";
    EXPECT_EQ(workLines(), 0u);
    const std::vector<Address> after = stored();
    ASSERT_EQ(after.size(), 2 * before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        Address copy = expected[i];
        copy.code.clear();
        EXPECT_NE(std::find(after.begin() + long(before.size()), after.end(), copy), after.end()) << copy.name;
    }
}

TEST_F(ExchangeWindowTest, ExportNamesAPlainFileInTheExchangeFolder)
{
    ASSERT_NO_FATAL_FAILURE(startOnInternet(60));
    const QString outside = joinPath(QString::fromStdString(dir.str()), u"fuera.kvr"_s);
    const QString refusal = exportNameProblem(u"../fuera"_s);
    ASSERT_FALSE(refusal.isEmpty());

    // A name that leaves the exchange folder: refused, the dialog stays.
    bool stayed = false;
    ASSERT_NO_FATAL_FAILURE(exportAs(u"../fuera"_s, u"x"_s, {}, [&](QDialog*) { stayed = true; }));
    EXPECT_TRUE(stayed);
    EXPECT_EQ(boxes.texts(), QStringList { refusal });
    EXPECT_FALSE(QFileInfo::exists(outside));

    // No name at all.
    boxes.clear();
    ASSERT_NO_FATAL_FAILURE(exportAs(QString(), u"x"_s));
    EXPECT_EQ(boxes.texts(), QStringList { u"Es obligatorio rellenar este campo."_s });

    // An existing file is kept when the user says no, replaced on yes.
    const QString path = writeKvr(u"lista.kvr"_s, "antes");
    boxes.clear();
    boxes.pushAnswer(false);
    stayed = false;
    ASSERT_NO_FATAL_FAILURE(exportAs(u"lista"_s, u"x"_s, {}, [&](QDialog*) { stayed = true; }));
    EXPECT_TRUE(stayed);
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts().front().endsWith(u"¿Desea reemplazarlo?"_s));
    EXPECT_EQ(testsupport::readFile(path), QByteArray("antes"));

    boxes.clear();
    boxes.pushAnswer(true);
    ASSERT_NO_FATAL_FAILURE(exportAs(u"lista"_s, u"nueva"_s));
    ASSERT_EQ(boxes.texts().size(), 2);
    EXPECT_TRUE(boxes.texts().back().endsWith(path));
    const QByteArray bytes = testsupport::readFile(path);
    EXPECT_EQ(exchange::readFile(std::string_view(bytes.constData(), bytes.size())).description, "nueva");
    // Nothing else was left in the folder (the file is written beside and renamed).
    EXPECT_EQ(QDir(kvrFolder()).entryList(QDir::Files), QStringList { u"lista.kvr"_s });
}

TEST(ExchangeNames, OnlyPlainNamesAreAccepted)
{
    for (const QString& good : { u"lista"_s, u"Mis direcciones 2024"_s, u"a.b"_s, u"  lista  "_s, u".oculta"_s })
        EXPECT_TRUE(exportNameProblem(good).isEmpty()) << good.toStdString();
    EXPECT_EQ(exportNameProblem(u"   "_s), u"Es obligatorio rellenar este campo."_s);
    for (const QString& bad : { u"../x"_s, u"a/b"_s, u"/etc/passwd"_s, u"a\\b"_s, u".."_s, u"."_s, u"a..b"_s,
             u"dos\nlíneas"_s, u"tab\tla"_s, u"nul"_s + QChar(0) + u"x"_s, u"del\x7f"_s })
        EXPECT_FALSE(exportNameProblem(bad).isEmpty()) << bad.toStdString();
    EXPECT_EQ(exportPath(u"/datos/kvr/"_s, u"Lista  "_s), u"/datos/kvr/Lista.kvr"_s);
    EXPECT_EQ(exportPath(u"/datos/kvr/"_s, u"    Mis listas  "_s), u"/datos/kvr/Mis listas.kvr"_s);
}

TEST_F(ExchangeWindowTest, ExportSelectionsPickTheirAddresses)
{
    ASSERT_NO_FATAL_FAILURE(startOnInternet(60));
    // Three known addresses beside the sample ones.
    dbf::Table& t = table();
    Address noDate = address("Sin fecha", "S1");
    noDate.visited = {};
    noDate.subject = "Zzviajes";
    Address early = address("Temprana", "S2");
    early.visited = dbf::makeDate(1999, 12, 31);
    early.subject = "Zzviajes y más";
    Address late = address("Tardía", "S3");
    late.visited = dbf::makeDate(2030, 1, 1);
    late.subject = "zzviajes";
    for (const Address& a : { noDate, early, late })
        ASSERT_TRUE(exchange::appendAddress(t, a).ok());

    auto exported = [&](const ExportChoice& choice) {
        const QString path = joinPath(kvrFolder(), u"sel.kvr"_s);
        int first = 1;
        EXPECT_TRUE(INEXPORT2(nullptr, first, choice, path).ok());
        const QByteArray bytes = testsupport::readFile(path);
        std::vector<std::string> names;
        for (const Address& a : exchange::readFile(std::string_view(bytes.constData(), bytes.size())).addresses)
            names.push_back(a.name);
        std::sort(names.begin(), names.end());
        return names;
    };
    ExportChoice subject;
    subject.selection = ExportChoice::Subject;
    subject.subject = u"Zzviajes"_s;
    EXPECT_EQ(exported(subject), std::vector<std::string> { "Sin fecha" }) << "the subject compares whole, in its case";
    ExportChoice undated;
    undated.selection = ExportChoice::Visited;
    EXPECT_EQ(exported(undated), std::vector<std::string> { "Sin fecha" }) << "both dates empty: the undated ones";
    ExportChoice upTo2000 = undated;
    upTo2000.to = QDate(1999, 12, 31);
    EXPECT_EQ(exported(upTo2000), (std::vector<std::string> { "Sin fecha", "Temprana" }));
    ExportChoice from2025 = undated;
    from2025.from = QDate(2025, 1, 1);
    from2025.to = QDate(2030, 1, 1);
    EXPECT_EQ(exported(from2025), std::vector<std::string> { "Tardía" }) << "both days included";
    EXPECT_EQ(workLines(), 0u);
}

// One hostile file and what its import must say and store.
struct HostileImport {
    const char* name;
    std::string bytes;
    QStringList texts; // every box, in order ("?" as the question's start)
    std::vector<std::string> storedNames; // the names appended, in order
};

TEST_F(ExchangeWindowTest, HostileFilesAreRefusedOrReadOnlyInTheirSoundParts)
{
    ASSERT_NO_FATAL_FAILURE(startOnInternet(60));
    const std::string header = padded("0Lista ajena") + "\r\n";
    const QString question = u"¿Desea incorporar estas direcciones?\r\n\r\nLista ajena"_s;
    const QString done = u"La importación se realizó correctamente."_s;
    const QString notKvr = u"El fichero no es un fichero de direcciones de internet (.kvr) válido:\r\n\r\n"_s;
    const QString nothing = u"El fichero no contiene ninguna dirección que se pueda incorporar."_s;

    // A code the sample table holds.
    const std::string taken = stored().front().code;
    ASSERT_EQ(taken.size(), exchange::kCodeWidth);
    std::string binary;
    for (int i = 0; i < 3000; ++i)
        binary += static_cast<char>((i * 131 + 7) % 256);
    std::string crOnly = header + blockOf(address("Mac", "M1"));
    std::erase(crOnly, '\n');
    std::string longLine = blockOf(address("Larga", "L1"));
    longLine.insert(longLine.find("\r\n"), std::string(30, 'x'));
    const std::string cut = blockOf(address("Cortada", "T1"));
    Address wild = address("Valores", "V1");
    std::string wildBlock = blockOf(wild);
    auto replaceLine = [&](char tag, const std::string& line) {
        const std::size_t at = wildBlock.find("\r\n" + std::string(1, tag)) + 2;
        wildBlock.replace(at, exchange::kLineWidth, padded(line));
    };
    replaceLine('7', "79");
    replaceLine('3', "37");
    replaceLine('9', "9-4");

    std::vector<HostileImport> cases = {
        { "binary", binary, { notKvr }, {} },
        { "empty", "", { notKvr }, {} },
        { "CR only", crOnly, { notKvr }, {} },
        { "description line of another tag", padded("1Lista ajena") + "\r\n" + blockOf(address("Otra marca", "H1")),
            { question, done }, { "Otra marca" } },
        { "header alone", header + "\x1A", { nothing }, {} },
        { "other schemes",
            header + blockOf(address("Local", "O1", "file:///etc/passwd"))
                + blockOf(address("Script", "O2", "javascript:alert(1)")) + blockOf([] {
                      Address a = address("Correo", "O3");
                      a.email = "yo@ejemplo.es?bcc=todos@ejemplo.es";
                      return a;
                  }())
                + blockOf(address("Buena", "O4", "https://buena.es")) + "\x1A",
            { question,
                u"No se han incorporado 3 de los bloques del fichero de direcciones:\r\n   - 3 con una dirección web "
                u"o de e-mail no válida"_s,
                done },
            { "Buena" } },
        { "duplicate and near-duplicate codes",
            header + blockOf(address("Igual", taken)) + blockOf(address("Prefijo", taken.substr(0, 9)))
                + blockOf(address("Uno", "1")) + blockOf(address("Repetida en el fichero", "R7"))
                + blockOf(address("Repetida otra vez", "r7")) + "\x1A",
            { question, done }, { "Igual", "Prefijo", "Uno", "Repetida en el fichero", "Repetida otra vez" } },
        { "out-of-range values", header + wildBlock + "\x1A", { question, done }, { "Valores" } },
        { "damaged blocks",
            header + blockOf(address("Sana", "D1")) + longLine + cut.substr(0, cut.size() - 200) + "\x1A"
                + blockOf(address("Tras el fin", "D2")),
            { question,
                u"No se han incorporado 2 de los bloques del fichero de direcciones:\r\n   - 2 dañados o incompletos"_s,
                done },
            { "Sana" } },
        { "blank and empty blocks",
            header + "\r\n\r\n" + padded("1") + "\r\n" + padded("C") + "\r\n" + blockOf(address("Llena", "E1"))
                + "\x1A",
            { question,
                u"No se han incorporado 1 de los bloques del fichero de direcciones:\r\n   - 1 sin ningún título, "
                u"dirección web ni e-mail"_s,
                done },
            { "Llena" } },
    };
    for (const HostileImport& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeKvr(u"ajena.kvr"_s, c.bytes);
        const std::size_t before = stored().size();
        const int runsBefore = integrityRuns;
        boxes.clear();
        importFile(path);
        QStringList expected = c.texts;
        if (expected.value(0) == notKvr)
            expected[0] += path;
        EXPECT_EQ(boxes.texts(), expected);
        ASSERT_NE(internet(), nullptr);
        const std::vector<Address> after = stored();
        ASSERT_EQ(after.size(), before + c.storedNames.size());
        std::vector<std::string> names;
        for (std::size_t i = before; i < after.size(); ++i)
            names.push_back(after[i].name);
        EXPECT_EQ(names, c.storedNames);
        EXPECT_EQ(integrityRuns, runsBefore + (c.storedNames.empty() ? 0 : 1));
        EXPECT_EQ(workLines(), 0u);
        if (std::string(c.name) == "duplicate and near-duplicate codes") {
            ASSERT_EQ(after.size() - before, 5u);
            EXPECT_EQ(after[before].code, "") << "the very same code is taken";
            EXPECT_EQ(after[before + 1].code, taken.substr(0, 9)) << "a prefix of a code is another code";
            EXPECT_EQ(after[before + 2].code, "1");
            EXPECT_EQ(after[before + 3].code, "R7");
            EXPECT_EQ(after[before + 4].code, "") << "codes compare in any case, within the file too";
        }
        if (std::string(c.name) == "out-of-range values") {
            const Address& a = after.back();
            EXPECT_EQ(a.design, 5);
            EXPECT_EQ(a.overall, 0);
            EXPECT_EQ(a.languageNumber, 3);
        }
    }
}

TEST_F(ExchangeWindowTest, ImportAnsweredNoChangesNothing)
{
    ASSERT_NO_FATAL_FAILURE(startOnInternet(60));
    const std::size_t before = stored().size();
    const std::string bytes = padded("0Otra lista") + "\r\n" + blockOf(address("Nueva", "N1")) + "\x1A";
    catalogue::CatalogueWindow* window = internet();
    importFile(writeKvr(u"otra.kvr"_s, bytes), false);
    EXPECT_EQ(boxes.texts(), QStringList { u"¿Desea incorporar estas direcciones?\r\n\r\nOtra lista"_s });
    EXPECT_EQ(stored().size(), before);
    EXPECT_EQ(internet(), window) << "the window stays as it was";
    EXPECT_EQ(integrityRuns, 0);
    EXPECT_EQ(workLines(), 0u);
    EXPECT_EQ(app->nEdit, 0);

    // Cancelled at the file dialog: nothing is asked.
    boxes.clear();
    clickExchangeItem(u"Importar desde archivo .KVR"_s);
    EXPECT_TRUE(boxes.texts().isEmpty());
    EXPECT_EQ(stored().size(), before);
}

} // namespace

namespace {

// An export that cannot write, whether the exchange file or the work
// table, says why in the program's words (the engine's English text never
// reaches the box) and leaves no file behind.
TEST_F(ExchangeWindowTest, ExportThatCannotBeWrittenSaysSoAndLeavesNoFile)
{
    ASSERT_NO_FATAL_FAILURE(startOnInternet(60));
    struct Case {
        const char* name;
        bool workTableFull; // else the exchange folder is a file
        const char16_t* cause;
    };
    const Case cases[] = {
        { "the exchange folder cannot hold a file", false, u"Causa: no se ha podido leer o escribir" },
        { "the work table on a full disk", true, u"el disco está lleno" },
    };
    const QString folder = app->cKvrPath;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app->cKvrPath = folder;
        std::unique_ptr<testsupport::DiskFull> full;
        if (c.workTableFull) {
            const dbf::Table& md = *data::workAreas().find("MD");
            full = std::make_unique<testsupport::DiskFull>(
                std::vector<std::filesystem::path> { md.path(), md.indexPath(), md.memoPath() },
                testsupport::FullDiskRefuses::growth);
        } else {
            const QString blocked = joinPath(QString::fromStdString(dir.str()), u"bloqueo"_s);
            ASSERT_TRUE(testsupport::writeFile(blocked, "x"));
            app->cKvrPath = blocked + u'/';
        }
        boxes.clear();
        ASSERT_NO_FATAL_FAILURE(exportAs(u"lista"_s, u"x"_s));
        full.reset();
        ASSERT_EQ(boxes.texts().size(), 1);
        const QString said = boxes.texts().front();
        EXPECT_TRUE(said.startsWith(u"No se ha podido crear el fichero de direcciones:"_s)) << said.toStdString();
        EXPECT_TRUE(said.contains(QString::fromUtf16(c.cause))) << said.toStdString();
        // The work table is the program's own hidden file: never named.
        EXPECT_FALSE(said.contains(u"intermed"_s, Qt::CaseInsensitive)) << said.toStdString();
        for (const QString& english : { u"cannot"_s, u"No space"_s, u"directory"_s, u"No such"_s })
            EXPECT_FALSE(said.contains(english, Qt::CaseInsensitive)) << said.toStdString();
        EXPECT_EQ(boxes.requests().front().kind, kit::MessageKind::Stop);
        // (A disk too full to take a line may keep the work table's first
        // one until the next export empties it.)
        if (!c.workTableFull) {
            EXPECT_EQ(workLines(), 0u);
        }
        EXPECT_EQ(app->nEdit, 0);
        EXPECT_TRUE(QDir(nativePath(folder)).entryList(QDir::Files).isEmpty());
    }
}

TEST_F(ExchangeWindowTest, ExportOfAnEmptyTableIsRefused)
{
    // Too few books for the sample to hold any internet address.
    ASSERT_NO_FATAL_FAILURE(startOnInternet(5));
    ASSERT_TRUE(stored().empty());
    clickExchangeItem(u"Exportar a archivo .KVR"_s);
    EXPECT_EQ(boxes.texts(), QStringList { u"No hay ninguna dirección registrada."_s });
    EXPECT_TRUE(QDir(kvrFolder()).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(app->nEdit, 0);
}

// A power cut at any write, sync or change of names while an export
// replaces a file of the same name leaves that file whole: the old one or
// the new one, never empty, torn or half written.
TEST_F(ExchangeWindowTest, ExportCutByAPowerLossLeavesTheOldFileOrTheNewOne)
{
    ASSERT_NO_FATAL_FAILURE(startOnInternet(60));
    ExportChoice all;
    all.description = u"Todas"_s;
    const auto exportTo = [&](const std::filesystem::path& file) {
        int first = 1;
        return INEXPORT2(nullptr, first, all, QString::fromStdString(file.string()));
    };
    std::string exported;
    {
        testsupport::TempDir dir;
        ASSERT_TRUE(exportTo(dir / "lista.kvr").ok());
        const QByteArray bytes = testsupport::readFile(QString::fromStdString((dir / "lista.kvr").string()));
        exported.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }
    ASSERT_GT(exported.size(), 15u * 83); // at least one address
    const std::string old = "0Una lista anterior" + std::string(62, ' ') + "\r\n\x1a";
    const auto contents = [](const std::filesystem::path& file) {
        const QByteArray bytes = testsupport::readFile(QString::fromStdString(file.string()));
        return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    };

    const int cuts = testsupport::cutAtEveryOperation(
        [&](const std::filesystem::path& folder) {
            ASSERT_TRUE(testsupport::writeFile(
                QString::fromStdString((folder / "lista.kvr").string()), QByteArray::fromStdString(old)));
        },
        [&](const std::filesystem::path& folder) { (void)exportTo(folder / "lista.kvr"); },
        [&](const std::filesystem::path& folder, bool finished, const std::string& what) {
            SCOPED_TRACE(what);
            const std::string now = contents(folder / "lista.kvr");
            EXPECT_TRUE(now == old || now == exported) << now.size() << " bytes";
            if (finished) {
                EXPECT_EQ(now, exported);
            }
        });
    // Written in pieces, synced and renamed in: several cuts.
    EXPECT_GT(cuts, 3);
}

} // namespace

namespace {

std::vector<std::string> lote(std::size_t n)
{
    std::vector<std::string> names;
    for (std::size_t i = 0; i < n; ++i)
        names.push_back("Lote " + std::to_string(i));
    return names;
}

// "&Cancelar" in the middle of an import: what was stored stays, whole and
// in the file's order, and the message says how many.
TEST_F(ExchangeWindowTest, ImportCancelledKeepsWhatWasStoredAndSaysHowMany)
{
    ASSERT_NO_FATAL_FAILURE(startOnInternet(60));
    const std::size_t before = stored().size();
    const int total = 9000;
    const QString path = manyAddresses(u"lote.kvr"_s, total);
    whenImportPasses(3000, [](QDialog* progress) {
        auto* cancel = progress->findChild<QPushButton*>(u"id2"_s);
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(cancel->text(), u"&Cancelar"_s);
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
    boxes.clear();
    importFile(path);
    const QStringList texts = boxes.texts();
    ASSERT_EQ(texts.size(), 2) << texts.join(u" | "_s).toStdString();
    const QString told = texts[1];
    static const QRegularExpression said(u"^Se ha cancelado la importación: se han incorporado ([0-9.]+) de las "
                                         u"9\\.000 direcciones\\.$"_s);
    const QRegularExpressionMatch m = said.match(told);
    ASSERT_TRUE(m.hasMatch()) << told.toStdString();
    const std::size_t count = m.captured(1).remove(u'.').toULong();
    EXPECT_GE(count, 3000u);
    EXPECT_LT(count, std::size_t(total)) << "stopped part-way";
    EXPECT_EQ(namesAfter(before), lote(count)) << "the count told is the count stored";
    EXPECT_EQ(integrityRuns, 1) << "what was stored is re-indexed";
    EXPECT_EQ(workLines(), 0u);
}

// The disk refuses the writes part-way through an import: the batch being
// written is given up, the addresses stored before it stay whole, and the
// message says how many in the program's own words (no engine text).
TEST_F(ExchangeWindowTest, ImportThatCannotWriteSaysHowManyWereStoredInSpanish)
{
    ASSERT_NO_FATAL_FAILURE(startOnInternet(60));
    const std::size_t before = stored().size();
    const std::filesystem::path folder = table().path().parent_path();
    const QString path = manyAddresses(u"lote.kvr"_s, 6000);
    // How far the import had read when the disk failed: on a busy machine
    // the bar is seen past 3,000 only some way further on.
    int readWhenCut = 0;
    whenImportPasses(3000, [folder, &readWhenCut](QDialog* progress) {
        readWhenCut = progress->findChild<QProgressBar*>(u"id101"_s)->value();
        dbf::TEST_PowerCut::start(folder, 1);
    });
    const QString prefix = u"La importación no se ha completado: sólo se han incorporado "_s;
    // The disk works again once the user has been told.
    boxes.onRequest([&](const kit::MessageRequest& r) {
        if (r.text.startsWith(prefix))
            dbf::TEST_PowerCut::stop();
    });
    boxes.clear();
    importFile(path);
    boxes.onRequest({});
    dbf::TEST_PowerCut::stop();
    const QStringList texts = boxes.texts();
    ASSERT_GE(texts.size(), 2);
    const QString told = texts[1];
    static const QRegularExpression said(u"^La importación no se ha completado: sólo se han incorporado ([0-9.]+) "
                                         u"de las 6\\.000 direcciones\\.\r\n\r\n"_s);
    const QRegularExpressionMatch m = said.match(told);
    ASSERT_TRUE(m.hasMatch()) << told.toStdString();
    // The engine's power cut leaves the disk unable to read or write: said as such.
    EXPECT_TRUE(told.contains(u"el disco ha dado un error de lectura o escritura"_s)) << told.toStdString();
    for (const QString& english : { u"cannot"_s, u"write"_s, u"Input/output"_s })
        EXPECT_FALSE(told.contains(english, Qt::CaseInsensitive)) << told.toStdString();
    const std::size_t count = m.captured(1).remove(u'.').toULong();
    EXPECT_GT(count, 0u) << "a first batch was stored before the disk failed";
    EXPECT_LE(count, static_cast<std::size_t>(readWhenCut))
        << "nothing is stored once the disk failed: the batch being written is given up";
    EXPECT_EQ(namesAfter(before), lote(count)) << "the count told is the count stored, each address whole";
}

// The last sync of an import fails once its batch is in the table: the
// message says the addresses were written to the table, naming it, but may
// not be on the disk, rather than that only 2 of the 2 were taken in.
TEST_F(ExchangeWindowTest, ImportWhoseLastSyncFailsSaysTheAddressesMayNotBeOnTheDisk)
{
    ASSERT_NO_FATAL_FAILURE(startOnInternet(60));
    const std::size_t before = stored().size();
    const std::filesystem::path file = table().path();
    const QString path = writeKvr(u"dos.kvr"_s,
        padded("0Dos") + "\r\n" + blockOf(address("Una", "U1")) + blockOf(address("Otra", "U2")) + "\x1A");
    // Armed once the user said yes: the table's third sync is the first
    // after the header that counts the batch (the room for the records and
    // the records themselves are synced before it).
    boxes.onRequest([&](const kit::MessageRequest& r) {
        if (r.text.startsWith(u"¿Desea incorporar"_s))
            testsupport::PowerCut::failSync(file, 3);
    });
    boxes.clear();
    importFile(path);
    boxes.onRequest({});
    testsupport::PowerCut::stop();
    const QStringList texts = boxes.texts();
    ASSERT_GE(texts.size(), 2);
    const QString said = u"La importación no se ha completado: se han escrito las 2 direcciones en el fichero \""_s
        + QString::fromStdString(file.string())
        + u"\", pero no se ha podido comprobar que hayan quedado guardadas en el disco.\r\n\r\n"_s;
    EXPECT_TRUE(texts[1].startsWith(said)) << texts[1].toStdString();
    EXPECT_EQ(namesAfter(before), (std::vector<std::string> { "Una", "Otra" }));
}

} // namespace
