// A record card or a loan receipt is titled with its item and its own
// heading, while the dialog's titles stay the lists' ones: the lists printed
// after it, in the same dialog's settings, carry their own titles again.
#include "catalogue_print_support.h"
#include "catalogues/canciones_print.h"
#include "catalogues/discos_print.h"
#include "catalogues/internet_print.h"
#include "catalogues/libros_print.h"
#include "catalogues/software_print.h"
#include "catalogues/videos_print.h"

using namespace printtest;

namespace {

using SheetTitlesPrintTest = CataloguePrintTest;

// Runs over six catalogues and, for each, the card and the receipt. It prints the sheet from a
// dialog whose titles are set to list titles. It then opens a fresh dialog on the same description
// and checks that it starts with those list titles, and that its list prints them rather than the
// sheet's heading.
TEST_F(SheetTitlesPrintTest, ListsAfterACardOrAReceiptKeepTheirOwnTitles)
{
    using itemprint::Selection;
    const itemprint::PrintDescription* descriptions[] = { &booksPrintDescription(), &discsPrintDescription(),
        &songsPrintDescription(), &videosPrintDescription(), &softwarePrintDescription(), &internetPrintDescription() };
    for (const itemprint::PrintDescription* desc : descriptions) {
        for (Selection sheet : { Selection::Card, Selection::Receipt }) {
            // kindOf gives the report kind that prints this sheet; 0 means the description has no
            // such sheet, so that pair is skipped.
            const int sheetKind = desc->kindOf(sheet);
            if (sheetKind == 0)
                continue;
            // The sheet's own second title, which the sheet must print instead of the dialog's
            // cTitulo2.
            const QString heading = sheet == Selection::Card ? desc->card.title2 : desc->receipt.title2;
            SCOPED_TRACE((desc->alias + u' ' + heading).toStdString());
            // The sheet prints the current record of the description's work area, so the test
            // selects it and stands on the first record; its title field must be non-empty for the
            // contains check to mean anything.
            dbf::Table& t = table(desc->alias.toLatin1().constData());
            ASSERT_TRUE(data::workAreas().select(desc->alias.toStdString()).ok());
            ASSERT_TRUE(t.goTop().ok());
            ASSERT_FALSE(t.eof());
            const QString item = itemprint::fieldText(t, desc->titleField.toLatin1().constData());
            ASSERT_FALSE(item.isEmpty());

            const QString sheetFile = folder + u"/sheet.txt"_s;
            {
                // The braces end this dialog's lifetime before the second dialog is built from the
                // same description.
                auto informe = textDialog(*desc, sheetFile);
                informe->cTitulo1 = u"Mi colección"_s;
                informe->cTitulo2 = u"Lista de prueba"_s;
                // nRadio is set to the same kind that is passed to printChoice.
                informe->nRadio = sheetKind;
                itemprint::printChoice(*desc, *informe, kind(sheetKind));
            }
            const QString sheetText = fromCp437(testsupport::readFile(sheetFile));
            EXPECT_TRUE(sheetText.contains(heading)) << sheetText.toStdString();
            EXPECT_TRUE(sheetText.contains(item)) << sheetText.toStdString();
            // The dialog's list title must not leak onto the sheet.
            EXPECT_FALSE(sheetText.contains(u"Lista de prueba"_s)) << sheetText.toStdString();

            // The next dialog of the key starts with the lists' titles, and
            // its list prints them.
            const QString listFile = folder + u"/list.txt"_s;
            auto informe = textDialog(*desc, listFile);
            EXPECT_EQ(informe->cTitulo1.trimmed(), u"Mi colección"_s);
            EXPECT_EQ(informe->cTitulo2.trimmed(), u"Lista de prueba"_s);
            // Kind 1 prints a list, not a sheet.
            informe->nRadio = 1;
            itemprint::printChoice(*desc, *informe, kind(1));
            const QString listText = fromCp437(testsupport::readFile(listFile));
            EXPECT_TRUE(listText.contains(u"Lista de prueba"_s)) << listText.toStdString();
            // The list must not inherit the heading of the sheet printed before it.
            EXPECT_FALSE(listText.contains(heading)) << listText.toStdString();
        }
    }
}

} // namespace
