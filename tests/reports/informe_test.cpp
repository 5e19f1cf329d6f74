// The report dialog: its stored formats, the mending of damaged settings,
// and the choices made in the dialog itself (driven with real clicks and
// keys) surviving a close and a reopen through the settings file.
#include "platform/kit/controls.h"
#include "platform/kit/dialog.h"
#include "platform/kit/folder.h"
#include "platform/kit/ini.h"
#include "platform/kit/responder.h"
#include "platform/kit/xbrowse.h"
#include "qt_support.h"
#include "reports/environment.h"
#include "reports/informe.h"
#include "reports/recordsource.h"
#include "test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using reports::ReportColumns;
using reports::TInforme;

namespace {

ReportColumns threeColumns()
{
    ReportColumns c;
    c.add(u"AUNOMBRE"_s, u"Nombre"_s, 30);
    c.add(u"AUNACION"_s, u"Nacionalidad"_s, 15);
    c.add(u"AUNUMLIBR"_s, u"Libros"_s, 8, u"@E 999,999"_s, false);
    return c;
}

class InformeTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    QString ini = QString::fromStdString(dir.str()) + u"/kestrova.ini"_s;
    kit::ScriptedResponder boxes;

    InformeTest() { reports::environment().cIniFile = ini; }
    ~InformeTest() override { reports::environment().cIniFile.clear(); }

    void store(const QString& name, const QString& value)
    {
        kit::PrivateProfile(ini).write(u"Report"_s, u"AULI"_s + name, value);
    }
    QString stored(const QString& name) const
    {
        return kit::PrivateProfile(ini).readString(u"Report"_s, u"AULI"_s + name, u"<none>"_s);
    }

    std::unique_ptr<TInforme> open() { return TInforme::New(threeColumns(), u"AULI"_s, QStringList { u"Arial"_s }); }
};

TEST_F(InformeTest, FirstUseTakesTheCallersColumnsAndTheDefaults)
{
    auto d = open();
    EXPECT_EQ(d->aCampos, threeColumns().aCampos);
    EXPECT_EQ(d->aWidth, (QList<int> { 30, 15, 8 }));
    EXPECT_EQ(d->nRadio, 1);
    EXPECT_EQ(d->cTitulo1, QString(50, u' '));
    EXPECT_EQ(d->cPdfFile, u"listado.pdf"_s.leftJustified(50));
    EXPECT_EQ(d->cDlgTitle, u"Informes de escritores"_s);
    EXPECT_EQ(reports::formatReportFonts(d->fontChoices()), u"Courier New:10:Normal;"_s.repeated(3));
    EXPECT_EQ(reports::formatReportColumns(d->columns),
        u"AUNOMBRE:Nombre:30:S:NO:N;AUNACION:Nacionalidad:15:S:NO:N;AUNUMLIBR:Libros: 8:S:@E 999,999:N;"_s);
    EXPECT_TRUE(stored(u"Report"_s) == u"<none>"_s) << "reading creates no key";
}

TEST_F(InformeTest, DamagedStoredColumnsAreMended)
{
    struct Case {
        const char* name;
        QString stored;
        QString mended;
    };
    const QString all
        = u"AUNOMBRE:Nombre:30:S:NO:N;AUNACION:Nacionalidad:15:S:NO:N;AUNUMLIBR:Libros: 8:S:@E 999,999:N;"_s;
    const Case cases[] = {
        { "a stored order and hidden column",
            u"AUNUMLIBR:Libros: 5:S:@E 999,999:S;AUNOMBRE:Nombre:30:N:NO:N;AUNACION:Nacionalidad:15:S:NO:N;"_s,
            u"AUNUMLIBR:Libros: 5:S:@E 999,999:S;AUNOMBRE:Nombre:30:N:NO:N;AUNACION:Nacionalidad:15:S:NO:N;"_s },
        { "an unknown field is dropped", u"AUFOO:Foo:10:S:NO:N;"_s + all, all },
        { "a field named twice keeps its first entry", u"AUNACION:Nac:12:S:NO:N;AUNACION:Otra:20:N:NO:N;"_s,
            u"AUNACION:Nac:12:S:NO:N;AUNOMBRE:Nombre:30:S:NO:N;AUNUMLIBR:Libros: 8:S:@E 999,999:N;"_s },
        { "cut short: the missing columns come back", u"AUNACION:Nacionalidad:15:S:NO:N;AUNOM"_s,
            u"AUNACION:Nacionalidad:15:S:NO:N;AUNOMBRE:Nombre:30:S:NO:N;AUNUMLIBR:Libros: 8:S:@E 999,999:N;"_s },
        { "widths outside 1..99 and empty parts take the defaults",
            u"AUNOMBRE::0:S::N;AUNACION:Nacionalidad:x:S:NO:N;AUNUMLIBR:Libros:250:S:@E 999,999:N;"_s, all },
        { "nothing shown: the first column is",
            u"AUNOMBRE:Nombre:30:N:NO:N;AUNACION:Nacionalidad:15:N:NO:N;AUNUMLIBR:Libros: 8:N:@E 999,999:N;"_s,
            u"AUNOMBRE:Nombre:30:S:NO:N;AUNACION:Nacionalidad:15:N:NO:N;AUNUMLIBR:Libros: 8:N:@E 999,999:N;"_s },
        { "no separators at all", u";;;:::;"_s, all },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store(u"Report"_s, c.stored);
        EXPECT_EQ(reports::formatReportColumns(open()->columns), c.mended);
    }
}

