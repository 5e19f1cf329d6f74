// The printer printing goes to when the system has printers but no default
// one: the user picks one of them, the pick is kept in the settings file and
// serves until it is uninstalled; only with no printer installed is there
// nothing to print on, and a cancelled pick is not reported as no printer.
#include "platform/kit/ini.h"
#include "platform/kit/printer.h"
#include "platform/kit/printerchoice.h"
#include "platform/kit/responder.h"
#include "reports/environment.h"
#include "reports/informe.h"
#include "reports/report.h"
#include "test_support.h"

#include <QPrinter>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

class PrinterChoiceTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    QString ini = QString::fromStdString(dir.str()) + u"/kestrova.ini"_s;
    kit::InstalledPrinters system;
    QStringList offered; // what the last pick showed
    QString answer; // what the user picks
    int asked = 0;
    kit::ScriptedResponder boxes;

    PrinterChoiceTest()
    {
        reports::environment().cIniFile = ini;
        kit::setPrinterList([this] { return system; });
        kit::setPrinterPicker([this](const QStringList& names, const QString&) {
            ++asked;
            offered = names;
            return answer;
        });
        // The dialog's settings are where the pick is kept.
        (void)reports::TInforme::New({}, u"LI"_s, QStringList());
    }
    ~PrinterChoiceTest() override
    {
        kit::setPrinterList({});
        kit::setPrinterPicker({});
        kit::setPrinterMemory({});
        reports::environment().cIniFile.clear();
    }
    QString remembered() const { return kit::PrivateProfile(ini).readString(u"Config"_s, u"Printer"_s, u"<none>"_s); }
};

TEST_F(PrinterChoiceTest, WithoutADefaultTheUserPicksOnceAndThePickIsKept)
{
    system = { { u"Oficina"_s, u"Casa"_s }, {} };
    answer = u"Casa"_s;
    EXPECT_EQ(kit::chosenPrinterName(), u"Casa"_s);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(offered, (QStringList { u"Oficina"_s, u"Casa"_s }));
    EXPECT_EQ(remembered(), u"Casa"_s);
    // Asked once: the next prints go to the kept printer.
    EXPECT_EQ(kit::chosenPrinterName(), u"Casa"_s);
    EXPECT_EQ(asked, 1);
    // The kept printer uninstalled: asked again.
    system = { { u"Oficina"_s, u"Garaje"_s }, {} };
    answer = u"Garaje"_s;
    EXPECT_EQ(kit::chosenPrinterName(), u"Garaje"_s);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(remembered(), u"Garaje"_s);
    EXPECT_FALSE(kit::printerChoiceDeclined());
}

TEST_F(PrinterChoiceTest, ADefaultOrASinglePrinterIsUsedWithoutAsking)
{
    struct Case {
        const char* name;
        kit::InstalledPrinters printers;
        QString printer;
    };
    const Case cases[] = {
        { "the system's default", { { u"Oficina"_s, u"Casa"_s }, u"Oficina"_s }, u"Oficina"_s },
        { "the only printer", { { u"Casa"_s }, {} }, u"Casa"_s },
        { "none installed", { {}, {} }, QString() },
        { "a default that is gone, one printer", { { u"Casa"_s }, u"Vieja"_s }, u"Casa"_s },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        system = c.printers;
        EXPECT_EQ(kit::chosenPrinterName(), c.printer);
        EXPECT_FALSE(kit::printerChoiceDeclined());
    }
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(remembered(), u"<none>"_s);
}

// A cancelled pick prints nothing, keeps nothing, and is not told as "no
// printer installed"; with none installed that is said.
TEST_F(PrinterChoiceTest, ACancelledPickIsNotToldAsNoPrinter)
{
    // The real printer device path, not a test factory.
    const auto previous = kit::setPrinterFactory({});
    system = { { u"Oficina"_s, u"Casa"_s }, {} };
    answer.clear();
    reports::ReportSetup toPrinter;
    toPrinter.print = true;
    auto report = reports::TReport::New(toPrinter);
    ASSERT_TRUE(report);
    EXPECT_FALSE(report->lCreated);
    EXPECT_TRUE(kit::printerChoiceDeclined());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(remembered(), u"<none>"_s);
    EXPECT_EQ(boxes.texts(), QStringList());

    system = { {}, {} };
    report = reports::TReport::New(toPrinter);
    ASSERT_TRUE(report);
    EXPECT_FALSE(report->lCreated);
    EXPECT_EQ(boxes.texts(), QStringList { u"No hay ninguna impresora instalada."_s });
    kit::setPrinterFactory(previous);
}

} // namespace
