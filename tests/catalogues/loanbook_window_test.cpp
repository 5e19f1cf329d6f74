// The loan book window inside the running program, opened from each ribbon
// tab's "Préstamos" button over a folder of known loans (loanbook_support.h)
// and driven with real keys and clicks; the question boxes are answered by
// the scripted responder and the tables read back after each return.
#include "books_app.h"
#include "catalogues/prestamos.h"
#include "data/loanbook.h"
#include "datacmd/areas.h"
#include "loanbook_support.h"
#include "platform/kit/dialog.h"
#include "platform/kit/ini.h"
#include "platform/kit/printer.h"
#include "platform/kit/ribbonbar.h"
#include "reports/preview.h"
#include "shell/entrypoints.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTableView>
#include <QTimer>
#include <fstream>

using namespace Qt::Literals::StringLiterals;
using catalogue::CatalogueWindow;
using loanbook::ItemType;

namespace {

const QString kEmpty = u"No hay ningún préstamo registrado."_s;

class LoanBookWindowTest : public bookstest::BooksAppTest {
protected:
    void startOnLoans(int tab)
    {
        ASSERT_NO_FATAL_FAILURE(loanstest::writeLoanFolder(data));
        ASSERT_NO_FATAL_FAILURE(makeSettings());
        ASSERT_NO_FATAL_FAILURE(start());
        ASSERT_NO_FATAL_FAILURE(pressLoansButton(tab));
    }

    // The settings that point at the data folder already written.
    void makeSettings()
    {
        kit::PrivateProfile settings(ini);
        settings.write(u"Config"_s, u"Dbf"_s, QString::fromStdString(data.string()) + u'/');
        settings.write(u"Config"_s, u"Version"_s, u"7.5"_s);
    }

    // The "Préstamos" button of ribbon tab `tab` (1 books ... 4 software).
    void pressLoansButton(int tab)
    {
        auto* ribbon = app->oWndMain->findChild<kit::TRibbonBar*>();
        ASSERT_NE(ribbon, nullptr);
        QTest::mouseClick(ribbon, Qt::LeftButton, {}, ribbon->tabRect(tab).center());
        ASSERT_EQ(ribbon->selectedTab(), tab);
        for (kit::TRibbonGroup* group : ribbon->groups(tab))
            for (kit::TRibbonButton* b : group->buttons())
                if (b->text() == u"Préstamos"_s) {
                    QTest::mouseClick(b, Qt::LeftButton);
                    QCoreApplication::processEvents();
                    ASSERT_NE(loans(), nullptr) << boxes.texts().join(u"\n"_s).toStdString();
                    boxes.clear();
                    return;
                }
        FAIL() << "no loans button on tab " << tab;
    }

    // The open loan-book window, whatever its kind.
    static CatalogueWindow* loans()
    {
        CatalogueWindow* window = CatalogueWindow::open();
        return window && window->description().name == u"NOTAS"_s ? window : nullptr;
    }
    dbf::Table& notas() const { return *data::workAreas().find("NO"); }
    dbf::Table& items(ItemType type) const
    {
        return *data::workAreas().find(std::string(loanbook::itemFields(type).alias));
    }

    void key(Qt::Key k, Qt::KeyboardModifiers mods = {})
    {
        QTest::keyClick(loans()->grid()->view(), k, mods);
        QCoreApplication::processEvents();
    }

    // The grid's rows as "bitmap|title|code|borrower".
    QStringList rows() const
    {
        QStringList out;
        loans()->grid()->forEachRow([&](const QVariantList& v) {
            out << v.value(0).toString() + u'|' + v.value(2).toString().trimmed() + u'|'
                    + v.value(3).toString().trimmed() + u'|' + v.value(4).toString().trimmed();
            return true;
        });
        return out;
    }

    QString currentTitle() const { return kit::fromAnsi(dbf::trimRight(notas().text("NOTITULO"))); }

