// What an item form does around its save, driven through the books window
// as a user does: a save the disk refuses keeps the form open and leaves
// the item, the loan book and the usage counters as they were, and says so
// in Spanish every time; a list entry renamed from a picker opened in the
// form reaches the item the form then saves.
#include "books_form_support.h"
#include "disk_full.h"
#include "test_support.h"

#include "platform/kit/get.h"
#include "platform/kit/responder.h"
#include "reference/refforms.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kSubjectA = u"Zeta Materia Uno"_s;
const QString kSubjectB = u"Zeta Materia Dos"_s;

class ItemSave : public bookstest::BooksFormTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startOnBooks(sampleBooks()));
        ASSERT_NO_FATAL_FAILURE(addEntry("MA", "MATIPO", "L", "MAMATERIA", kSubjectA, "MANUMLIBR", 3));
        ASSERT_NO_FATAL_FAILURE(addEntry("MA", "MATIPO", "L", "MAMATERIA", kSubjectB, "MANUMLIBR", 0));
        if (OAGET())
            OAGET()->markChanged({ u"MaLi"_s });
        (void)books().goTop();
        goToBook(bookText("LITITULO"));
    }

    virtual std::uint32_t sampleBooks() const { return 12; }

    int subjectCount(const QString& name) { return counterOf("MA", "MAMATERIA", name, "MANUMLIBR", "MATIPO", "L"); }

    // The books table's files, as the disk holds them.
    std::vector<std::filesystem::path> bookFiles() const
    {
        const std::filesystem::path dbf = books().path();
        return { dbf, books().memoPath(), books().indexPath() };
    }

    // A field of record `recno` as the books' data file holds it, whatever
    // the open table keeps in memory: read from a copy, without its index.
    QString onDisk(std::uint32_t recno, const char* field) const
    {
        const testsupport::TempDir copy;
        const std::filesystem::path dbf = copy / books().path().filename();
        std::filesystem::copy_file(books().path(), dbf);
        std::filesystem::copy_file(books().memoPath(), copy / books().memoPath().filename());
        auto t = dbf::Table::open(dbf, { dbf::Access::readOnly, true });
        if (!t.ok())
            return QString::fromStdString(t.status().toString());
        if (const dbf::Status s = (*t)->goTo(recno); !s.ok())
            return QString::fromStdString(s.toString());
        return textOf(**t, field);
    }
};