TEST_F(InformeTest, DamagedFontsRadioAndNamesFallBack)
{
    store(u"RptFont"_s, u"Arial:12:Negrita Cursiva;:abc:;"_s);
    store(u"Radio"_s, u"x"_s);
    store(u"Titulo1"_s, QString(80, u'T'));
    auto d = open();
    const auto fonts = d->fontChoices();
    EXPECT_EQ(fonts[0].face, u"Arial"_s);
    EXPECT_EQ(fonts[1].size, u"abc"_s);
    EXPECT_EQ(fonts[2].face, u"Courier New"_s);
    const QFont bold = reports::reportFont(fonts[0]);
    EXPECT_TRUE(bold.bold() && bold.italic());
    EXPECT_EQ(bold.pointSize(), 12);
    EXPECT_EQ(reports::reportFont(fonts[1]).pointSize(), 10); // not a number
    EXPECT_FALSE(reports::reportFont(fonts[2]).bold() || reports::reportFont(fonts[2]).italic());
    EXPECT_EQ(d->nRadio, 1);
    EXPECT_EQ(d->cTitulo1.size(), 50);
}

TEST(InformeRules, PdfNamesCaptionsAndComputedColumns)
{
    EXPECT_EQ(reports::PDFFILEVALID(u"libros   "_s), u"libros.pdf"_s);
    EXPECT_EQ(reports::PDFFILEVALID(u"Libros.PdF"_s), u"Libros.PdF"_s);
    EXPECT_EQ(reports::PDFFILEVALID(u"   "_s), u"listado.pdf"_s);
    EXPECT_EQ(reports::informeCaption(u"LI"_s), u"Informes de libros"_s);
    EXPECT_EQ(reports::informeCaption(u"AGO"_s), u"Informes de centros de compras"_s);
    EXPECT_EQ(reports::informeCaption(u"XX"_s), QString());

    reports::MemorySource rows(
        { u"SOENTORNO6"_s, u"SODEMO"_s, u"NOTIPO"_s }, { { 3.0, true, 2.0 }, { 9.0, false, 0.0 } });
    const auto env = reports::computedColumn(u"SO01"_s);
    const auto demo = reports::computedColumn(u"SO02"_s);
    const auto type = reports::computedColumn(u"NO01"_s);
    ASSERT_TRUE(env && demo && type);
    EXPECT_FALSE(reports::computedColumn(u"@E 999"_s));
    EXPECT_EQ(reports::computedValue(*env, rows), u"Linux"_s);
    EXPECT_EQ(reports::computedValue(*demo, rows), u"Sí"_s);
    EXPECT_EQ(reports::computedValue(*type, rows), u"Disco"_s);
    rows.skip(1);
    EXPECT_EQ(reports::computedValue(*env, rows), QString()); // outside the names
    EXPECT_EQ(reports::computedValue(*demo, rows), u"No"_s);
    rows.skip(1);
    EXPECT_EQ(reports::computedValue(*demo, rows), QString()); // no record

    // A software's environment stored as 0 (before it had one) reads as the
    // first, as its window shows it; no other code reads 0 as a name.
    reports::MemorySource zeros({ u"SOENTORNO6"_s, u"NOTIPO"_s }, { { 0.0, 0.0 } });
    EXPECT_EQ(reports::computedValue(*env, zeros), u"DOS"_s);
    EXPECT_EQ(reports::computedValue(*type, zeros), QString());
}

