// The reference lists' pickers and delete, driven with the mouse and keys
// through their entries; the tables are read back afterwards.
#include "reference/refforms.h"
#include "reference_support.h"

#include "data/loanbook.h"
#include "platform/dbf/date.h"

#include "platform/kit/responder.h"
#include "platform/kit/xbrowse.h"
#include "qt_support.h"
#include "reference/namecheck.h"
#include "shell/app.h"
#include "shell/common.h"
#include "shell/entrypoints.h"
#include "shell/settings.h"

#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using reference::RefList;

namespace {

// Looks up the reference list for a table alias and a kind, such as u"AU" with u'E' for the
// writers. The expectation records a failure in the running test when no list matches.
const RefList& list(const char16_t* alias, char16_t kind)
{
    const RefList* r = reference::findRefList(QString::fromUtf16(alias), QChar(kind));
    EXPECT_NE(r, nullptr);
    return *r;
}

// Wraps a widget or other QObject pointer so it can go among an entry's QVariant arguments. A
// nullptr gives a variant that holds a null QObject*, which is how an argument is passed as empty.
QVariant object(QObject* o) { return QVariant::fromValue(o); }

// Returns the first TXBrowse found among the dialog's descendants, or null when there is none.
kit::TXBrowse* gridOf(QDialog* dlg) { return dlg->findChild<kit::TXBrowse*>(); }

// The names the grid shows, top to bottom, read from the model the grid
// paints from.
QStringList shownNames(kit::TXBrowse* grid)
{
    QStringList names;
    QAbstractItemModel* model = grid->view()->model();
    // The name is read from the last column, which is where every picker in these tests shows it.
    const int column = model->columnCount() - 1;
    for (int row = 0; row < model->rowCount(); ++row)
        names << model->data(model->index(row, column)).toString().trimmed();
    return names;
}

void doubleClickRow(kit::TXBrowse* grid, int row)
{
    QTableView* view = grid->view();
    // Takes the centre of the row's last cell, so the double click lands inside that row however
    // wide the other columns are.
    const QRect r = view->visualRect(view->model()->index(row, view->model()->columnCount() - 1));
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, r.center());
}

// Acts on the modal dialog titled `title` as soon as it is on screen, from
// the event loop, without blocking whatever opens it.
void whenShown(const QString& title, std::function<void(QDialog*)> act)
{
    // Both timers are on the heap because they must outlive this call. The elapsed timer is freed
    // through the timer's destroyed signal, and the timer frees itself after it fires for the last
    // time.
    auto* timer = new QTimer;
    auto* waited = new QElapsedTimer;
    waited->start();
    QObject::connect(timer, &QTimer::destroyed, [waited] { delete waited; });
    // The lambda copies the title and the action, since whenShown has returned long before it
    // runs.
    QObject::connect(timer, &QTimer::timeout, [timer, waited, title, act] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        const bool shown = dlg && dlg->isVisible() && dlg->windowTitle() == title;
        // Polls every 10 ms until the dialog is up. After 5000 ms it stops polling and reports the
        // failure once.
        if (!shown && waited->elapsed() < 5000)
            return;
        // Once only, and never after the test that asked has gone on.
        timer->stop();
        // Uses deleteLater because this slot is running inside the timer's own timeout.
        timer->deleteLater();
        if (!shown) {
            ADD_FAILURE() << "never shown: " << title.toStdString();
            return;
        }
        // Activated first, so that the keys the action sends reach this dialog.
        QApplication::setActiveWindow(dlg);
        act(dlg);
    });
    timer->start(10);
}

QVariant drive(const QString& entry, const QVariantList& args, const std::function<void(QDialog*)>& act)
{
    QVariant result;
    // The entry's return value is stored only once the modal loop it opened has closed. That is
    // why the result is captured by reference and returned after driveModal.
    testsupport::driveModal([&] { result = callEntry(entry, args); },
        [&](QDialog* dlg) {
            QApplication::setActiveWindow(dlg);
            // Waits for activation, so that keyboard events sent by act are not lost.
            EXPECT_TRUE(QTest::qWaitForWindowActive(dlg));
            act(dlg);
        });
    return result;
}

