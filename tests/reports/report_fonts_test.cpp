// The report faces when they are not installed: the dialog's font lists
// show the face a report uses, and the report prints it in an installed face
// of the same widths, so its columns keep their layout.
#include "platform/kit/controls.h"
#include "platform/kit/dialog.h"
#include "platform/kit/folder.h"
#include "platform/kit/responder.h"
#include "reports/environment.h"
#include "reports/informe.h"
#include "reports/reportfonts.h"
#include "test_support.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using reports::TInforme;

namespace {

TEST(ReportFonts, ListsOfferTheFacesInUseAmongTheInstalledOnes)
{
    // Names are trimmed and duplicates are merged case-insensitively, keeping the spelling of the
    // face in use ("arial" beats the installed "Arial"). The result is sorted alphabetically,
    // ignoring case.
    EXPECT_EQ(
        reports::offeredFaces({ u"DejaVu Sans"_s, u"arial"_s }, { u"Courier New   "_s, u"Arial"_s, u"Courier New"_s }),
        (QStringList { u"arial"_s, u"Courier New"_s, u"DejaVu Sans"_s }));
    // An empty installed name is not offered.
    EXPECT_EQ(reports::offeredFaces({ u"DejaVu Sans"_s }, { u""_s }), QStringList { u"DejaVu Sans"_s });
    // Lookup ignores case. A face with no known metric twin yields an empty list.
    EXPECT_EQ(reports::metricSubstitutes(u"courier new"_s).value(0), u"Liberation Mono"_s);
    EXPECT_EQ(reports::metricSubstitutes(u"Arial"_s).value(0), u"Liberation Sans"_s);
    EXPECT_EQ(reports::metricSubstitutes(u"Times New Roman"_s).value(0), u"Liberation Serif"_s);
    EXPECT_TRUE(reports::metricSubstitutes(u"DejaVu Sans"_s).isEmpty());
}

TEST(ReportFonts, AMissingFaceMakesAFontOfTheSameWidths)
{
    // The description is face, size and style, and the style "Negrita" must make the font bold.
    // The family keeps the stored face, not its substitute.
    const QFont font = reports::reportFont({ u"Courier New"_s, u"10"_s, u"Negrita"_s });
    EXPECT_EQ(font.family(), u"Courier New"_s);
    EXPECT_TRUE(font.bold());
    // Qt keeps the names in lower case.
    EXPECT_EQ(QFont::substitutes(u"Courier New"_s).value(0).toLower(), u"liberation mono"_s);
    EXPECT_EQ(QFont::substitutes(u"Times New Roman"_s).value(0).toLower(), u"liberation serif"_s);
    const QStringList installed = QFontDatabase::families();
    // The resolved family proves the substitution only on a machine that lacks Courier New and has
    // Liberation Mono, so other machines skip.
    if (installed.contains(u"Courier New"_s) || !installed.contains(u"Liberation Mono"_s))
        GTEST_SKIP() << "needs Liberation Mono without Courier New (fonts-liberation)";
    EXPECT_EQ(QFontInfo(font).family(), u"Liberation Mono"_s);
    EXPECT_TRUE(QFontInfo(font).fixedPitch());
    // Courier's widths: every letter 0.6 of the size.
    QFont sized = font;
    // At 100 pixels a Courier-width letter must advance exactly 60 pixels.
    sized.setPixelSize(100);
    EXPECT_EQ(QFontMetrics(sized).horizontalAdvance(u"B"_s), 60);
}

TEST(ReportFonts, TheDialogShowsStoredFacesThatAreNotInstalled)
{
    testsupport::TempDir dir;
    // The dialog's settings go to a file in a temporary folder, and the path is cleared at the end
    // so later tests start without one.
    reports::environment().cIniFile = QString::fromStdString(dir.str()) + u"/kestrova.ini"_s;
    kit::ScriptedResponder boxes;
    reports::ReportColumns columns;
    columns.add(u"AUNOMBRE"_s, u"Nombre"_s, 30);
    auto d = TInforme::New(columns, u"AULI"_s, QStringList { u"DejaVu Sans"_s, u"DejaVu Sans Mono"_s });
    // The face for the second list is set before the dialog is built, so that list must show a
    // face that is not installed.
    d->acFont[1] = u"Arial"_s;
    d->Dialog();
    ASSERT_TRUE(d->dialog() && d->dialog()->isValid());
    // The radio menu is set up before Folders(), which builds the font lists checked below.
    d->oRadio = new kit::TRadMenu(d->firstPage(), kit::bind(d->nRadio), { 100 });
    d->Folders();
    const char* faces[] = { "Courier New", "Arial", "Courier New" };
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(d->aoFont[i], nullptr);
        // Lists 0 and 2 show Courier New, list 1 the stored Arial. Each list still offers the
        // installed faces given to New.
        EXPECT_EQ(d->aoFont[i]->combo()->currentText(), QString::fromLatin1(faces[i]));
        EXPECT_TRUE(d->aoFont[i]->items().contains(u"DejaVu Sans Mono"_s));
    }
    // Choosing an installed face stores it.
    QComboBox* title = d->aoFont[0]->combo();
    // Selecting an entry in the combo box must write the face back into acFont[0] through its
    // binding.
    title->setCurrentIndex(title->findText(u"DejaVu Sans Mono"_s));
    EXPECT_EQ(d->acFont[0], u"DejaVu Sans Mono"_s);
    reports::environment().cIniFile.clear();
}

} // namespace