// The dialog on screen: choices made with clicks and keys survive a close
// with "&Previsualizar" and come back in the next dialog of the key.
TEST_F(InformeTest, DialogChoicesSurviveACloseAndReopen)
{
    auto d = open();
    d->Dialog();
    ASSERT_TRUE(d->dialog() && d->dialog()->isValid());
    d->oRadio = new kit::TRadMenu(d->firstPage(), kit::bind(d->nRadio), { 100 });
    d->Folders();
    EXPECT_EQ(d->dialog()->windowTitle(), u"Informes de escritores"_s);
    bool accepted = false;
    testsupport::driveModal([&] { accepted = d->Activate(); },
        [&](QDialog* dlg) {
            dlg->activateWindow();
            QApplication::setActiveWindow(dlg);
            d->oFld->setCurrent(1);
            QWidget* page = d->oFld->page(1);
            auto* grid = d->oLbx;
            // Row 2 (Nacionalidad): hidden, moved up, width 5.
            grid->goToKey(2);
            QTest::mouseClick(kit::findControl(page, 204), Qt::LeftButton);
            QTest::mouseClick(kit::findControl(page, 201), Qt::LeftButton);
            auto* width = qobject_cast<QLineEdit*>(kit::findControl(page, 211));
            width->setFocus();
            width->selectAll();
            QTest::keyClicks(width, u"5"_s);
            QTest::keyClick(width, Qt::Key_Tab);
            // Row 3 (Libros): totalled; row 2 (Nombre, no picture) cannot be.
            grid->goToKey(3);
            auto* total = qobject_cast<QCheckBox*>(kit::findControl(page, 212));
            EXPECT_TRUE(total->isEnabled());
            QTest::mouseClick(total, Qt::LeftButton, {}, QPoint(4, total->height() / 2));
            grid->goToKey(2);
            EXPECT_FALSE(total->isEnabled());
            // Row 1 is now the hidden column: it can be shown, not hidden.
            grid->goToKey(1);
            d->oLbx->setFocus();
            kit::evalWhens(page);
            EXPECT_TRUE(kit::findControl(page, 203)->isEnabled());
            EXPECT_FALSE(kit::findControl(page, 204)->isEnabled());

            d->oFld->setCurrent(2);
            QWidget* fonts = d->oFld->page(2);
            auto* title = qobject_cast<QLineEdit*>(kit::findControl(fonts, 200));
            title->setFocus();
            QTest::keyClicks(title, u"Mis escritores"_s);
            QTest::keyClick(title, Qt::Key_Tab);
            qobject_cast<QComboBox*>(kit::findControl(fonts, 223))->setCurrentText(u"Negrita Cursiva"_s);
            qobject_cast<QComboBox*>(kit::findControl(fonts, 214))->setCurrentText(u"14"_s);

            d->oFld->setCurrent(3);
            auto* pdf = qobject_cast<QLineEdit*>(kit::findControl(d->oFld->page(3), 200));
            pdf->setFocus();
            pdf->selectAll();
            QTest::keyClicks(pdf, u"autores"_s);
            QTest::keyClick(pdf, Qt::Key_Tab);
            EXPECT_EQ(pdf->text().trimmed(), u"autores.pdf"_s);
            QTest::mouseClick(d->dialog()->control(101), Qt::LeftButton);
        });
    ASSERT_TRUE(accepted);
    EXPECT_EQ(d->nDevice, TInforme::Preview);
    d->End();

    EXPECT_EQ(stored(u"Report"_s),
        u"AUNACION:Nacionalidad: 5:N:NO:N;AUNOMBRE:Nombre:30:S:NO:N;AUNUMLIBR:Libros: 8:S:@E 999,999:S;"_s);
    EXPECT_EQ(stored(u"RptFont"_s), u"Courier New:14:Normal;Courier New:10:Normal;Courier New:10:Negrita Cursiva;"_s);
    EXPECT_EQ(stored(u"Titulo1"_s), u"Mis escritores"_s);
    EXPECT_EQ(stored(u"PdfFile"_s), u"autores.pdf"_s);
    EXPECT_EQ(stored(u"Radio"_s), u"1"_s);

    auto again = open();
    EXPECT_EQ(again->aCampos, (QStringList { u"AUNACION"_s, u"AUNOMBRE"_s, u"AUNUMLIBR"_s }));
    EXPECT_EQ(again->aShow, (QList<bool> { false, true, true }));
    EXPECT_EQ(again->aWidth, (QList<int> { 5, 30, 8 }));
    EXPECT_EQ(again->aTotal, (QList<bool> { false, false, true }));
    EXPECT_EQ(again->cTitulo1.trimmed(), u"Mis escritores"_s);
    EXPECT_EQ(again->acEstilo[2], u"Negrita Cursiva"_s);
    EXPECT_EQ(again->cPdfFile.trimmed(), u"autores.pdf"_s);
}

