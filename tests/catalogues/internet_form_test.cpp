// The internet-address form driven through the window as a user does:
// "Nueva", "Modificar", "Duplicar" with real clicks and keys; the table and
// the subject counters read back afterwards.
#include "internet_support.h"

#include "platform/dbf/date.h"
#include "shell/app.h"

#include <QDir>
#include <QImage>
#include <QRadioButton>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Two internet subjects; setup gives A a count of 2 and B a count of 0, and a book subject also
// named A a count of 5.
const QString kSubjectA = u"Zeta Red Uno"_s;
const QString kSubjectB = u"Zeta Red Dos"_s;
// The message the form must show, and only it, when a typed code is already taken.
const QString kDuplicate = u"Código de dirección de internet ya registrado."_s;

class InternetForm : public internettest::InternetTest {
protected:
    // Each test starts from one address, "Zeta Sitio" with code ZS1, subject A, service news,
    // INDISENO 0, INCONTENI 4 and INVALORAC 5, selected in the window. Boxes are cleared last so
    // messages raised during setup are not counted by the tests.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startOnInternet(12));
        ASSERT_NO_FATAL_FAILURE(addEntry("MA", "MATIPO", "I", "MAMATERIA", kSubjectA, "MANUMLIBR", 2));
        ASSERT_NO_FATAL_FAILURE(addEntry("MA", "MATIPO", "I", "MAMATERIA", kSubjectB, "MANUMLIBR", 0));
        // A book subject of the same name: never counted by an address.
        ASSERT_NO_FATAL_FAILURE(addEntry("MA", "MATIPO", "L", "MAMATERIA", kSubjectA, "MANUMLIBR", 5));
        // Only when OAGET() yields an object is it told of the direct changes to MaIn and MaLi.
        if (OAGET())
            OAGET()->markChanged({ u"MaIn"_s, u"MaLi"_s });
        ASSERT_TRUE(addresses().goTop().ok());
        ASSERT_NO_FATAL_FAILURE(setAddress([](dbf::Table& t) {
            ASSERT_TRUE(t.putText("INNOMBRE", "Zeta Sitio").ok());
            ASSERT_TRUE(t.putText("INCODIGO", "ZS1").ok());
            ASSERT_TRUE(t.putText("INMATERIA", kit::toAnsi(kSubjectA)).ok());
            ASSERT_TRUE(t.putText("INSERVIC", "news").ok());
            ASSERT_TRUE(t.putNumber("INDISENO", 0).ok());
            ASSERT_TRUE(t.putNumber("INCONTENI", 4).ok());
            ASSERT_TRUE(t.putNumber("INVALORAC", 5).ok());
        }));
        ASSERT_NO_FATAL_FAILURE(goToAddress(u"Zeta Sitio"_s));
        boxes.clear();
    }

    // Null when control id is missing or is not a radio button.
    static QRadioButton* radio(QDialog* dlg, int id) { return qobject_cast<QRadioButton*>(kit::findControl(dlg, id)); }
    // The id of the checked service button; 0 when none is.
    static int checkedService(QDialog* dlg)
    {
        // Ids 103 to 108 are the service buttons; the tests show 103 is "web", 104 "ftp" and 106
        // "news".
        for (int id = 103; id <= 108; ++id)
            if (radio(dlg, id) && radio(dlg, id)->isChecked())
                return id;
        return 0;
    }
};