    // Moves the grid to the entry of that title (Home, then Down).
    void goToTitle(const QString& title)
    {
        key(Qt::Key_Home, Qt::ControlModifier);
        for (int i = 0; i < 20 && currentTitle() != title; ++i)
            key(Qt::Key_Down);
        ASSERT_EQ(currentTitle(), title);
    }

    void clickItem(const QString& caption)
    {
        ui::TVMenu* menu = loans()->menu();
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

    QString browse(const QString& key) const
    {
        return kit::PrivateProfile(ini).read(u"Browse"_s, key).value_or(u"<missing>"_s);
    }
};

TEST_F(LoanBookWindowTest, EachKindListsExactlyItsEntriesInTitleOrder)
{
    struct Case {
        int tab;
        QString label;
        QStringList rows;
    };
    const Case cases[] = {
        { 1, u"Libros prestados: "_s,
            { u"16_LIBROS|Abismo|0000000005|Ana"_s, u"16_LIBROS|Cien años||Berta"_s,
                u"16_LIBROS|Ensayo|0000000005|Carlos"_s, u"16_LIBROS|Perdido|0000000099|Dora"_s,
                u"16_LIBROS|Zafiro|0000000001|Ana"_s } },
        { 2, u"Discos prestados: "_s, { u"16_DISCOS|Disco uno|D1|Eva"_s } },
        { 3, u"Videos prestados: "_s, { u"16_VIDEOS|Otra|V2|Luis"_s, u"16_VIDEOS|Película|V1|Ana"_s } },
        { 4, u"Software prestado: "_s, { u"16_SOFTWARE|Editor|S1|Berta"_s } },
    };
    ASSERT_NO_FATAL_FAILURE(startOnLoans(1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        ASSERT_NO_FATAL_FAILURE(pressLoansButton(c.tab));
        EXPECT_EQ(loans()->container()->windowTitle(), u"Recordatorio de Préstamos"_s);
        EXPECT_EQ(rows(), c.rows);
        // The first opening starts on record 1 where the order holds it.
        auto position = notas().keyPosition();
        ASSERT_TRUE(position.ok());
        EXPECT_EQ(*position, c.tab == 1 ? 5u : 1u);
        EXPECT_EQ(loans()->menu()->cTitle,
            c.label + QString::number(*position).rightJustified(7, u' ') + u" / "_s
                + QString::number(c.rows.size()).rightJustified(7, u' '));
        EXPECT_EQ(loans()->tabs()->aPrompts, QStringList { u" Titulo "_s });
    }
    const QStringList headers = { u"Tipo"_s, u"Fch.Préstamo"_s, u"Título"_s, u"Codigo"_s, u"Destinatario"_s };
    for (int n = 1; n <= 5; ++n)
        EXPECT_EQ(loans()->grid()->column(n).header, headers[n - 1]);

    // Software keeps its window's state under the books' keys.
    key(Qt::Key_Escape);
    ASSERT_TRUE(testsupport::waitUntil([&] { return app->oDlg.isNull(); }));
    EXPECT_EQ(browse(u"NoLiAbm-Order"_s), u"1"_s);
    EXPECT_NE(browse(u"NoLiAbm-State"_s), u"<missing>"_s);
    EXPECT_EQ(browse(u"NoSoAbm-Order"_s), u"<missing>"_s);
    EXPECT_EQ(browse(u"NoViAbm-Order"_s), u"1"_s);
}

TEST_F(LoanBookWindowTest, AReturnClearsExactlyItsItemWhereCodesAreEmptyOrShared)
{
    ASSERT_NO_FATAL_FAILURE(startOnLoans(1));
    const QStringList before = loanstest::loansOf(items(ItemType::Book), ItemType::Book);

    // An empty code: the item without code of that title that is lent.
    ASSERT_NO_FATAL_FAILURE(goToTitle(u"Cien años"_s));
    boxes.pushAnswer(true);
    key(Qt::Key_Return);
    EXPECT_EQ(boxes.texts(), QStringList { u"¿Desea anotar la devolución de este Libro?\n\nCien años"_s });
    QStringList expected = before;
    expected[1] = u"Cien años||"_s;
    EXPECT_EQ(loanstest::loansOf(items(ItemType::Book), ItemType::Book), expected);
    // The next entry of the order is current, and the counter says so.
    EXPECT_EQ(currentTitle(), u"Ensayo"_s);
    EXPECT_EQ(loans()->menu()->cTitle, u"Libros prestados:       2 /       4"_s);

    // A code two books share: the one of the entry's title.
    ASSERT_NO_FATAL_FAILURE(goToTitle(u"Abismo"_s));
    boxes.clear();
    boxes.pushAnswer(true);
    key(Qt::Key_Delete);
    EXPECT_EQ(boxes.texts().size(), 1);
    expected[4] = u"Abismo||"_s;
    EXPECT_EQ(loanstest::loansOf(items(ItemType::Book), ItemType::Book), expected);
    EXPECT_EQ(loanstest::entriesOf(notas()),
        (QStringList { u"1|Zafiro"_s, u"1|Ensayo"_s, u"2|Disco uno"_s, u"3|Película"_s, u"3|Otra"_s, u"4|Editor"_s,
            u"1|Perdido"_s }));
    EXPECT_EQ(rows().size(), 3);

    // No lent book without its entry is left behind: the lent-items tag of
    // the books holds exactly the entries' books.
    dbf::Table& books = items(ItemType::Book);
    const std::uint32_t recno = books.recno();
    const int order = books.orderNumber();
    ASSERT_TRUE(books.selectOrder("PRESTADOS").ok());
    EXPECT_EQ(*books.keyCount(), 2u); // Zafiro, Ensayo
    ASSERT_TRUE(books.selectOrder(order).ok());
    ASSERT_TRUE(books.goTo(recno).ok());
    EXPECT_FALSE(std::filesystem::exists(data / "devolucion.pendiente"));
}

TEST_F(LoanBookWindowTest, AnEntryWhoseItemIsGoneStaysWithAMessageAndClearsNothing)
{
    ASSERT_NO_FATAL_FAILURE(startOnLoans(1));
    const QStringList before = loanstest::loansOf(items(ItemType::Book), ItemType::Book);
    const QStringList entries = loanstest::entriesOf(notas());
    ASSERT_NO_FATAL_FAILURE(goToTitle(u"Perdido"_s));
    loans()->menu()->cTitle = u"stale"_s;
    boxes.pushAnswer(true);
    // A double click on the row records the return too.
    QTableView* view = loans()->grid()->view();
    const int row = loans()->grid()->currentRowOnScreen();
    ASSERT_GE(row, 0);
    const QRect cell = view->visualRect(view->model()->index(row, 2));
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes.texts().size(), 2) << boxes.texts().join(u"\n"_s).toStdString();
    EXPECT_EQ(boxes.texts()[0], u"¿Desea anotar la devolución de este Libro?\n\nPerdido"_s);
    EXPECT_EQ(boxes.requests()[1].kind, kit::MessageKind::Alert);
    EXPECT_EQ(boxes.texts()[1],
        u"No se encontró el Libro en el fichero de libros. Por favor, reindexe los ficheros desde el menú "
        "'Utilidades'."_s);
    // Nothing is written: the entry stays, and stays current.
    EXPECT_EQ(loanstest::loansOf(items(ItemType::Book), ItemType::Book), before);
    EXPECT_EQ(loanstest::entriesOf(notas()), entries);
    EXPECT_EQ(rows().size(), 5);
    EXPECT_EQ(currentTitle(), u"Perdido"_s);
    EXPECT_EQ(loans()->menu()->cTitle, u"Libros prestados:       4 /       5"_s);
    EXPECT_FALSE(std::filesystem::exists(data / "devolucion.pendiente"));
}

TEST_F(LoanBookWindowTest, NoToTheQuestionChangesNothingButRefreshesTheCounter)
{
    ASSERT_NO_FATAL_FAILURE(startOnLoans(3));
    const QStringList items3 = loanstest::loansOf(items(ItemType::Video), ItemType::Video);
    const QStringList entries = loanstest::entriesOf(notas());
    loans()->menu()->cTitle = u"stale"_s;
    clickItem(u"Devolver"_s);
    EXPECT_EQ(boxes.texts(), QStringList { u"¿Desea anotar la devolución de este Vídeo?\n\nOtra"_s });
    EXPECT_EQ(loanstest::loansOf(items(ItemType::Video), ItemType::Video), items3);
    EXPECT_EQ(loanstest::entriesOf(notas()), entries);
    EXPECT_EQ(loans()->menu()->cTitle, u"Videos prestados:       1 /       2"_s);

    // Other keys do nothing: no search, no form.
    boxes.clear();
    key(Qt::Key_K);
    key(Qt::Key_Insert);
    EXPECT_TRUE(boxes.texts().isEmpty());
    EXPECT_EQ(loanstest::entriesOf(notas()), entries);
}

TEST_F(LoanBookWindowTest, OnceEveryEntryIsReturnedTheGuardStopsReturnAndPrint)
{
    ASSERT_NO_FATAL_FAILURE(startOnLoans(3));
    for (int i = 0; i < 2; ++i) {
        boxes.pushAnswer(true);
        key(Qt::Key_Return);
    }
    EXPECT_EQ(
        loanstest::loansOf(items(ItemType::Video), ItemType::Video), (QStringList { u"Película||"_s, u"Otra||"_s }));
    EXPECT_EQ(loans()->menu()->cTitle, u"Videos prestados:       0 /       0"_s);
    boxes.clear();
    key(Qt::Key_Return);
    clickItem(u"Devolver"_s);
    clickItem(u"Imprimir"_s);
    EXPECT_EQ(boxes.texts(), (QStringList { kEmpty, kEmpty, kEmpty }));
    EXPECT_EQ(app->nEdit, 0);
}

TEST_F(LoanBookWindowTest, AReturnCutShortBetweenItsTwoWritesIsFinishedAtTheNextStart)
{
    ASSERT_NO_FATAL_FAILURE(loanstest::writeLoanFolder(data));
    // The state a crash leaves: the disc's loan cleared, its entry still
    // there, the marker naming the entry.
    std::uint32_t entry = 0;
    {
        auto musica = loanstest::openTable(data / "musica.dbf");
        ASSERT_TRUE(musica);
        ASSERT_TRUE(musica->goTo(1).ok());
        ASSERT_TRUE(musica->putText("MUPRESTAD", "").ok());
        ASSERT_TRUE(musica->putDate("MUFCHPRES", dbf::Date {}).ok());
        ASSERT_TRUE(musica->commit().ok());
        auto notasFile = loanstest::openTable(data / "notas.dbf");
        ASSERT_TRUE(notasFile);
        auto found = loanbook::findEntry(*notasFile, ItemType::Disc, "D1", "Disco uno");
        ASSERT_TRUE(found.ok());
        entry = *found;
        ASSERT_GT(entry, 0u);
    }
    {
        std::ofstream marker(data / "devolucion.pendiente");
        marker << entry << " 2\n";
    }
    ASSERT_NO_FATAL_FAILURE(makeSettings());
    ASSERT_NO_FATAL_FAILURE(start(false));
    EXPECT_FALSE(std::filesystem::exists(data / "devolucion.pendiente"));
    // The repair is told, as every repair of the start-up is.
    ASSERT_EQ(boxes.requests().size(), 1u) << boxes.texts().join(u"\n---\n"_s).toStdString();
    EXPECT_EQ(boxes.requests().front().kind, kit::MessageKind::Info);
    EXPECT_EQ(boxes.requests().front().text,
        u"Kestrova se detuvo la última vez mientras modificaba los datos (un cierre forzado, un corte de luz...). "
        u"Antes de empezar se ha reparado lo que quedó a medias:\r\n\r\n- se ha terminado de registrar la "
        u"devolución de \u201cDisco uno\u201d, que se ha quitado del libro de préstamos."_s);
    ASSERT_NO_FATAL_FAILURE(pressLoansButton(2));
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(loanstest::entriesOf(notas()).size(), 8);
    EXPECT_EQ(loanstest::loansOf(items(ItemType::Disc), ItemType::Disc), QStringList { u"Disco uno||"_s });
}

TEST_F(LoanBookWindowTest, ImprimirPrintsTheLoansOfTheBorrowerChosenInTheDialog)
{
    if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed";
    // No printer: the preview lays pages out on a virtual A4 sheet.
    const kit::PrinterFactory previous = kit::setPrinterFactory([] { return std::unique_ptr<QPrinter>(); });
    ASSERT_NO_FATAL_FAILURE(startOnLoans(1));
    const std::uint32_t recno = notas().recno();
    boxes.pushAnswer(false); // the PDF is not opened

    int step = 0;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (step == 0) {
            auto* dlg = qobject_cast<kit::TDialog*>(QApplication::activeModalWidget());
            if (!dlg || !dlg->isVisible() || dlg->resourceName().compare(u"INFORME"_s, Qt::CaseInsensitive) != 0)
                return;
            step = 1;
            EXPECT_EQ(dlg->windowTitle(), u"Informes de recordatorios de préstamos"_s);
            auto* combo = dlg->findChild<QComboBox*>(u"id106"_s);
            auto* borrower = dlg->findChild<QRadioButton*>(u"id105"_s);
            if (!combo || !borrower) {
                ADD_FAILURE() << "no borrower controls";
                return;
            }
            EXPECT_FALSE(combo->isEnabled());
            QTest::mouseClick(borrower, Qt::LeftButton);
            EXPECT_TRUE(combo->isEnabled());
            EXPECT_EQ(combo->currentText(), u"Ana"_s);
            combo->setFocus();
            QTest::keyClick(combo, Qt::Key_Down);
            EXPECT_EQ(combo->currentText(), u"Berta"_s);
            QTest::mouseClick(dlg->control(101), Qt::LeftButton); // "&Previsualizar"
        } else if (step == 1) {
            reports::PreviewWindow* preview = reports::PreviewWindow::current();
            if (!preview || !preview->isVisible())
                return;
            step = 2;
            preview->button(reports::PreviewWindow::Pdf)->trigger();
            preview->button(reports::PreviewWindow::Exit)->trigger();
            poll.stop();
        }
    });
    poll.start();
    clickItem(u"Imprimir"_s);
    testsupport::waitUntil([&] { return step == 2 && !reports::PreviewWindow::current(); }, 60000);
    poll.stop();
    kit::setPrinterFactory(previous);
    ASSERT_EQ(step, 2);

    const QString pdf = app->cPdfPath + u"listado.pdf"_s;
    ASSERT_TRUE(QFile::exists(pdf)) << boxes.texts().join(u" | "_s).toStdString();
    QProcess p;
    p.start(u"pdftotext"_s, { u"-layout"_s, pdf, u"-"_s });
    p.waitForFinished(60000);
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    // Berta's loans, of every type, and nobody else's.
    EXPECT_TRUE(text.contains(u"Cien años"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"Editor"_s)) << text.toStdString();
    EXPECT_FALSE(text.contains(u"Zafiro"_s)) << text.toStdString();
    EXPECT_TRUE(QRegularExpression(u"Total préstamos:\\s+2\\b"_s).match(text).hasMatch()) << text.toStdString();
    // The window is as it was.
    EXPECT_EQ(app->nEdit, 0);
    EXPECT_EQ(notas().orderName(), "LIBROS");
    EXPECT_EQ(notas().recno(), recno);
    EXPECT_FALSE(notas().hasFilter());
    EXPECT_EQ(kit::PrivateProfile(ini).readString(u"Report"_s, u"NORadio"_s, QString()), u"6"_s);
}

} // namespace
