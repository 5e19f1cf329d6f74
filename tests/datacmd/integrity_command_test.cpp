// The integrity pass in the program: run as the last step of the re-index,
// whose success message follows it; a lent item without a code stops it at
// the code request, which cannot be left without a code that no other item
// holds, and whose code ends in the item and in its loan-book entry.
#include "datacmd_support.h"

#include "data/integrity.h"
#include "disk_full.h"

#include "datacmd/integrity.h"
#include "datacmd/records.h"
#include "datacmd/reindex.h"
#include "qt_support.h"
#include "shell/entrypoints.h"
#include "shell/msgbox.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace datatest;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString kSuccess = u"La regeneración de índices se realizó correctamente."_s;

// The software's loans only: no list is looked up.
const data::integrity::Plan& softwareLoans()
{
    static const data::integrity::Plan plan { {}, { { "SO", {} } } };
    return plan;
}

class IntegrityCommand : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        registerIntegrityEntries();
        setIntegrityPlan(&softwareLoans);
    }
    void TearDown() override
    {
        setIntegrityPlan({});
        undefineEntry(u"UT_INTEGRIDAD"_s);
        undefineEntry(u"UT_PEDIRCODIGO"_s);
        DataFolderTest::TearDown();
    }

    std::vector<Row> software() { return readTable(dir / "software.dbf"); }
    std::vector<Row> loans() { return readTable(dir / "notas.dbf"); }
};

// Runs `act` on the modal dialog titled `title` once it is on top, from a
// timer polling the event loops, so that the work that opens it goes on.
// Acts on the dialog titled `title` once it is on top and `ready` (when
// given) says so. The poll runs each time events are let through, so a
// dialog whose work lets them through only once or twice is still seen.
void whenOnTop(const QString& title, std::function<void(QDialog*)> act, std::function<bool(QDialog*)> ready = {})
{
    auto* poll = new QTimer;
    poll->setInterval(0);
    QObject::connect(poll, &QTimer::timeout, [poll, title, act, ready] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dlg || !dlg->isVisible() || dlg->windowTitle() != title || (ready && !ready(dlg)))
            return;
        poll->stop();
        poll->deleteLater();
        act(dlg);
    });
    poll->start();
}

QString textOf(QDialog* dlg, int id)
{
    if (auto* label = dlg->findChild<QLabel*>(u"id%1"_s.arg(id)))
        return label->text();
    if (auto* edit = dlg->findChild<QLineEdit*>(u"id%1"_s.arg(id)))
        return edit->text().trimmed();
    return {};
}

void typeCode(QDialog* dlg, const QString& code)
{
    auto* edit = dlg->findChild<QLineEdit*>(u"id102"_s);
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, code);
}

} // namespace

// The software's code check as its catalogue defines it: a code another
// program holds is refused.
void defineSoftwareCodeCheck()
{
    defineEntry(u"SOCLAVE"_s, [](const QVariantList& args) {
        const QString code = args.value(0).toString().trimmed();
        const bool taken = FINDREC(u"SO"_s, code.leftJustified(10, u' '), u"codigo"_s);
        if (taken)
            MSGSTOP(u"Código de software ya registrado."_s);
        return QVariant(QVariantList { !taken, code });
    });
}

TEST_F(IntegrityCommand, ALentProgramWithoutCodeIsGivenOneBeforeTheReindexSaysItsDone)
{
    defineSoftwareCodeCheck();
    write("software",
        { { { "SOTITULO", "Procesador de textos" }, { "SOCODIGO", "0000000005" } },
            { { "SOTITULO", ansi("Hoja de cálculo") }, { "SOPRESTAD", "Marta" } } });
    bool seen = false;
    QStringList during; // the boxes said while the request is on screen
    whenOnTop(u"Código necesario"_s, [&](QDialog* dlg) {
        seen = true;
        EXPECT_EQ(textOf(dlg, 200),
            u"Es obligatorio que todos los ejemplares tengan un código único.El siguiente software prestado no lo "
            u"tiene, por lo que es necesario que le asigne uno."_s);
        EXPECT_EQ(textOf(dlg, 201), u"Nombre"_s);
        EXPECT_EQ(textOf(dlg, 101), u"Hoja de cálculo"_s);
        testsupport::saveScreenshot(dlg->grab().toImage(), u"integrity-code-request.png"_s);
        // No code: refused; Esc and the close box do not leave it either.
        testsupport::pressButton(dlg, 1);
        QTest::keyClick(dlg, Qt::Key_Escape);
        dlg->close();
        EXPECT_TRUE(dlg->isVisible());
        // A code another program holds: refused.
        typeCode(dlg, u"0000000005"_s);
        testsupport::pressButton(dlg, 1);
        EXPECT_TRUE(dlg->isVisible());
        during = boxes.texts();
        // The button proposes the next free code.
        testsupport::pressButton(dlg, 103);
        EXPECT_EQ(textOf(dlg, 102), u"0000000006"_s);
        testsupport::pressButton(dlg, 1);
    });
    EXPECT_TRUE(UT_INDEXAR(true));
    undefineEntry(u"SOCLAVE"_s);
    EXPECT_TRUE(seen);
    ASSERT_EQ(during.size(), 2);
    EXPECT_EQ(during[0], u"Es obligatorio rellenar este campo."_s);
    EXPECT_EQ(during[1], u"Código de software ya registrado."_s);
    EXPECT_EQ(boxes.texts().mid(2), QStringList { kSuccess });

    const auto programs = software();
    ASSERT_EQ(programs.size(), 2u);
    EXPECT_EQ(programs[1].at("SOCODIGO"), "0000000006");
    const auto entries = loans();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].at("NOTIPO"), "4");
    EXPECT_EQ(entries[0].at("NOCODIGO"), "0000000006");
    EXPECT_EQ(entries[0].at("NOTITULO"), ansi("Hoja de cálculo"));
    EXPECT_EQ(entries[0].at("NOAQUIEN"), "Marta");
}