class RefPickerTest : public ::testing::Test {
public:
    void SetUp() override
    {
        reference::registerReferenceForms();
        // Three writers (kind E) and one composer (kind C) are added, so a writers' picker must
        // list Ana, Luis and Zoe and leave Bea out. The record numbers are kept for reading the
        // rows back later.
        luis = reftest::add("AU", { { "AUCATEGOR", u"E"_s }, { "AUNOMBRE", u"Luis"_s } });
        ana = reftest::add("AU", { { "AUCATEGOR", u"E"_s }, { "AUNOMBRE", u"Ana"_s } });
        reftest::add("AU", { { "AUCATEGOR", u"C"_s }, { "AUNOMBRE", u"Bea"_s } });
        zoe = reftest::add("AU", { { "AUCATEGOR", u"E"_s }, { "AUNOMBRE", u"Zoe"_s } });
        // The collection gets 12 volumes. putNumber writes to the record that add has just
        // appended, and commit stores it.
        grandes = reftest::add("CL", { { "CLTIPO", u"L"_s }, { "CLNOMBRE", u"Grandes"_s } });
        EXPECT_TRUE(reftest::table("CL").putNumber("CLTOMOS", 12).ok());
        EXPECT_TRUE(reftest::table("CL").commit().ok());
        // The book names its author "LUIS" in capitals. The delete test still expects this field
        // to be blanked, so the cascade is checked to match regardless of case.
        bookLuis = reftest::add("LI", { { "LITITULO", u"Uno"_s }, { "LIAUTOR", u"LUIS"_s } });
        bookZoe = reftest::add("LI", { { "LITITULO", u"Dos"_s }, { "LIAUTOR", u"Zoe"_s } });
        // A disc by Luis in another table. It must survive the deletion of the writer Luis.
        discLuis = reftest::add("MU", { { "MUTITULO", u"Tres"_s }, { "MUAUTOR", u"Luis"_s } });
    }
    void TearDown() override { reference::setAddNowForm({}); }

    // Members are built before SetUp runs, so the data folder and the scripted message-box
    // responder are ready when rows are added. The responder records each box's text and answers
    // from a queue.
    reftest::DataFolder folder;
    kit::ScriptedResponder boxes;
    std::uint32_t luis = 0, ana = 0, zoe = 0, grandes = 0, bookLuis = 0, bookZoe = 0, discLuis = 0;
};

TEST_F(RefPickerTest, PicksByDoubleClickOrAcceptAndCancelsByEscOrCancel)
{
    // Four ways to close the picker. The first two choose the second row, which is Luis in the
    // order Ana, Luis, Zoe. The last two cancel.
    enum class End { DoubleClickSecond, DownThenAccept, Escape, Cancel };
    struct Case {
        const char* what;
        End end;
        QVariant expected;
    };
    // The grid opens on its first row, Ana. One Down therefore reaches Luis, the same row the
    // double click on row 1 hits. The cancelling cases expect an invalid variant.
    const Case cases[] = {
        { "double click", End::DoubleClickSecond, u"Luis"_s },
        { "down, then Aceptar", End::DownThenAccept, u"Luis"_s },
        { "Esc", End::Escape, QVariant() },
        { "Cancelar", End::Cancel, QVariant() },
    };
    const RefList& writers = list(u"AU", u'E');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh field, so text left by an earlier case cannot pass for a pick.
        QLineEdit field;
        field.show();
        QStringList shown;
        QString title;
        // Arguments: no starting name, the calling field, and the kind E.
        const QVariant picked = drive(u"AUTABAUX"_s, { QString(), object(&field), u"E"_s }, [&](QDialog* dlg) {
            title = dlg->windowTitle();
            kit::TXBrowse* grid = gridOf(dlg);
            ASSERT_NE(grid, nullptr);
            shown = shownNames(grid);
            switch (c.end) {
            case End::DoubleClickSecond:
                doubleClickRow(grid, 1);
                break;
            case End::DownThenAccept:
                QTest::keyClick(grid->view(), Qt::Key_Down);
                // Button 1 accepts and button 2 cancels, as the case names show.
                testsupport::pressButton(dlg, 1);
                break;
            case End::Escape:
                QTest::keyClick(grid->view(), Qt::Key_Escape);
                break;
            case End::Cancel:
                testsupport::pressButton(dlg, 2);
                break;
            }
        });
        EXPECT_EQ(title, writers.pickerTitle);
        // Only the writers, in name order; the composer is not among them.
        EXPECT_EQ(shown, (QStringList { u"Ana"_s, u"Luis"_s, u"Zoe"_s }));
        EXPECT_EQ(picked, c.expected);
        // An invalid QVariant converts to an empty string, so the cancelling cases expect the
        // field to stay empty.
        EXPECT_EQ(field.text(), c.expected.toString());
        EXPECT_TRUE(boxes.texts().isEmpty());
    }
}

TEST_F(RefPickerTest, OpensBelowTheCallingField)
{
    QLineEdit field;
    field.setGeometry(100, 80, 200, 24);
    field.show();
    QPoint at, expected;
    drive(u"AUTABAUX"_s, { QString(), object(&field), u"E"_s }, [&](QDialog* dlg) {
        // Computed once the field is on screen. 536 by 314 is the picker's size, which the
        // Pictures test checks.
        expected = ADJUSTWND(&field, 536, 314);
        // The position may be set after the dialog is shown, so the test waits up to 2000 ms for
        // it.
        testsupport::waitUntil([&] { return dlg->pos() == expected; }, 2000);
        at = dlg->pos();
        testsupport::pressButton(dlg, 2);
    });
    EXPECT_EQ(at, expected);
}