// A change the disk refuses: the item, the loan book and the counters stay
// as they were, the form stays open with what was typed, and each press of
// "Aceptar" says why in the program's words. Once the disk takes it again,
// the same form saves everything.
TEST_F(ItemSave, ARefusedSaveChangesNothingAndIsSaidEachTime)
{
    ASSERT_NO_FATAL_FAILURE(setBook([&](dbf::Table& t) {
        ASSERT_TRUE(t.putText("LIMATERIA", kit::toAnsi(kSubjectA)).ok());
        ASSERT_TRUE(t.putText("LIPRESTAD", "").ok());
        ASSERT_TRUE(t.putDate("LIFECHAPR", dbf::Date {}).ok());
        ASSERT_TRUE(t.putMemo("LIOBSERV", "Notas de antes").ok());
    }));
    const std::uint32_t recno = books().recno();
    const QString title = bookText("LITITULO");
    const QStringList loans = loanEntries();
    const int count = bookCount();
    const QString typed = u"Titulo escrito por el usuario"_s;

    int saidBefore = 0;
    withForm(u"Modificar"_s, [&](QDialog* dlg) {
        typeInto(edit(dlg, 100), typed);
        typeInto(edit(dlg, 104), kSubjectB);
        // Lent from a date on: a new loan-book entry once saved.
        typeInto(edit(page(dlg, 5), 102), u"02-03-2021"_s);
        auto* notes = qobject_cast<QPlainTextEdit*>(kit::findControl(page(dlg, 2), 100));
        ASSERT_NE(notes, nullptr);
        QTest::mouseClick(notes->viewport(), Qt::LeftButton);
        QTest::keyClicks(notes->viewport(), u" y de ahora"_s);

        boxes.clear();
        {
            const testsupport::DiskFull full(bookFiles());
            for (int press = 1; press <= 2; ++press) {
                SCOPED_TRACE(press);
                click(dlg, nullptr, 1);
                ASSERT_TRUE(dlg->isVisible());
                // Each press is told, in Spanish, with the cause.
                ASSERT_EQ(boxes.texts().size(), press);
                const QString said = boxes.texts().last();
                EXPECT_TRUE(said.startsWith(u"No se ha podido guardar la ficha."_s)) << said.toStdString();
                EXPECT_TRUE(said.contains(u"el disco está lleno"_s)) << said.toStdString();
                EXPECT_FALSE(said.contains(u"No space"_s)) << said.toStdString();
                EXPECT_FALSE(said.contains(u"cannot"_s)) << said.toStdString();
                // The form shows what the user typed.
                EXPECT_EQ(edit(dlg, 100)->text().trimmed(), typed);
                EXPECT_EQ(edit(dlg, 104)->text().trimmed(), kSubjectB);
                // Nothing moved.
                EXPECT_EQ(subjectCount(kSubjectA), 3);
                EXPECT_EQ(subjectCount(kSubjectB), 0);
                EXPECT_EQ(loanEntries(), loans);
                EXPECT_EQ(books().recno(), recno);
                EXPECT_EQ(bookText("LITITULO"), title);
                EXPECT_EQ(bookText("LIMATERIA"), kSubjectA);
                auto memo = books().memo("LIOBSERV");
                ASSERT_TRUE(memo.ok());
                EXPECT_EQ(*memo, "Notas de antes");
            }
            EXPECT_GT(full.refused(), 0);
        }
        saidBefore = static_cast<int>(boxes.texts().size());
        click(dlg, nullptr, 1);
        EXPECT_FALSE(dlg->isVisible());
    });
    // Saved once the disk took it: the receipt question was the only box.
    ASSERT_EQ(boxes.texts().size(), saidBefore + 1);
    EXPECT_EQ(boxes.texts().last(), u"¿Desea imprimir el justificante de préstamo?"_s);
    EXPECT_EQ(bookCount(), count);
    ASSERT_NO_FATAL_FAILURE(goToBook(typed));
    EXPECT_EQ(books().recno(), recno);
    EXPECT_EQ(bookText("LIMATERIA"), kSubjectB);
    auto memo = books().memo("LIOBSERV");
    ASSERT_TRUE(memo.ok());
    EXPECT_EQ(*memo, "Notas de antes y de ahora");
    EXPECT_EQ(subjectCount(kSubjectA), 2);
    EXPECT_EQ(subjectCount(kSubjectB), 1);
    EXPECT_EQ(loanEntries().size(), loans.size() + 1);
}

// The same refusal twice in one form: the second press is told as the
// first was, never taken for a save that went through.
TEST_F(ItemSave, ASecondRefusalLikeTheFirstIsToldToo)
{
    withForm(u"Modificar"_s, [&](QDialog* dlg) {
        typeInto(edit(dlg, 100), u"Titulo que no cabe"_s);
        // Notes that need room the disk has not: each press fails alike.
        auto* notes = qobject_cast<QPlainTextEdit*>(kit::findControl(page(dlg, 2), 100));
        ASSERT_NE(notes, nullptr);
        QTest::mouseClick(notes->viewport(), Qt::LeftButton);
        QTest::keyClicks(notes->viewport(), u"Notas sin sitio"_s);
        boxes.clear();
        {
            const testsupport::DiskFull full(bookFiles(), testsupport::FullDiskRefuses::growth);
            click(dlg, nullptr, 1);
            click(dlg, nullptr, 1);
        }
        EXPECT_EQ(boxes.texts().size(), 2);
        EXPECT_EQ(boxes.texts().value(0), boxes.texts().value(1));
        EXPECT_TRUE(dlg->isVisible());
        click(dlg, nullptr, 2);
    });
}