// The catalogue's code check missing, or answering what it should not, is a
// fault of the program: an unexpected error, and the code is not taken.
TEST_F(IntegrityCommand, AMissingOrBrokenCodeCheckIsAnUnexpectedError)
{
    write("software", { { { "SOTITULO", "Juego" }, { "SOPRESTAD", "Eva" } } });
    int attempts = 0;
    whenOnTop(u"Código necesario"_s, [&](QDialog* dlg) {
        typeCode(dlg, u"12"_s);
        testsupport::pressButton(dlg, 1); // no check defined
        ++attempts;
        EXPECT_TRUE(dlg->isVisible());
        defineEntry(u"SOCLAVE"_s, [](const QVariantList&) { return QVariant(true); });
        testsupport::pressButton(dlg, 1); // a check answering a bare yes
        ++attempts;
        EXPECT_TRUE(dlg->isVisible());
        defineEntry(u"SOCLAVE"_s, [](const QVariantList& args) {
            return QVariant(QVariantList { true, args.value(0).toString().trimmed() });
        });
        testsupport::pressButton(dlg, 1);
    });
    EXPECT_TRUE(UT_INDEXAR(false));
    undefineEntry(u"SOCLAVE"_s);
    EXPECT_EQ(attempts, 2);
    ASSERT_EQ(boxes.requests().size(), 2u) << boxes.texts().join(u" | "_s).toStdString();
    for (const kit::MessageRequest& r : boxes.requests()) {
        EXPECT_EQ(r.kind, kit::MessageKind::Stop);
        EXPECT_TRUE(r.text.startsWith(u"Se ha producido un error inesperado."_s)) << r.text.toStdString();
        EXPECT_TRUE(r.text.contains(u"SOCLAVE"_s)) << r.text.toStdString();
    }
    EXPECT_EQ(software().at(0).at("SOCODIGO"), "12");
}

// A code asked for a kind of item that is not lent is a fault of the
// program: an unexpected error, no dialog and no code.
TEST_F(IntegrityCommand, ACodeRequestForAKindNotLentIsAnUnexpectedError)
{
    struct Case {
        const char* what;
        std::function<void()> ask;
    };
    const Case cases[] = {
        { "the pass's request", [] { EXPECT_TRUE(askItemCode(u'X', u"Juego"_s).isEmpty()); } },
        { "the entry", [] { callEntry(u"UT_PEDIRCODIGO"_s, { u"X"_s }); } },
        { "the entry without a kind", [] { callEntry(u"UT_PEDIRCODIGO"_s, { QString() }); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        bool opened = false;
        QTimer watch; // any dialog shown is noted and closed
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout, [&opened] {
            if (auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget()); dlg && dlg->isVisible()) {
                opened = true;
                dlg->done(QDialog::Rejected);
            }
        });
        watch.start();
        c.ask();
        EXPECT_FALSE(opened);
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_EQ(boxes.requests()[0].kind, kit::MessageKind::Stop);
        EXPECT_TRUE(boxes.requests()[0].text.startsWith(u"Se ha producido un error inesperado."_s));
        EXPECT_TRUE(boxes.requests()[0].text.contains(u"No se prestan ejemplares de la clase"_s))
            << boxes.requests()[0].text.toStdString();
    }
}