TEST_F(RefPickerTest, OpensWithTheNamedEntryAmongItsNeighbours)
{
    // Forty writers: the picker opened on one in the middle shows it in the
    // middle; on the last one, with the rows before it (never an empty list).
    for (int i = 1; i <= 40; ++i)
        reftest::add("AU", { { "AUCATEGOR", u"E"_s }, { "AUNOMBRE", u"Escritor %1"_s.arg(i, 2, 10, QChar(u'0')) } });
    struct Case {
        const char* what;
        QString name;
    };
    const Case cases[] = { { "middle", u"Escritor 20"_s }, { "last", u"Zoe"_s }, { "first", u"Ana"_s } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qint64 top = 0, key = 0, count = 0;
        int visible = 0, row = -1;
        // The name goes in the first argument, with no field. The grid should open positioned on
        // that entry.
        drive(u"AUTABAUX"_s, { c.name, QVariant(), u"E"_s }, [&](QDialog* dlg) {
            kit::TXBrowse* grid = gridOf(dlg);
            ASSERT_NE(grid, nullptr);
            // Focus on the grid is the sign that the picker has finished positioning it.
            testsupport::waitUntil([&] { return grid->hasFocus(); }, 2000);
            top = grid->topKey();
            key = grid->currentKey();
            count = grid->keyCount();
            visible = grid->visibleRows();
            row = grid->currentRowOnScreen();
            testsupport::pressButton(dlg, 2);
        });
        ASSERT_GT(visible, 4);
        // 43 keys: Ana, Luis, Zoe and the forty padded "Escritor 01" to "Escritor 40". Bea is a
        // composer.
        ASSERT_EQ(count, 43);
        const qint64 maxTop = count - visible + 1;
        // Worked with 10 visible rows. Escritor 20 is key 21, so the top is 16. Zoe is key 43, and
        // 38 is clamped to maxTop 34, so the last row sits at the bottom. Ana is key 1, and -4 is
        // clamped to 1.
        const qint64 wantTop = std::clamp<qint64>(key - visible / 2, 1, maxTop);
        EXPECT_EQ(top, wantTop) << "key " << key;
        EXPECT_GE(row, 0);
    }
}

TEST_F(RefPickerTest, CollectionsHandBackTheirVolumes)
{
    QLineEdit name, volumes;
    const QVariant picked = drive(u"CLTABAUX"_s, { QString(), object(&name), u"L"_s, 0, object(&volumes) },
        [&](QDialog* dlg) { doubleClickRow(gridOf(dlg), 0); });
    // A collection hands back its name together with its volume count, which is 12 from SetUp. The
    // volumes field receives the count as text.
    EXPECT_EQ(picked, QVariant(QVariantList { u"Grandes"_s, 12 }));
    EXPECT_EQ(name.text(), u"Grandes"_s);
    EXPECT_EQ(volumes.text(), u"12"_s);

    // The C++ call the item forms use.
    QString chosen;
    int tomes = 0;
    bool ok = false;
    // Button 1 accepts the current row, which is the only collection, Grandes.
    testsupport::driveModal([&] { ok = reference::pick(list(u"CL", u'L'), chosen, nullptr, &tomes); },
        [&](QDialog* dlg) { testsupport::pressButton(dlg, 1); });
    EXPECT_TRUE(ok);
    EXPECT_EQ(chosen, u"Grandes"_s);
    EXPECT_EQ(tomes, 12);
}