// A new book the disk refuses leaves no book behind, counts nothing and
// keeps the form open. (The books' index, whose write failed, refuses work
// until the tables are opened again: the engine's own rule, so the record
// the engine holds for the append is what is looked at here.)
TEST_F(ItemSave, ARefusedAdditionLeavesNoBook)
{
    const std::uint32_t records = books().lastRec();
    withForm(u"Nuevo"_s, [&](QDialog* dlg) {
        typeInto(edit(dlg, 100), u"Un libro que no cabe"_s);
        typeInto(edit(dlg, 104), kSubjectA);
        boxes.clear();
        {
            const testsupport::DiskFull full(bookFiles());
            click(dlg, nullptr, 1);
        }
        ASSERT_TRUE(dlg->isVisible());
        ASSERT_EQ(boxes.texts().size(), 1);
        EXPECT_TRUE(boxes.texts().front().contains(u"el disco está lleno"_s)) << boxes.texts().front().toStdString();
        EXPECT_EQ(edit(dlg, 100)->text().trimmed(), u"Un libro que no cabe"_s);
        // The record the engine holds for the append, if any, is deleted.
        if (books().lastRec() > records) {
            EXPECT_EQ(books().recno(), books().lastRec());
            EXPECT_TRUE(books().deleted());
        }
        EXPECT_EQ(subjectCount(kSubjectA), 3);
        click(dlg, nullptr, 2);
    });
    EXPECT_EQ(subjectCount(kSubjectA), 3);
}

// A full disk often takes a record rewritten in place and refuses only the
// page its index needs. The data file then holds what the user typed, which
// no put back can undo (the index refuses every write from then on): he is
// told that the book was saved and that the indexes must be rebuilt, and the
// counters follow the book the file holds.
class ItemSaveOnFullPages : public ItemSave {
protected:
    // Enough books for the index's pages to be full, as a collection in use
    // has them: a changed key needs a new page.
    std::uint32_t sampleBooks() const override { return 300; }
};

TEST_F(ItemSaveOnFullPages, ASaveWhoseIndexIsRefusedIsToldAsTheFileHoldsIt)
{
    ASSERT_NO_FATAL_FAILURE(setBook([&](dbf::Table& t) {
        ASSERT_TRUE(t.putText("LIMATERIA", kit::toAnsi(kSubjectA)).ok());
        ASSERT_TRUE(t.putText("LIPRESTAD", "").ok());
        ASSERT_TRUE(t.putDate("LIFECHAPR", dbf::Date {}).ok());
    }));
    const std::uint32_t recno = books().recno();
    const QString typed = u"Titulo guardado sin su indice"_s;
    withForm(u"Modificar"_s, [&](QDialog* dlg) {
        typeInto(edit(dlg, 100), typed);
        typeInto(edit(dlg, 104), kSubjectB);
        boxes.clear();
        {
            const testsupport::DiskFull full(bookFiles(), testsupport::FullDiskRefuses::growth);
            click(dlg, nullptr, 1);
            EXPECT_GT(full.refused(), 0);
        }
        EXPECT_FALSE(dlg->isVisible());
        if (dlg->isVisible())
            click(dlg, nullptr, 2);
    });
    ASSERT_FALSE(boxes.texts().isEmpty());
    const QString said = boxes.texts().front();
    EXPECT_TRUE(said.startsWith(u"La ficha se ha guardado"_s)) << said.toStdString();
    EXPECT_TRUE(said.contains(u"Reindexar"_s)) << said.toStdString();
    EXPECT_TRUE(said.contains(u"\"libros.cdx\""_s)) << said.toStdString();
    EXPECT_TRUE(said.contains(u"el disco está lleno"_s)) << said.toStdString();
    EXPECT_FALSE(said.contains(u"No space"_s)) << said.toStdString();
    EXPECT_EQ(onDisk(recno, "LITITULO"), typed);
    EXPECT_EQ(onDisk(recno, "LIMATERIA"), kSubjectB);
    EXPECT_EQ(subjectCount(kSubjectA), 2);
    EXPECT_EQ(subjectCount(kSubjectB), 1);
}