TEST_F(InformeTest, CancelWritesNothingAndADisabledStoredKindFallsBack)
{
    store(u"Radio"_s, u"2"_s);
    auto d = open();
    d->Dialog();
    ASSERT_TRUE(d->dialog()->isValid());
    QWidget* page = d->firstPage();
    // A page of two kinds whose second is disabled (a receipt of a book not lent).
    auto* second = new QRadioButton(page);
    second->setObjectName(u"id101"_s);
    d->oRadio = new kit::TRadMenu(page, kit::bind(d->nRadio), { 100, 101 });
    d->oRadio->enableOption(2, false);
    d->Folders();
    EXPECT_EQ(d->nRadio, 1);
    bool accepted = true;
    testsupport::driveModal([&] { accepted = d->Activate(); },
        [&](QDialog*) { QTest::mouseClick(d->dialog()->control(103), Qt::LeftButton); });
    EXPECT_FALSE(accepted);
    EXPECT_EQ(stored(u"Report"_s), u"<none>"_s);
}

TEST_F(InformeTest, EveryReportKeyHasItsCaptionAndFirstPage)
{
    // Key, caption, radio ids of the first page in kind order.
    struct Key {
        const char16_t* key;
        const char16_t* caption;
        QList<int> radios;
    };
    const Key keys[] = {
        { u"LI", u"Informes de libros", { 100, 101, 103, 120, 105, 107, 109, 111, 113, 116, 117, 119 } },
        { u"MU", u"Informes de discos", { 100, 101, 103, 122, 105, 107, 109, 120, 111, 113, 116, 117, 119 } },
        { u"CN", u"Informes de canciones", { 100, 101, 107, 103, 105 } },
        { u"VI", u"Informes de videos", { 100, 101, 103, 122, 105, 107, 109, 111, 113, 115, 118, 119, 121 } },
        { u"SO", u"Informes de software", { 100, 101, 103, 114, 105, 107, 110, 111, 113 } },
        { u"IN", u"Informes de direcciones de internet", { 100, 101, 103, 105, 108 } },
        { u"NO", u"Informes de recordatorios de préstamos", { 100, 101, 102, 103, 104, 105, 107, 110 } },
        { u"AULI", u"Informes de escritores", { 100 } },
        { u"AUVF", u"Informes de directores de fotografía", { 100 } },
        { u"EDSO", u"Informes de compañías de software", { 100 } },
        { u"CLVI", u"Informes de colecciones de videos", { 100 } },
        { u"MAIN", u"Informes de materias de internet", { 100 } },
        { u"UBSO", u"Informes de ubicaciones de software", { 100 } },
        { u"CA", u"Informes de categorías de ocio", { 100 } },
        { u"ID", u"Informes de idiomas", { 100 } },
        { u"AGP", u"Informes de propietarios de ejemplares", { 100 } },
        { u"AGC", u"Informes de la agenda de contactos", { 100 } },
        { u"AGO", u"Informes de centros de compras", { 100 } },
        { u"SM", u"Informes de soportes de discos", { 100 } },
    };
    for (const Key& k : keys) {
        const QString key = QString::fromUtf16(k.key);
        SCOPED_TRACE(key.toStdString());
        auto d = TInforme::New(threeColumns(), key, QStringList());
        EXPECT_EQ(d->cDlgTitle, QString::fromUtf16(k.caption));
        d->Dialog();
        ASSERT_TRUE(d->dialog() && d->dialog()->isValid());
        ASSERT_TRUE(d->oFld->TEST_pageLoaded(0));
        d->oRadio = new kit::TRadMenu(d->firstPage(), kit::bind(d->nRadio), k.radios);
        for (int n = 1; n <= static_cast<int>(k.radios.size()); ++n)
            EXPECT_NE(d->oRadio->button(n), nullptr) << n;
        for (int page = 1; page < 4; ++page)
            EXPECT_TRUE(d->oFld->TEST_pageLoaded(page)) << page;
    }
    // Every key of the other reference lists has a first page too.
    for (const char16_t* key : { u"AUMI", u"AUMC", u"AUMD", u"AUVD", u"AUVA", u"EDLI", u"EDDI", u"EDVI", u"CLLI",
             u"CLDI", u"MALI", u"MADI", u"MAVI", u"MASO", u"UBLI", u"UBDI", u"UBVI" }) {
        EXPECT_FALSE(reports::informeCaption(QString::fromUtf16(key)).isEmpty());
        EXPECT_FALSE(kit::findTemplate(u"INFORME1"_s + QString::fromUtf16(key)).isEmpty());
    }
}

} // namespace