// A new address opens with 1 in controls 112 to 114, today's date in control 111 and the web
// service. Typed 4 and 3 land in INDISENO and INVALORAC, untouched 113 saves INCONTENI 1, and
// button 104 saves "ftp". Accepting raises subject A from 2 to 3 and leaves the book subject at 5.
TEST_F(InternetForm, AddStartsWithItsDefaultsAndWritesTheAddress)
{
    app->lCodAut = false; // the last code, "ZS1", is not a number
    const int before = addressCount();
    withInForm(u"Nueva"_s, [&](QDialog* dlg) {
        EXPECT_EQ(dlg->windowTitle(), u"Añadir una Dirección de Internet"_s);
        EXPECT_EQ(edit(dlg, 112)->text(), u"1"_s);
        EXPECT_EQ(edit(dlg, 113)->text(), u"1"_s);
        EXPECT_EQ(edit(dlg, 114)->text(), u"1"_s);
        EXPECT_EQ(edit(dlg, 111)->text(), QDate::currentDate().toString(u"dd-MM-yyyy"_s));
        EXPECT_EQ(checkedService(dlg), 103);
        EXPECT_EQ(addressCount(), before); // nothing written while open
        typeInto(edit(dlg, 100), u"Zeta Nueva"_s);
        typeInto(edit(dlg, 102), u"www.zeta.es"_s);
        typeInto(edit(dlg, 110), kSubjectA);
        typeInto(edit(dlg, 112), u"4"_s);
        typeInto(edit(dlg, 114), u"3"_s);
        typeInto(edit(dlg, 115), u"ana@zeta.es"_s);
        QTest::mouseClick(radio(dlg, 104), Qt::LeftButton);
        // Control 1 accepts the form; control 2 cancels it.
        click(dlg, nullptr, 1);
    });
    EXPECT_EQ(addressCount(), before + 1);
    EXPECT_EQ(inText("INNOMBRE"), u"Zeta Nueva"_s);
    EXPECT_EQ(inText("INDIRECC"), u"www.zeta.es"_s);
    EXPECT_EQ(inText("INSERVIC"), u"ftp"_s);
    EXPECT_EQ(inText("INEMAIL"), u"ana@zeta.es"_s);
    EXPECT_EQ(inNumber("INDISENO"), 4);
    EXPECT_EQ(inNumber("INCONTENI"), 1);
    EXPECT_EQ(inNumber("INVALORAC"), 3);
    EXPECT_EQ(
        QString::fromStdString(dbf::dtos(addresses().date("INFCHVIS"))), QDate::currentDate().toString(u"yyyyMMdd"_s));
    EXPECT_EQ(subjectCount(kSubjectA), 3);
    EXPECT_EQ(subjectCount(kSubjectA, "L"), 5);
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'|').toStdString();
}

// Cancelling must write neither the address nor the subject counter, which stays at 2 although a
// subject was typed.
TEST_F(InternetForm, CancelledAddWritesNothing)
{
    const int before = addressCount();
    withInForm(u"Nueva"_s, [&](QDialog* dlg) {
        typeInto(edit(dlg, 100), u"Zeta Nunca"_s);
        typeInto(edit(dlg, 110), kSubjectA);
        click(dlg, nullptr, 2);
    });
    EXPECT_EQ(addressCount(), before);
    EXPECT_EQ(subjectCount(kSubjectA), 2);
}

// Moving the address from subject A to B takes A from 2 to 1 and B from 0 to 1; the stored
// INDISENO 0 is saved back as 1, while the other values and the service are kept.
TEST_F(InternetForm, EditKeepsAKnownServiceAndMovesTheSubjectCounter)
{
    const std::uint32_t recno = addresses().recno();
    withInForm(u"Modificar"_s, [&](QDialog* dlg) {
        EXPECT_EQ(dlg->windowTitle(), u"Modificar una Dirección de Internet"_s);
        EXPECT_EQ(checkedService(dlg), 106); // "news"
        EXPECT_EQ(edit(dlg, 112)->text(), u"1"_s); // stored 0 opens as 1
        EXPECT_EQ(edit(dlg, 113)->text(), u"4"_s);
        typeInto(edit(dlg, 110), kSubjectB);
        click(dlg, nullptr, 1);
    });
    ASSERT_EQ(addresses().recno(), recno);
    EXPECT_EQ(inText("INMATERIA"), kSubjectB);
    EXPECT_EQ(inText("INSERVIC"), u"news"_s);
    EXPECT_EQ(inNumber("INDISENO"), 1);
    EXPECT_EQ(inNumber("INCONTENI"), 4);
    EXPECT_EQ(inNumber("INVALORAC"), 5);
    EXPECT_EQ(subjectCount(kSubjectA), 1);
    EXPECT_EQ(subjectCount(kSubjectB), 1);
    EXPECT_EQ(subjectCount(kSubjectA, "L"), 5);
}