TEST_F(IntegrityCommand, APassThatCannotRunGetsNoSuccessMessage)
{
    // A plan naming a field the tables do not have stops the pass.
    static const data::integrity::Plan broken { {}, { { "SO", { { "SONADA", 0, false, "" } } } } };
    setIntegrityPlan([]() -> const data::integrity::Plan& { return broken; });
    write("notas", { { { "NOTIPO", "1" }, { "NOTITULO", "Entrada" } } });
    EXPECT_FALSE(UT_INDEXAR(true));
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts()[0].startsWith(u"No se ha podido completar la comprobación de integridad"_s))
        << boxes.texts()[0].toStdString();
    // Nothing was changed: the loan book keeps its entry.
    EXPECT_EQ(loans().size(), 1u);
}

// A pass that fails on a full disk names the file that refused: a table it
// writes, or its own marker file.
TEST_F(IntegrityCommand, AFailedPassNamesTheFileThatRefused)
{
    struct Case {
        const char* file;
        const char* named;
    };
    for (const Case& c :
        { Case { "notas.dbf", "\"notas.dbf\"" }, Case { "integridad.pendiente", "\"integridad.pendiente\"" } }) {
        SCOPED_TRACE(c.file);
        write("software", { { { "SOTITULO", "Juego" }, { "SOCODIGO", "1" }, { "SOPRESTAD", "Eva" } } });
        ASSERT_TRUE(data::indexFolder(dir.path()).ok());
        boxes.clear();
        {
            const testsupport::DiskFull full({ dir / c.file });
            EXPECT_FALSE(callEntry(u"UT_INTEGRIDAD"_s, {}, false).toBool());
            EXPECT_GT(full.refused(), 0);
        }
        // The pass's own box (closing the tables that refused may say more).
        const QStringList pass = boxes.texts().filter(u"No se ha podido completar la comprobación de integridad"_s);
        ASSERT_EQ(pass.size(), 1) << boxes.texts().join(u" | "_s).toStdString();
        const QString said = pass.front();
        EXPECT_TRUE(said.startsWith(
            u"No se ha podido completar la comprobación de integridad: el fichero "_s + QString::fromLatin1(c.named)))
            << said.toStdString();
        EXPECT_TRUE(said.contains(u"el disco está lleno"_s)) << said.toStdString();
        std::filesystem::remove(data::integrity::pendingPassPath(dir.path()));
    }
}

TEST_F(IntegrityCommand, RunAloneItShowsItsOwnProgressDialog)
{
    write("software", { { { "SOTITULO", "Juego" }, { "SOCODIGO", "1" }, { "SOPRESTAD", "Eva" } } });
    ASSERT_TRUE(data::indexFolder(dir.path()).ok());
    QString label;
    // The label is written once the pass starts, after the dialog is shown.
    whenOnTop(
        u"Un momento por favor"_s, [&](QDialog* dlg) { label = textOf(dlg, 10); },
        [](QDialog* dlg) { return !textOf(dlg, 10).isEmpty(); });
    EXPECT_TRUE(callEntry(u"UT_INTEGRIDAD"_s, {}, false).toBool());
    EXPECT_EQ(label, u"Comprobando integridad"_s);
    EXPECT_EQ(loans().size(), 1u);
}

TEST_F(IntegrityCommand, TheCodeIsCheckedByTheCataloguesOwnCheckWhereThereIsOne)
{
    QStringList checked;
    defineEntry(u"SOCLAVE"_s, [&](const QVariantList& args) {
        checked << args.value(0).toString().trimmed() + u' ' + args.value(2).toString();
        const bool ok = args.value(0).toString().trimmed() != u"77"_s;
        return QVariant(QVariantList { ok, args.value(0).toString().trimmed().rightJustified(10, u'0') });
    });
    write("software", { { { "SOTITULO", "Juego" }, { "SOFECHA", "20240102" } } });
    whenOnTop(u"Código necesario"_s, [&](QDialog* dlg) {
        typeCode(dlg, u"77"_s);
        testsupport::pressButton(dlg, 1);
        EXPECT_TRUE(dlg->isVisible());
        typeCode(dlg, u"78"_s);
        testsupport::pressButton(dlg, 1);
    });
    EXPECT_TRUE(UT_INDEXAR(false));
    undefineEntry(u"SOCLAVE"_s);
    EXPECT_EQ(checked, (QStringList { u"77 add"_s, u"78 add"_s }));
    EXPECT_EQ(software().at(0).at("SOCODIGO"), "0000000078");
    ASSERT_EQ(loans().size(), 1u);
    EXPECT_EQ(loans()[0].at("NOCODIGO"), "0000000078");
    EXPECT_EQ(loans()[0].at("NOAQUIEN"), "");
}