// After that failure the index refuses every request: the window opens the
// table again once the save is over, and shows its records, not
// "Libros: 0 / 0" and an empty grid for the rest of the session. The index,
// left marked as being changed, no longer opens: the records are shown in
// the order they were saved in, and the user is told why and what mends it.
TEST_F(ItemSaveOnFullPages, AfterARefusedIndexTheWindowStillShowsTheBooks)
{
    const std::uint64_t total = *books().keyCount();
    const QString typed = u"Titulo guardado sin su indice"_s;
    withForm(u"Modificar"_s, [&](QDialog* dlg) {
        typeInto(edit(dlg, 100), typed);
        boxes.clear();
        {
            const testsupport::DiskFull full(bookFiles(), testsupport::FullDiskRefuses::growth);
            click(dlg, nullptr, 1);
            EXPECT_GT(full.refused(), 0);
        }
        if (dlg->isVisible())
            click(dlg, nullptr, 2);
    });
    QCoreApplication::processEvents();
    const QStringList said = boxes.texts();
    ASSERT_FALSE(said.isEmpty());
    EXPECT_TRUE(said.front().startsWith(u"La ficha se ha guardado"_s)) << said.join(u" | "_s).toStdString();

    kit::TXBrowse* grid = window()->grid();
    ASSERT_NE(window()->table(), nullptr);
    EXPECT_EQ(grid->keyCount(), qint64(total));
    const QString counter = window()->menu()->cTitle;
    const auto shown = QRegularExpression(u"(\\d+) +/ +(\\d+)"_s).match(counter);
    ASSERT_TRUE(shown.hasMatch()) << counter.toStdString();
    EXPECT_EQ(shown.captured(2).toULongLong(), total) << counter.toStdString();
    EXPECT_EQ(shown.captured(1).toLongLong(), grid->currentKey()) << counter.toStdString();
    EXPECT_GT(grid->currentKey(), 0) << counter.toStdString();
    // The saved book is the one the grid stands on, as the file holds it.
    EXPECT_EQ(textOf(*window()->table(), "LITITULO"), typed);

    // Whatever could be opened, the user has been told what stands.
    const dbf::Table& t = *window()->table();
    if (!t.index()) {
        EXPECT_TRUE(t.readOnly());
        EXPECT_TRUE(said.join(u'\n').contains(u"\"libros.cdx\""_s)) << said.join(u" | "_s).toStdString();
        EXPECT_TRUE(said.join(u'\n').contains(u"en el orden en que se guardaron"_s))
            << said.join(u" | "_s).toStdString();
        // A change is refused with that same cause, not a read-only file.
        boxes.clear();
        clickItem(u"Modificar"_s);
        ASSERT_EQ(boxes.texts().size(), 1) << boxes.texts().join(u" | "_s).toStdString();
        EXPECT_TRUE(boxes.texts().front().contains(u"\"libros.cdx\""_s)) << boxes.texts().front().toStdString();
    }
    // The grid moves over the books with the keys.
    const qint64 before = grid->currentKey();
    QTest::keyClick(grid->view(), before < grid->keyCount() ? Qt::Key_Down : Qt::Key_Up);
    EXPECT_EQ(grid->currentKey(), before < grid->keyCount() ? before + 1 : before - 1);
}

// Renaming the book's writer from the picker opened in the form: the
// cascade rewrites every book of the writer, this one included, and the
// form, where the writer was left as it was, saves the new name, so the
// writer's counter still counts every book that cites it.
TEST_F(ItemSave, AWriterRenamedFromThePickerReachesTheBookSaved)
{
    // Typed with plain keys: the test's keyboard has no accents.
    const QString writer = u"Oscar Marin Perez"_s;
    const QString renamed = u"Oscar Marin Perez II"_s;
    // The real pickers and forms of the lists, with their cascades.
    reference::registerReferenceForms();
    ASSERT_NO_FATAL_FAILURE(addEntry("AU", "AUCATEGOR", "E", "AUNOMBRE", writer, "AUNUMEJEM", 3));
    if (OAGET())
        OAGET()->markChanged({ u"AuLi"_s });
    // Three books of the writer; the form edits the second.
    std::vector<QString> titles;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(books().goTo(static_cast<std::uint32_t>(i + 1)).ok());
        titles.push_back(bookText("LITITULO"));
        ASSERT_NO_FATAL_FAILURE(
            setBook([&](dbf::Table& t) { ASSERT_TRUE(t.putText("LIAUTOR", kit::toAnsi(writer)).ok()); }));
    }
    ASSERT_TRUE(books().goTo(2).ok());
    window()->grid()->refresh();
    const QString typed = u"Titulo cambiado con el escritor"_s;

    QString shownAfterPicker;
    withForm(u"Modificar"_s, [&](QDialog* dlg) {
        typeInto(edit(dlg, 100), typed);
        renameAuthorFromPicker(dlg, 112, writer, renamed);
        shownAfterPicker = edit(dlg, 103)->text().trimmed();
        click(dlg, nullptr, 1);
    });
    EXPECT_EQ(shownAfterPicker, renamed);
    for (const QString& t : titles) {
        SCOPED_TRACE(t.toStdString());
        ASSERT_NO_FATAL_FAILURE(goToBook(t == titles[1] ? typed : t));
        EXPECT_EQ(bookText("LIAUTOR"), renamed);
    }
    EXPECT_EQ(countWhere(books(), [&](dbf::Table& t) { return textOf(t, "LIAUTOR") == writer; }), 0);
    EXPECT_EQ(counterOf("AU", "AUNOMBRE", renamed, "AUNUMEJEM", "AUCATEGOR", "E"), 3);
}