// A stored service with no button of its own checks web and is saved as "web".
TEST_F(InternetForm, AnUnknownServiceOpensAndSavesAsWeb)
{
    ASSERT_NO_FATAL_FAILURE(setAddress([](dbf::Table& t) { ASSERT_TRUE(t.putText("INSERVIC", "telnet").ok()); }));
    withInForm(u"Modificar"_s, [&](QDialog* dlg) {
        EXPECT_EQ(checkedService(dlg), 103);
        click(dlg, nullptr, 1);
    });
    EXPECT_EQ(inText("INSERVIC"), u"web"_s);
}

// With automatic codes the copy's code is the current one plus one at the same width: "0000000900"
// gives "0000000901". The copy keeps name and service and raises subject A from 2 to 3.
TEST_F(InternetForm, DuplicateWithAutomaticCodesTakesTheNextFreeCode)
{
    app->lCodAut = true;
    ASSERT_NO_FATAL_FAILURE(setAddress([](dbf::Table& t) { ASSERT_TRUE(t.putText("INCODIGO", "0000000900").ok()); }));
    const int before = addressCount();
    withInForm(u"Duplicar"_s, [&](QDialog* dlg) {
        EXPECT_EQ(dlg->windowTitle(), u"Duplicar una Dirección de Internet"_s);
        EXPECT_EQ(edit(dlg, 101)->text(), u"0000000901"_s);
        click(dlg, nullptr, 1);
    });
    EXPECT_EQ(addressCount(), before + 1);
    EXPECT_EQ(inText("INCODIGO"), u"0000000901"_s);
    EXPECT_EQ(inText("INNOMBRE"), u"Zeta Sitio"_s);
    EXPECT_EQ(inText("INSERVIC"), u"news"_s);
    EXPECT_EQ(subjectCount(kSubjectA), 3);
}

// Without automatic codes the copy's code starts blank. The lower-case "zs1" is already refused as
// taken, so codes match regardless of case; the refusal puts focus back on the code field and
// blocks accepting until a free code is typed.
TEST_F(InternetForm, DuplicateWithoutAutomaticCodesStartsEmptyAndRefusesATakenCode)
{
    app->lCodAut = false;
    const int before = addressCount();
    withInForm(u"Duplicar"_s, [&](QDialog* dlg) {
        EXPECT_EQ(edit(dlg, 101)->text().trimmed(), QString());
        typeInto(edit(dlg, 101), u"zs1"_s);
        EXPECT_EQ(boxes.texts(), QStringList { kDuplicate });
        EXPECT_TRUE(edit(dlg, 101)->hasFocus());
        click(dlg, nullptr, 1); // still refused on accepting
        EXPECT_TRUE(dlg->isVisible());
        typeInto(edit(dlg, 101), u"ZS2"_s);
        click(dlg, nullptr, 1);
    });
    EXPECT_EQ(addressCount(), before + 1);
    EXPECT_EQ(inText("INCODIGO"), u"ZS2"_s);
}

// Control 113 holds INCONTENI; each of 0, 6 and 9 keeps focus in it, and only 2, inside one to
// five, lets focus leave and is saved.
TEST_F(InternetForm, ARatingOutsideOneToFiveIsRefusedByItsField)
{
    withInForm(u"Modificar"_s, [&](QDialog* dlg) {
        for (const QString& value : { u"0"_s, u"6"_s, u"9"_s }) {
            typeInto(edit(dlg, 113), value);
            EXPECT_TRUE(edit(dlg, 113)->hasFocus()) << value.toStdString();
        }
        typeInto(edit(dlg, 113), u"2"_s);
        EXPECT_FALSE(edit(dlg, 113)->hasFocus());
        click(dlg, nullptr, 1);
    });
    EXPECT_EQ(inNumber("INCONTENI"), 2);
}

} // namespace