TEST_F(RefPickerTest, ItsOwnNewAddsAndItsOwnDeleteCascades)
{
    const RefList& writers = list(u"AU", u'E');
    const RefList& genres = list(u"MA", u'M');
    // "Nuevo": the form opens over the picker; the entry accepted there is
    // the picker's current one.
    QString newCaption;
    const QVariant added = drive(u"AUTABAUX"_s, { QString(), QVariant(), u"E"_s }, [&](QDialog* dlg) {
        newCaption = dlg->findChild<QPushButton*>(u"id410"_s)->text();
        // Set up before the button is pressed, because the form is modal and pressing the button
        // blocks until it closes. The timer fires inside that nested loop.
        whenShown(writers.titleAdd, [](QDialog* form) {
            auto* name = form->findChild<QLineEdit*>(u"id100"_s);
            QTest::keyClicks(name, u"Bruno"_s);
            testsupport::pressButton(form, 1);
        });
        testsupport::pressButton(dlg, 410);
        // After the form closes, the grid shows the new writer in name order, between Ana and
        // Luis.
        EXPECT_EQ(shownNames(gridOf(dlg)), (QStringList { u"Ana"_s, u"Bruno"_s, u"Luis"_s, u"Zoe"_s }));
        // Accepting hands back the picker's current entry, which is now Bruno.
        testsupport::pressButton(dlg, 1);
    });
    EXPECT_EQ(newCaption, u"&Nuevo"_s);
    EXPECT_EQ(added, QVariant(u"Bruno"_s));

    // "Eliminar" on the entry the field names: asked with the name, the
    // books citing it are blanked, the discs (another kind) are not.
    boxes.pushAnswer(true);
    const QVariant afterDelete = drive(u"AUTABAUX"_s, { u"Luis"_s, QVariant(), u"E"_s }, [&](QDialog* dlg) {
        // Button 412 deletes the entry the picker opened on, which is Luis.
        testsupport::pressButton(dlg, 412);
        EXPECT_EQ(shownNames(gridOf(dlg)), (QStringList { u"Ana"_s, u"Bruno"_s, u"Zoe"_s }));
        QTest::keyClick(gridOf(dlg)->view(), Qt::Key_Escape);
    });
    EXPECT_FALSE(afterDelete.isValid());
    // The question is the list's text, a blank line (CRLF twice), and then the name.
    EXPECT_EQ(boxes.texts(), QStringList { writers.deleteQuestion + u"\r\n\r\nLuis"_s });
    EXPECT_EQ(reftest::read("LI", bookLuis, "LIAUTOR"), QString());
    EXPECT_EQ(reftest::read("LI", bookZoe, "LIAUTOR"), u"Zoe"_s);
    EXPECT_EQ(reftest::read("MU", discLuis, "MUAUTOR"), u"Luis"_s);

    // The subjects' picker names its first button in the feminine.
    drive(u"MATABAUX"_s, { QString(), QVariant(), QString(genres.kind) }, [&](QDialog* dlg) {
        newCaption = dlg->findChild<QPushButton*>(u"id410"_s)->text();
        testsupport::pressButton(dlg, 2);
    });
    EXPECT_EQ(newCaption, u"&Nueva"_s);
}

TEST_F(RefPickerTest, DeleteMovesToTheNextEntryOrTheNewLast)
{
    struct Case {
        const char* what;
        // A pointer to a member, so each case can name a record number that SetUp fills in later.
        std::uint32_t RefPickerTest::*entry;
        bool yes;
        QString currentAfter;
        QString bookZoeAfter;
    };
    // The cases share one table and run in order. The refusal leaves four writers. Deleting Ana
    // moves on to Luis. Deleting Zoe, the last, lands on the new last, Marta, and blanks Zoe's
    // book.
    const Case cases[] = {
        { "refused", &RefPickerTest::ana, false, u"Ana"_s, u"Zoe"_s },
        { "first of three", &RefPickerTest::ana, true, u"Luis"_s, u"Zoe"_s },
        { "the last", &RefPickerTest::zoe, true, u"Marta"_s, QString() },
    };
    // Marta sorts between Luis and Zoe, so Zoe stays last and has a row before her to fall back
    // to.
    reftest::add("AU", { { "AUCATEGOR", u"E"_s }, { "AUNOMBRE", u"Marta"_s } });
    const RefList& writers = list(u"AU", u'E');
    dbf::Table& au = reftest::table("AU");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The table is ordered by the list's name tag and placed on the case's record. AUBORRAR
        // then gets no name, and the question checked below shows which record it acted on.
        ASSERT_TRUE(au.selectOrder(writers.nameTag.toStdString()).ok());
        ASSERT_TRUE(au.goTo(this->*c.entry).ok());
        const QString name = reftest::read("AU", this->*c.entry, "AUNOMBRE");
        // Repositioned after the read, so the table is on the entry again whatever record the read
        // left it on.
        ASSERT_TRUE(au.goTo(this->*c.entry).ok());
        // Cleared so that texts() holds only this case's question.
        boxes.clear();
        boxes.pushAnswer(c.yes);
        callEntry(u"AUBORRAR"_s, { QVariant(), QVariant(), u"E"_s });
        EXPECT_EQ(boxes.texts(), QStringList { writers.deleteQuestion + u"\r\n\r\n"_s + name });
        ASSERT_FALSE(au.eof());
        // recno() is the record the table was left on after the deletion or the refusal.
        EXPECT_EQ(reftest::read("AU", au.recno(), "AUNOMBRE"), c.currentAfter);
        EXPECT_EQ(reftest::read("LI", bookZoe, "LIAUTOR"), c.bookZoeAfter);
        ASSERT_TRUE(au.goTo(this->*c.entry).ok());
        // A refused deletion leaves the flag clear. An accepted one marks the record deleted.
        EXPECT_EQ(au.deleted(), c.yes);
    }
    // A kind without entries says so and deletes nothing.
    boxes.clear();
    // No writer of kind F exists in this fixture, so the entry only shows the list's empty
    // message.
    ASSERT_TRUE(au.selectOrder(list(u"AU", u'F').nameTag.toStdString()).ok());
    ASSERT_TRUE(au.goTop().ok());
    callEntry(u"AUBORRAR"_s, { QVariant(), QVariant(), u"F"_s });
    EXPECT_EQ(boxes.texts(), QStringList { list(u"AU", u'F').emptyMessage });
}