// The "->" button beside the code proposes the next code even while the
// field holds a code its check refused: leaving the field for the button
// runs no check.
TEST_F(ItemSave, TheNextCodeButtonReplacesARefusedCode)
{
    ASSERT_TRUE(books().goTo(1).ok());
    const QString taken = bookText("LICODIGO");
    ASSERT_FALSE(taken.isEmpty());
    ASSERT_TRUE(books().goTo(2).ok());
    window()->grid()->refresh();
    const int count = bookCount();
    QString proposed, afterButton;
    withForm(u"Duplicar"_s, [&](QDialog* dlg) {
        QLineEdit* code = edit(dlg, 101);
        proposed = code->text().trimmed();
        boxes.clear();
        typeInto(code, taken);
        ASSERT_EQ(boxes.texts(), QStringList { u"Código de libro ya registrado."_s });
        EXPECT_TRUE(code->hasFocus());
        click(dlg, nullptr, 111);
        afterButton = code->text().trimmed();
        EXPECT_TRUE(code->hasFocus());
        // No further refusal on the way to the button.
        EXPECT_EQ(boxes.texts().size(), 1);
        click(dlg, nullptr, 1);
        EXPECT_FALSE(dlg->isVisible());
    });
    EXPECT_FALSE(proposed.isEmpty());
    EXPECT_EQ(afterButton, proposed);
    EXPECT_EQ(bookCount(), count + 1);
    EXPECT_EQ(bookText("LICODIGO"), proposed);
}

// "de&volver" follows the loan fields as they are typed, as the loan
// indicator does: a digit of a date, or a borrower's name even while the
// list refuses it, turns it on; emptied fields turn it off. It gives back a
// refused borrower too.
TEST_F(ItemSave, TheGiveBackButtonFollowsTheLoanFieldsAsTyped)
{
    ASSERT_NO_FATAL_FAILURE(setBook([&](dbf::Table& t) {
        ASSERT_TRUE(t.putText("LIPRESTAD", "").ok());
        ASSERT_TRUE(t.putDate("LIFECHAPR", dbf::Date {}).ok());
    }));
    const QStringList loans = loanEntries();
    withForm(u"Modificar"_s, [&](QDialog* dlg) {
        QWidget* loan = page(dlg, 5);
        auto* giveBack = qobject_cast<QAbstractButton*>(kit::findControl(loan, 101));
        ASSERT_NE(giveBack, nullptr);
        EXPECT_FALSE(giveBack->isEnabled());
        QLineEdit* date = edit(loan, 102);
        typeInto(date, u"0"_s, false);
        EXPECT_TRUE(date->hasFocus());
        EXPECT_TRUE(giveBack->isEnabled());
        QTest::keyClick(date, Qt::Key_Backspace);
        EXPECT_FALSE(giveBack->isEnabled());

        QLineEdit* borrower = edit(loan, 100);
        boxes.clear();
        typeInto(borrower, u"Nadie Registrado"_s);
        // The list has no such contact: asked, answered no, the focus back.
        ASSERT_EQ(boxes.texts().size(), 1);
        EXPECT_TRUE(borrower->hasFocus());
        EXPECT_TRUE(giveBack->isEnabled());
        boxes.pushAnswer(true);
        QTest::mouseClick(giveBack, Qt::LeftButton);
        QCoreApplication::processEvents();
        ASSERT_EQ(boxes.texts().size(), 2);
        EXPECT_EQ(boxes.texts().last(), u"¿Desea anotar la devolución del libro?"_s);
        EXPECT_TRUE(borrower->text().trimmed().isEmpty());
        EXPECT_FALSE(giveBack->isEnabled());
        click(dlg, nullptr, 1);
        EXPECT_FALSE(dlg->isVisible());
    });
    EXPECT_TRUE(bookText("LIPRESTAD").isEmpty());
    EXPECT_EQ(loanEntries(), loans);
}

} // namespace