namespace {

TEST_F(InternetForm, ItsButtonsVisitAndMailWhatIsTypedThroughTheRule)
{
    const QString stored = inText("INDIRECC");
    withInForm(u"Modificar"_s, [&](QDialog* dlg) {
        typeInto(edit(dlg, 102), u"www.zeta.es/a"_s, false);
        click(dlg, nullptr, 119);
        typeInto(edit(dlg, 115), u"ana@zeta.es"_s, false);
        click(dlg, nullptr, 123);
        ASSERT_EQ(opener.opened.size(), 2u);
        EXPECT_EQ(opener.opened[0], QUrl(u"http://www.zeta.es/a"_s));
        EXPECT_EQ(opener.opened[1].toEncoded(), QByteArray("mailto:ana@zeta.es"));
        EXPECT_TRUE(boxes.texts().isEmpty());

        // A file link and a mail address with a query open nothing; each raises one Alert instead.
        typeInto(edit(dlg, 102), u"file:///home"_s, false);
        click(dlg, nullptr, 119);
        typeInto(edit(dlg, 115), u"ana@zeta.es?cc=x@y.es"_s, false);
        click(dlg, nullptr, 123);
        EXPECT_EQ(opener.opened.size(), 2u);
        ASSERT_EQ(boxes.requests().size(), 2u);
        EXPECT_EQ(boxes.requests()[0].kind, kit::MessageKind::Alert);
        EXPECT_EQ(boxes.requests()[1].kind, kit::MessageKind::Alert);
        click(dlg, nullptr, 2);
    });
    EXPECT_EQ(inText("INDIRECC"), stored); // cancelled: nothing written
}

// A subject not on file raises one question naming "Materia de Internet"; the queued answer false
// declines it, and the cancel then leaves subject A stored.
TEST_F(InternetForm, AnUnknownSubjectIsOfferedAsAnInternetSubject)
{
    boxes.pushAnswer(false);
    withInForm(u"Modificar"_s, [&](QDialog* dlg) {
        typeInto(edit(dlg, 110), u"Zeta Sin Alta"_s);
        ASSERT_EQ(boxes.texts().size(), 1);
        EXPECT_TRUE(boxes.texts()[0].contains(u"Materia de Internet"_s)) << boxes.texts()[0].toStdString();
        click(dlg, nullptr, 2);
    });
    EXPECT_EQ(inText("INMATERIA"), kSubjectA);
}

// A picture of the form over an address. With KESTROVA_SCREENSHOTS naming a
// folder it is saved there as internet-form.png.
TEST_F(InternetForm, PictureOfTheForm)
{
    withInForm(u"Modificar"_s, [&](QDialog* dlg) {
        const QImage picture = dlg->grab().toImage();
        // A grab wider than 300 pixels shows the form was laid out at all.
        EXPECT_GT(picture.width(), 300);
        // Every control the form redefines lies inside the dialog.
        for (int id :
            { 100, 101, 102, 103, 108, 109, 110, 111, 112, 113, 114, 115, 116, 118, 119, 120, 121, 122, 123, 1, 2 }) {
            QWidget* w = kit::findControl(dlg, id);
            ASSERT_NE(w, nullptr) << id;
            // Each control's geometry must lie within the dialog's rectangle, so none is placed
            // partly or wholly outside the visible form.
            EXPECT_TRUE(dlg->rect().contains(w->geometry())) << id;
        }
        // Saving is skipped when the variable is unset or empty; when set, the folder is created
        // first if needed.
        const QByteArray folder = qgetenv("KESTROVA_SCREENSHOTS");
        if (!folder.isEmpty()) {
            QDir().mkpath(QString::fromLocal8Bit(folder));
            EXPECT_TRUE(picture.save(QString::fromLocal8Bit(folder) + u"/internet-form.png"_s));
        }
        click(dlg, nullptr, 2);
    });
}

} // namespace