TEST_F(RefPickerTest, WithoutAKindTheFormTakesTheKindOfTheTablesOrder)
{
    // The collection window passes grid, mode, menu and label: the kind is
    // the one whose names the table is ordered by.
    const RefList& composers = list(u"AU", u'C');
    dbf::Table& au = reftest::table("AU");
    // The composers' tag is cut to its first ten characters before it is selected as the order.
    ASSERT_TRUE(au.selectOrder(composers.nameTag.left(10).toStdString()).ok());
    QString title;
    const QVariant result
        = drive(u"AUFORM"_s, { object(nullptr), u"add"_s, object(nullptr), u"Compositores: "_s }, [&](QDialog* dlg) {
              title = dlg->windowTitle();
              QTest::keyClicks(dlg->findChild<QLineEdit*>(u"id100"_s), u"Falla"_s);
              testsupport::pressButton(dlg, 1);
          });
    EXPECT_EQ(result, QVariant(true));
    EXPECT_EQ(title, composers.titleAdd);
    // lastRec is the record the form appended. It gets category C from the order, not from any
    // argument.
    EXPECT_EQ(reftest::read("AU", au.lastRec(), "AUCATEGOR"), u"C"_s);
    EXPECT_EQ(reftest::read("AU", au.lastRec(), "AUNOMBRE"), u"Falla"_s);
}

