// The item catalogues as the tests that run one behaviour over each of them
// see them: the window, the table and its fields, the form's controls and
// the texts the program shows for that catalogue. A test over every
// catalogue takes one of these rows as its parameter; what is the same for
// all of them is written once in the test, what differs lives here.
#pragma once

#include "software_support.h"

#include "catalogues/discos.h"
#include "catalogues/videos.h"
#include "platform/kit/responder.h"

#include <QString>
#include <gtest/gtest.h>
#include <ostream>
#include <vector>

namespace cataloguetest {

using namespace Qt::Literals::StringLiterals;

// A reference list entry an item cites: the list's kind, name and counter
// fields, and the item's field that holds the name.
struct Cited {
    const char* alias;
    const char* kindField;
    const char* nameField;
    const char* counterField;
    const char* itemField;
    QString name;
    int count; // the counter before the test
};

struct ItemCatalogue {
    const char* name; // the test name's suffix
    QString button; // the ribbon button that opens the window
    QString window; // the window's list name
    const char* alias; // the work area
    std::uint32_t sampleBooks; // the sample folder's size (the other kinds follow it)
    QString label; // the counter title's start ("Libros: ")

    // Fields.
    const char* codeField;
    const char* titleField;
    const char* borrowerField;
    const char* loanDateField;

    // The loan book.
    int loanType; // this catalogue's item type
    int otherLoanType; // another catalogue's, for an entry that must be left alone
    const char* listKind; // the reference lists' kind letter of this catalogue
    const char* otherListKind; // another catalogue's
    QStringList cacheKeys; // the reference caches to drop after the lists change

    // The form.
    const char* folder; // the folder's object name
    int loanPage; // the loan page's index in it
    int codeButton; // the "->" button beside the code
    int loanMark; // the lent / not lent picture
    int picturePage; // the picture page's index
    const char* pictureField; // the picture's path
    // A plain text field of the form, neither code nor a cited name: its
    // page (-1: the form itself), its id and its table field.
    int plainPage;
    int plainId;
    const char* plainField;

    // Texts.
    QString lentRefusal; // delete of a lent item
    QString deleteQuestion; // before the title
    QString returnQuestion; // from the window, before the title
    QString formReturnQuestion; // the form's "de&volver"
    QString notLent;
    QString notInLoanBook;
    QString receiptQuestionOnAdd; // the receipt offer after adding a lent item
    QString receiptEntry; // the entry that prints the receipt
    QString duplicateCode; // the code check's refusal
    QString codeCheckEntry; // the code check's entry
    // The picture view's refusals: their kind, for no path and for a
    // missing file.
    kit::MessageKind pictureRefusal;
    QString noPicture;
    QString missingPicture;

    // The entries the first item is made to cite (its subject first).
    std::vector<Cited> cited;

