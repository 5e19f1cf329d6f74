// A new book while every write to the books' files fails (a full disk):
// each press of "Aceptar" is told in one box, with the cause and the file,
// however many presses the user makes, and the form stays open with what
// was typed.
#include "books_form_support.h"
#include "disk_full.h"

#include "platform/kit/responder.h"

#include <QLineEdit>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

class ItemAddFull : public bookstest::BooksFormTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startOnBooks(12)); }

    std::vector<std::filesystem::path> bookFiles() const
    {
        return { books().path(), books().memoPath(), books().indexPath() };
    }
};

TEST_F(ItemAddFull, EachPressIsToldInOneBox)
{
    const QString typed = u"Un libro que no cabe"_s;
    QString code;
    withForm(u"Nuevo"_s, [&](QDialog* dlg) {
        typeInto(edit(dlg, 100), typed);
        code = edit(dlg, 101)->text().trimmed();
        {
            const testsupport::DiskFull full(bookFiles());
            for (int press = 1; press <= 3; ++press) {
                SCOPED_TRACE(press);
                boxes.clear();
                click(dlg, nullptr, 1);
                ASSERT_TRUE(dlg->isVisible());
                ASSERT_EQ(boxes.texts().size(), 1) << boxes.texts().join(u" | "_s).toStdString();
                const QString said = boxes.texts().front();
                EXPECT_TRUE(said.contains(u"el disco está lleno"_s)) << said.toStdString();
                EXPECT_TRUE(said.contains(u"libros."_s)) << said.toStdString();
                EXPECT_EQ(edit(dlg, 100)->text().trimmed(), typed);
                EXPECT_EQ(edit(dlg, 101)->text().trimmed(), code);
            }
        }
        click(dlg, nullptr, 2);
    });
}

} // namespace