TEST_F(RefPickerTest, ThePickerGridsKeysAddEditAndSearch)
{
    const RefList& writers = list(u"AU", u'E');
    QVariantList searched;
    int searches = 0;
    // Replaces the search entry with a recorder that counts calls and keeps their arguments. It is
    // removed after the loop.
    defineEntry(u"AUBUSCAR"_s, [&](const QVariantList& args) {
        ++searches;
        searched = args;
        return QVariant();
    });
    struct Case {
        const char* what;
        Qt::Key key;
        QString formTitle; // the form the key opens, empty for none
        int searches;
        QVariant typed;
    };
    // Insert opens the add form and Return opens the edit form. Shift+M sends the letter M to a
    // search. F5 does nothing.
    const Case cases[] = {
        { "Insert adds", Qt::Key_Insert, writers.titleAdd, 0, {} },
        { "Enter edits", Qt::Key_Return, writers.titleEdit, 0, {} },
        { "a letter searches", Qt::Key_M, QString(), 1, u"M"_s },
        { "a function key does nothing", Qt::Key_F5, QString(), 0, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        searches = 0;
        searched.clear();
        QString opened;
        drive(u"AUTABAUX"_s, { QString(), QVariant(), u"E"_s }, [&](QDialog* dlg) {
            // Set up before the key is sent, because the form is modal and blocks the key click
            // until it closes.
            if (!c.formTitle.isEmpty())
                whenShown(c.formTitle, [&](QDialog* form) {
                    opened = form->windowTitle();
                    testsupport::pressButton(form, 2);
                });
            kit::TXBrowse* grid = gridOf(dlg);
            // Shift makes the typed letter the capital M that the search case expects.
            QTest::keyClick(grid->view(), c.key, c.key == Qt::Key_M ? Qt::ShiftModifier : Qt::NoModifier);
            // Any form the key opened has already been cancelled by whenShown, so Esc reaches the
            // picker and closes it.
            QTest::keyClick(grid->view(), Qt::Key_Escape);
        });
        EXPECT_EQ(opened, c.formTitle);
        EXPECT_EQ(searches, c.searches);
        if (c.searches) {
            // Five arguments: the grid, the menu, the typed text, the kind, and a fifth that is
            // not checked.
            ASSERT_EQ(searched.size(), 5);
            EXPECT_NE(searched[0].value<QObject*>(), nullptr); // the picker's grid
            EXPECT_EQ(searched[1].value<QObject*>(), nullptr); // no side menu
            EXPECT_EQ(searched[2], c.typed);
            EXPECT_EQ(searched[3], QVariant(u"E"_s));
        }
    }
    undefineEntry(u"AUBUSCAR"_s);
}

// Pictures of the writers' picker and form over a few writers, saved where
// KESTROVA_SCREENSHOTS says (nothing otherwise).
TEST_F(RefPickerTest, Pictures)
{
    // Ten more writers, so the picture shows a full list.
    for (const char16_t* name : { u"Benito Pérez Galdós", u"Carmen Laforet", u"Emilia Pardo Bazán",
             u"Federico García Lorca", u"Miguel de Unamuno", u"Rosalía de Castro", u"Ramón María del Valle-Inclán",
             u"Rosa Chacel", u"Antonio Machado", u"Mercè Rodoreda" })
        reftest::add("AU", { { "AUCATEGOR", u"E"_s }, { "AUNOMBRE", QString::fromUtf16(name) } });
    reftest::add("AU",
        { { "AUCATEGOR", u"E"_s }, { "AUNOMBRE", u"Gloria Fuertes"_s }, { "AUMATERIA", u"Poesía"_s },
            { "AUDIRECC", u"Calle de la Luna 3"_s }, { "AULOCALI", u"Madrid"_s }, { "AUPAIS", u"España"_s } });
    // lastRec right after add is Gloria's record. The edit form below is opened on it.
    const std::uint32_t gloria = reftest::table("AU").lastRec();
    QLineEdit field;
    field.setGeometry(60, 60, 320, 24);
    field.show();
    QImage picker;
    drive(u"AUTABAUX"_s, { QString(), object(&field), u"E"_s }, [&](QDialog* dlg) {
        // Two Downs move the selection off the first row before the picture is taken.
        QTest::keyClick(gridOf(dlg)->view(), Qt::Key_Down);
        QTest::keyClick(gridOf(dlg)->view(), Qt::Key_Down);
        picker = dlg->grab().toImage();
        testsupport::pressButton(dlg, 2);
    });
    ASSERT_FALSE(picker.isNull());
    EXPECT_EQ(picker.size(), QSize(536, 314));
    testsupport::saveScreenshot(picker, u"refform-picker.png"_s);

    ASSERT_TRUE(reftest::table("AU").goTo(gloria).ok());
    QImage form;
    // In edit mode the form shows the record the table is on. Field id103 shows her locality.
    drive(u"AUFORM"_s, { QVariant(), u"edt"_s, u"E"_s }, [&](QDialog* dlg) {
        EXPECT_EQ(dlg->findChild<QLineEdit*>(u"id103"_s)->text().trimmed(), u"Madrid"_s);
        form = dlg->grab().toImage();
        testsupport::pressButton(dlg, 2);
    });
    ASSERT_FALSE(form.isNull());
    testsupport::saveScreenshot(form, u"refform-form.png"_s);

    // A contact of the address book, in its form.
    const std::uint32_t contact = reftest::add("AG",
        { { "PENOMBRE", u"Lucía Martín Gaite"_s }, { "PEPDIRECC", u"Calle del Pez 12, 3º B"_s },
            { "PEPLOCALI", u"Salamanca"_s }, { "PEPCODPOS", u"37001"_s }, { "PEPTELEFO1", u"923 555 014"_s },
            { "PEPEMAIL", u"lucia@example.org"_s }, { "PEPURL", u"https://example.org/lucia"_s } });
    dbf::Table& ag = reftest::table("AG");
    // The memo is converted with toAnsi before it is written. Both fields go to the contact just
    // added and are stored by commit.
    ASSERT_TRUE(ag.putMemo("PENOTAS", kit::toAnsi(u"Le presté la colección de Austral."_s)).ok());
    ASSERT_TRUE(ag.putDate("PEPFCHNAC", dbf::makeDate(1985, 3, 14)).ok());
    ASSERT_TRUE(ag.commit().ok());
    ASSERT_TRUE(ag.goTo(contact).ok());
    QImage contactForm;
    QString title;
    drive(u"AGFORM"_s, { QVariant(), u"edt"_s, u"C"_s }, [&](QDialog* dlg) {
        title = dlg->windowTitle();
        // The date is shown as day-month-year: 1985-03-14 becomes "14-03-1985".
        EXPECT_EQ(dlg->findChild<QLineEdit*>(u"id108"_s)->text(), u"14-03-1985"_s);
        contactForm = dlg->grab().toImage();
        testsupport::pressButton(dlg, 2);
    });
    EXPECT_EQ(title, u"Modificar un Contacto"_s);
    ASSERT_FALSE(contactForm.isNull());
    testsupport::saveScreenshot(contactForm, u"ref18-contact-form.png"_s);
}

TEST_F(RefPickerTest, ThePickerKeepsItsGridAndOnlyTheFormCountsAsOpen)
{
    testsupport::TempDir programFolder;
    // An application over a temporary program folder, installed with setOApp. Its nEdit count and
    // the settings that GETINI reads belong to this test. It is uninstalled at the end.
    TApplication app(QString::fromStdString(programFolder.str()));
    setOApp(&app);
    int editsInPicker = -1, editsInForm = -1, width = 0;
    drive(u"AUTABAUX"_s, { QString(), QVariant(), u"E"_s }, [&](QDialog* dlg) {
        // Read while only the picker is open, where 0 is expected.
        editsInPicker = app.nEdit;
        whenShown(list(u"AU", u'E').titleEdit, [&](QDialog* form) {
            editsInForm = app.nEdit;
            testsupport::pressButton(form, 2);
        });
        // Button 411 opens the edit form. The whenShown above reads nEdit while that form is up,
        // then cancels it.
        testsupport::pressButton(dlg, 411);
        // The width is changed before closing. The picker should save its grid state under Browse,
        // and the second opening reads 321 back.
        gridOf(dlg)->setColumnWidth(1, 321);
        testsupport::pressButton(dlg, 2);
    });
    EXPECT_EQ(editsInPicker, 0);
    EXPECT_EQ(editsInForm, 1);
    EXPECT_EQ(app.nEdit, 0);
    EXPECT_FALSE(GETINI(QString(), u"Browse"_s, u"AuLiEsAux-State"_s, QString()).isEmpty());
    drive(u"AUTABAUX"_s, { QString(), QVariant(), u"E"_s }, [&](QDialog* dlg) {
        width = gridOf(dlg)->columnWidth(1);
        testsupport::pressButton(dlg, 2);
    });
    EXPECT_EQ(width, 321);
    setOApp(nullptr);
}

TEST_F(RefPickerTest, ThePickersOfTheNewListsShowTheirListAndHandBackThePick)
{
    // Owners, contacts and purchase centres share one table; an entry may
    // be an owner and a purchase centre at once.
    auto person = [](const QString& name, bool owner, bool centre) {
        reftest::add("AG", { { "PENOMBRE", name } });
        EXPECT_TRUE(reftest::table("AG").putLogical("PEPROPIET", owner).ok());
        EXPECT_TRUE(reftest::table("AG").putLogical("PECOMPRAS", centre).ok());
        EXPECT_TRUE(reftest::table("AG").commit().ok());
    };
    person(u"Marta"_s, true, false);
    person(u"Pablo"_s, false, false);
    person(u"Carmen"_s, false, false);
    person(u"Tienda"_s, false, true);
    person(u"Mixta"_s, true, true);
    reftest::add("ID", { { "IDIOMA", u"Inglés"_s } });
    reftest::add("ID", { { "IDIOMA", u"Español"_s } });
    reftest::add("SM", { { "SMSOPORTE", u"Vinilo"_s } });
    reftest::add("CA", { { "TIPO", u"O"_s }, { "CATEGORIA", u"Teatro"_s } });
    reftest::add("CA", { { "TIPO", u"O"_s }, { "CATEGORIA", u"Cine"_s } });
    struct Case {
        const char* what;
        const char16_t* entry;
        QVariant kind; // left out when null
        QString title;
        QString header;
        QStringList shown;
    };
    // Each case double-clicks the last shown row. Owners lists those with the owner flag. Contacts
    // lists only those with neither flag. Purchase centres lists those with the centre flag, so
    // Mixta appears twice across the cases.
    const Case cases[] = {
        { "languages", u"IDTABAUX", QVariant(), u"Selección de Idiomas"_s, u"Idioma"_s, { u"Español"_s, u"Inglés"_s } },
        { "disc media", u"SMTABAUX", QVariant(), u"Selección de Soportes"_s, u"Soporte"_s, { u"Vinilo"_s } },
        { "categories, kind in lower case", u"CATABAUX", u"o"_s, u"Selección de Categorías de Ocio"_s, u"Categoría"_s,
            { u"Cine"_s, u"Teatro"_s } },
        { "owners", u"AGTABAUX", u"P"_s, u"Selección de Propietarios"_s, u"Nombre"_s, { u"Marta"_s, u"Mixta"_s } },
        { "contacts, role in lower case", u"AGTABAUX", u"c"_s, u"Selección de Contactos de la Agenda"_s, u"Nombre"_s,
            { u"Carmen"_s, u"Pablo"_s } },
        { "purchase centres without a role", u"CCTABAUX", QVariant(), u"Selección de Centros de Compra"_s, u"Nombre"_s,
            { u"Mixta"_s, u"Tienda"_s } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QLineEdit field;
        QVariantList args { QString(), object(&field) };
        // When the kind is null it is left out, so those entries get only two arguments.
        if (!c.kind.isNull())
            args << c.kind;
        QString title, header;
        QStringList shown;
        const QVariant picked = drive(QString::fromUtf16(c.entry), args, [&](QDialog* dlg) {
            title = dlg->windowTitle();
            kit::TXBrowse* grid = gridOf(dlg);
            QAbstractItemModel* model = grid->view()->model();
            header = model->headerData(model->columnCount() - 1, Qt::Horizontal).toString();
            shown = shownNames(grid);
            doubleClickRow(grid, static_cast<int>(c.shown.size()) - 1);
        });
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(header, c.header);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(picked, QVariant(c.shown.last()));
        EXPECT_EQ(field.text(), c.shown.last());
    }

    // Without its role the address book's picker does not open. A window is
    // shown (the Show event is sent at once, modal or not) before the entry
    // returns, so once it has returned nothing seen means nothing opened.
    class ShowWatch : public QObject {
    public:
        bool opened = false;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::Show && o->isWidgetType() && static_cast<QWidget*>(o)->isWindow()) {
                opened = true;
                QTimer::singleShot(0, static_cast<QWidget*>(o), &QWidget::close);
            }
            return false;
        }
    } watch;
    qApp->installEventFilter(&watch);
    // An empty role makes the entry return an invalid variant.
    EXPECT_FALSE(callEntry(u"AGTABAUX"_s, { u"Marta"_s, QVariant(), QString() }).isValid());
    qApp->removeEventFilter(&watch);
    EXPECT_FALSE(watch.opened);
}