    QString entryPrefix() const { return QString::fromLatin1(alias); }
};

inline void PrintTo(const ItemCatalogue& c, std::ostream* os) { *os << c.name; }

inline const QString kReceiptQuestion = u"¿Desea imprimir el justificante de préstamo?"_s;

inline const std::vector<ItemCatalogue>& lendableCatalogues()
{
    static const std::vector<ItemCatalogue> all = {
        { .name = "Books",
            .button = u"Libros"_s,
            .window = u"LIBROS"_s,
            .alias = "LI",
            .sampleBooks = 12,
            .label = u"Libros: "_s,
            .codeField = "LICODIGO",
            .titleField = "LITITULO",
            .borrowerField = "LIPRESTAD",
            .loanDateField = "LIFECHAPR",
            .loanType = 1,
            .otherLoanType = 3,
            .listKind = "L",
            .otherListKind = "S",
            .cacheKeys = { u"MaLi"_s, u"MaSo"_s, u"AgTo"_s },
            .folder = "id108",
            .loanPage = 5,
            .codeButton = 111,
            .loanMark = 110,
            .picturePage = 3,
            .pictureField = "LIIMAGEN",
            .plainPage = -1,
            .plainId = 102,
            .plainField = "LITITORIG",
            .lentRefusal = u"No se pueden eliminar libros prestados."_s,
            .deleteQuestion = u"¿Está seguro de querer borrar este Libro?"_s,
            .returnQuestion = u"¿Desea anotar la devolución de este libro?"_s,
            .formReturnQuestion = u"¿Desea anotar la devolución del libro?"_s,
            .notLent = u"El libro seleccionado no está prestado."_s,
            .notInLoanBook
            = u"No se encontró el libro seleccionado en el fichero de préstamos. Por favor reindexe los ficheros."_s,
            .receiptQuestionOnAdd = kReceiptQuestion,
            .receiptEntry = u"LIIMPRIMIRJUSTIF"_s,
            .duplicateCode = u"Código de libro ya registrado."_s,
            .codeCheckEntry = u"LICLAVE"_s,
            .pictureRefusal = kit::MessageKind::Alert,
            .noPicture = u"El libro no tiene asociada ninguna imagen."_s,
            .missingPicture
            = u"No existe el fichero de imagen asociado al libro. Por favor revise la ruta y el nombre del fichero."_s,
            .cited = { { "MA", "MATIPO", "MAMATERIA", "MANUMLIBR", "LIMATERIA", u"Zeta Materia Borrar"_s, 2 } } },
        { .name = "Discs",
            .button = u"Discos"_s,
            .window = u"DISCOS"_s,
            .alias = "MU",
            .sampleBooks = 12,
            .label = u"Discos: "_s,
            .codeField = "MUCODIGO",
            .titleField = "MUTITULO",
            .borrowerField = "MUPRESTAD",
            .loanDateField = "MUFCHPRES",
            .loanType = 2,
            .otherLoanType = 1,
            .listKind = "M",
            .otherListKind = "L",
            .cacheKeys = { u"MaMu"_s, u"MaLi"_s, u"AgTo"_s },
            .folder = "id107",
            .loanPage = 7,
            .codeButton = 110,
            .loanMark = 109,
            .picturePage = 5,
            .pictureField = "MUIMAGEN",
            .plainPage = 5,
            .plainId = 100,
            .plainField = "MUIMAGEN",
            .lentRefusal = u"No se pueden eliminar discos prestados."_s,
            .deleteQuestion = u"¿Está seguro de querer borrar este disco?"_s,
            .returnQuestion = u"¿Desea anotar la devolución de este disco?"_s,
            .formReturnQuestion = u"¿Desea anotar la devolución del disco?"_s,
            .notLent = u"El disco seleccionado no está prestado."_s,
            .notInLoanBook
            = u"No se encontró el disco seleccionado en el fichero de préstamos. Por favor reindexe los ficheros."_s,
            .receiptQuestionOnAdd = kReceiptQuestion,
            .receiptEntry = u"MUIMPRIMIRJUSTIF"_s,
            .duplicateCode = u"Código de disco ya registrado."_s,
            .codeCheckEntry = u"MUCLAVE"_s,
            .pictureRefusal = kit::MessageKind::Alert,
            .noPicture = u"El disco no tiene asociada ninguna imagen."_s,
            .missingPicture
            = u"No existe el fichero de imagen asociado al disco. Por favor revise la ruta y el nombre del fichero."_s,
            .cited = { { "MA", "MATIPO", "MAMATERIA", "MANUMLIBR", "MUMATERIA", u"Zeta Genero Borrar"_s, 2 } } },
        { .name = "Videos",
            .button = u"Videos"_s,
            .window = u"VIDEOS"_s,
            .alias = "VI",
            .sampleBooks = 24,
            .label = u"Videos: "_s,
            .codeField = "VINUMERO",
            .titleField = "VITITULO",
            .borrowerField = "VIPRESTAD",
            .loanDateField = "VIFCHPRES",
            .loanType = 3,
            .otherLoanType = 1,
            .listKind = "V",
            .otherListKind = "L",
            .cacheKeys = { u"MaVi"_s, u"MaLi"_s, u"AgTo"_s },
            .folder = "id110",
            .loanPage = 7,
            .codeButton = 113,
            .loanMark = 112,
            .picturePage = 5,
            .pictureField = "VIIMAGEN",
            .plainPage = -1,
            .plainId = 102,
            .plainField = "VIORIGINAL",
            .lentRefusal = u"No se pueden eliminar vídeos prestados."_s,
            .deleteQuestion = u"¿Está seguro de querer borrar este vídeo?"_s,
            .returnQuestion = u"¿Desea anotar la devolución de este vídeo?"_s,
            .formReturnQuestion = u"¿Desea anotar la devolución del vídeo?"_s,
            .notLent = u"El vídeo seleccionado no está prestado."_s,
            .notInLoanBook
            = u"No se encontró el vídeo seleccionado en el fichero de préstamos. Por favor reindexe los ficheros."_s,
            .receiptQuestionOnAdd = kReceiptQuestion,
            .receiptEntry = u"VIIMPRIMIRJUSTIF"_s,
            .duplicateCode = u"Código de vídeo ya registrado."_s,
            .codeCheckEntry = u"VICLAVE"_s,
            .pictureRefusal = kit::MessageKind::Info,
            .noPicture = u"El vídeo no tiene asociada ninguna imagen."_s,
            .missingPicture
            = u"No existe el fichero de imagen asociado al vídeo. Por favor revise la ruta y el nombre del fichero."_s,
            .cited = { { "MA", "MATIPO", "MAMATERIA", "MANUMLIBR", "VIMATERIA", u"Zeta Materia Borrar"_s, 2 } } },
        { .name = "Software",
            .button = u"Software"_s,
            .window = u"SOFTWARE"_s,
            .alias = "SO",
            .sampleBooks = 40,
            .label = u"Software: "_s,
            .codeField = "SOCODIGO",
            .titleField = "SOTITULO",
            .borrowerField = "SOPRESTAD",
            .loanDateField = "SOFECHA",
            .loanType = 4,
            .otherLoanType = 1,
            .listKind = "S",
            .otherListKind = "L",
            .cacheKeys = { u"MaSo"_s, u"UbSo"_s, u"EdSo"_s, u"MaLi"_s, u"AgTo"_s },
            .folder = "id106",
            .loanPage = 5,
            .codeButton = 109,
            .loanMark = 108,
            .picturePage = 3,
            .pictureField = "SOIMAGEN",
            .plainPage = 0,
            .plainId = 101,
            .plainField = "SONUMSER",
            .lentRefusal = u"No se puede eliminar software prestado."_s,
            .deleteQuestion = u"¿Está seguro de querer borrar este software?"_s,
            .returnQuestion = u"¿Desea anotar la devolución de este software?"_s,
            .formReturnQuestion = u"¿Desea anotar la devolución del software?"_s,
            .notLent = u"El software seleccionado no está prestado."_s,
            .notInLoanBook
            = u"No se encontró el software seleccionado en el fichero de préstamos. Por favor reindexe los ficheros."_s,
            // Adding or duplicating asks without the closing mark, a
            // change with it.
            .receiptQuestionOnAdd = u"¿Desea imprimir el justificante de préstamo"_s,
            .receiptEntry = u"SOIMPRIMIRJUSTIF"_s,
            .duplicateCode = u"Código de software ya registrado."_s,
            .codeCheckEntry = u"SOCLAVE"_s,
            .pictureRefusal = kit::MessageKind::Info,
            .noPicture = u"El software no tiene asociada ninguna imagen."_s,
            .missingPicture
            = u"No existe el fichero de imagen asociado al software. Por favor revise la ruta y el nombre del fichero."_s,
            .cited = { { "MA", "MATIPO", "MAMATERIA", "MANUMLIBR", "SOMATERIA", u"Zeta Materia Soft"_s, 3 },
                { "UB", "UBTIPO", "UBUBICACI", "UBITEMS", "SOGUARDADO", u"Zeta Cajon Uno"_s, 2 },
                { "ED", "EDTIPO", "EDNOMBRE", "EDNUMEJEM", "SOEDITOR", u"Zeta Compania"_s, 1 } } },
    };
    return all;
}

// The program over a sample folder with every item catalogue's commands
// defined, and the window of one catalogue (the test's parameter) open.
class ItemCatalogueTest : public softwaretest::SoftwareAppTest, public ::testing::WithParamInterface<ItemCatalogue> {
protected:
    ItemCatalogueTest()
    {
        registerVideosEntries();
        registerDiscsEntries();
    }

    static const ItemCatalogue& cat() { return GetParam(); }

    // The ribbon's button of the catalogue, on whichever ribbon tab holds
    // it: each tab is brought to the front until its page has the button.
    void pressCatalogueButton()
    {
        auto* ribbon = app->oWndMain->findChild<kit::TRibbonBar*>();
        ASSERT_NE(ribbon, nullptr);
        for (int tab = 0; tab < ribbon->tabCount(); ++tab) {
            QTest::mouseClick(ribbon, Qt::LeftButton, {}, ribbon->tabRect(tab).center());
            QCoreApplication::processEvents();
            QWidget* page = ribbon->page(tab);
            if (!page)
                continue;
            for (auto* b : page->findChildren<kit::TRibbonButton*>())
                if (b->text() == cat().button) {
                    QTest::mouseClick(b, Qt::LeftButton);
                    QCoreApplication::processEvents();
                    return;
                }
        }
        FAIL() << "no ribbon button " << cat().button.toStdString();
    }

    void startOnCatalogue()
    {
        startOn(
            cat().sampleBooks, [this] { pressCatalogueButton(); }, cat().window);
    }

    catalogue::CatalogueWindow* itemWindow() const { return catalogue::CatalogueWindow::open(cat().window); }
    dbf::Table& items() const { return area(cat().alias); }
    QString itemText(const char* field) const { return textOf(items(), field); }
    int itemCount() const { return liveCount(items()); }

    // Sets fields of the current item directly (a fixture, not the form).
    void setItem(const std::function<void(dbf::Table&)>& change) { setCurrent(items(), itemWindow(), change); }

    void clickCatalogueItem(const QString& caption) { clickMenuItem(itemWindow()->menu(), caption); }

    // Runs the window command `caption` and acts on the form it opens.
    void withItemForm(const QString& caption, const std::function<void(QDialog*)>& act)
    {
        withDialogFrom(itemWindow()->menu(), caption, act);
    }

    // The form's page `index` brought to the front.
    static QWidget* formPage(QDialog* dlg, int index) { return folderPage(dlg, cat().folder, index); }
    static QWidget* loanPage(QDialog* dlg) { return formPage(dlg, cat().loanPage); }
};

// The test name of a row.
inline std::string catalogueName(const ::testing::TestParamInfo<ItemCatalogue>& info) { return info.param.name; }

} // namespace cataloguetest