TEST_F(RefPickerTest, AContactWithALoanIsNotDeletedFromItsPicker)
{
    // A contact who still has an item out is kept, and so are the book's
    // borrower and its loan-book entry: nothing is left lent to nobody.
    reftest::add("AG", { { "PENOMBRE", u"Pablo"_s } });
    reftest::add("AG", { { "PENOMBRE", u"Carmen"_s } });
    const std::uint32_t book
        = reftest::add("LI", { { "LICODIGO", u"L-6"_s }, { "LITITULO", u"Seis"_s }, { "LIPRESTAD", u"pablo"_s } });
    ASSERT_TRUE(reftest::table("LI").putDate("LIFECHAPR", dbf::makeDate(2024, 5, 6)).ok());
    ASSERT_TRUE(reftest::table("LI").commit().ok());
    const std::uint32_t loan
        = reftest::add("NO", { { "NOCODIGO", u"L-6"_s }, { "NOTITULO", u"Seis"_s }, { "NOAQUIEN", u"Pablo"_s } });
    ASSERT_TRUE(reftest::table("NO").putNumber("NOTIPO", 1).ok());
    ASSERT_TRUE(reftest::table("NO").putDate("NOFECHA", dbf::makeDate(2024, 5, 6)).ok());
    ASSERT_TRUE(reftest::table("NO").commit().ok());
    boxes.pushAnswer(true);
    QStringList after;
    drive(u"AGTABAUX"_s, { u"Pablo"_s, QVariant(), u"C"_s }, [&](QDialog* dlg) {
        // The deletion is attempted on Pablo, the entry the picker opened on. The only box shown
        // is the refusal.
        testsupport::pressButton(dlg, 412);
        after = shownNames(gridOf(dlg));
        testsupport::pressButton(dlg, 2);
    });
    ASSERT_EQ(boxes.texts().size(), 1);
    // The refusal quotes the contact's name and mentions the title of the item that is out.
    EXPECT_TRUE(boxes.texts().front().startsWith(u"No se puede borrar \"Pablo\""_s))
        << boxes.texts().front().toStdString();
    EXPECT_TRUE(boxes.texts().front().contains(u"Seis"_s)) << boxes.texts().front().toStdString();
    // Pablo is still listed after the refused deletion.
    EXPECT_EQ(after, (QStringList { u"Carmen"_s, u"Pablo"_s }));
    EXPECT_EQ(reftest::read("LI", book, "LIPRESTAD"), u"pablo"_s);
    EXPECT_EQ(reftest::read("NO", loan, "NOAQUIEN"), u"Pablo"_s);
    // The book is still out on its date, and its loan-book entry still
    // stands for it: returning it there ends the loan on both sides.
    dbf::Table& li = reftest::table("LI");
    dbf::Table& no = reftest::table("NO");
    ASSERT_TRUE(li.goTo(book).ok());
    EXPECT_TRUE(loanbook::isLent(li, loanbook::ItemType::Book));
    // Looks up the loan-book entry by item type, code and title. It must be the entry added above.
    dbf::Result<std::uint32_t> entry = loanbook::findEntry(no, loanbook::ItemType::Book, "L-6", "Seis");
    ASSERT_TRUE(entry.ok());
    EXPECT_EQ(*entry, loan);
    ASSERT_TRUE(no.goTo(loan).ok());
    // The loan book is placed on the loan first, and the entry is returned with the books table
    // alongside. After that the book no longer counts as lent.
    dbf::Result<loanbook::ReturnOutcome> returned = loanbook::returnEntry(no, li);
    ASSERT_TRUE(returned.ok());
    EXPECT_EQ(*returned, loanbook::ReturnOutcome::returned);
    ASSERT_TRUE(li.goTo(book).ok());
    EXPECT_FALSE(loanbook::isLent(li, loanbook::ItemType::Book));
}

} // namespace
