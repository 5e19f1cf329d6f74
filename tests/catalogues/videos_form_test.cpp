// The videos form driven through the videos window as a user does: "Nuevo",
// "Modificar", "Duplicar" with real clicks and keys; the table, the usage
// counters of the eight counted references, the support and rating radios,
// values of older data outside their lists, and the end of the tape worked
// out from start and duration, read back afterwards.
#include "videos_support.h"

#include "catalogues/itemform/catalogueforms.h"
#include "catalogues/videos_form.h"
#include "platform/kit/xbrowse.h"
#include "reference/reflists.h"

#include <QLineEdit>
#include <QRadioButton>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kSubject = u"Zeta Materia Cine"_s;
const QString kPlace = u"Zeta Estante Cine"_s;
const QString kActor = u"Zeta Actor Uno"_s;
const QString kActress = u"Zeta Actriz Una"_s;
const QString kActress2 = u"Zeta Actriz Dos"_s;
const QString kDirector = u"Zeta Director"_s;
const QString kPhoto = u"Zeta Fotografo"_s;
const QString kProducer = u"Zeta Productora"_s;
const QString kCollection = u"Zeta Coleccion"_s;

// Fixture for the videos form: each test starts on the first video, with eight counted reference
// entries at known counters and no message boxes recorded. The counters are subject 2, place 1,
// actor 1, actress 4, director 3, photographer 0, producer 6 and collection 0. A second actress at
// 0 is the target an edit moves to. A book subject of the same name at 5 must stay out of every
// video count.
class VideosForm : public videostest::VideosTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startOnVideos(16));
        // Each addEntry call names the table, its type field and type, its name field and name,
        // and its counter field with the counter it starts at.
        ASSERT_NO_FATAL_FAILURE(addEntry("MA", "MATIPO", "V", "MAMATERIA", kSubject, "MANUMLIBR", 2));
        // A book subject of the same name: never counted by a video.
        ASSERT_NO_FATAL_FAILURE(addEntry("MA", "MATIPO", "L", "MAMATERIA", kSubject, "MANUMLIBR", 5));
        ASSERT_NO_FATAL_FAILURE(addEntry("UB", "UBTIPO", "V", "UBUBICACI", kPlace, "UBITEMS", 1));
        ASSERT_NO_FATAL_FAILURE(addEntry("AU", "AUCATEGOR", "R", "AUNOMBRE", kActor, "AUNUMEJEM", 1));
        ASSERT_NO_FATAL_FAILURE(addEntry("AU", "AUCATEGOR", "R", "AUNOMBRE", kActress, "AUNUMEJEM", 4));
        ASSERT_NO_FATAL_FAILURE(addEntry("AU", "AUCATEGOR", "R", "AUNOMBRE", kActress2, "AUNUMEJEM", 0));
        ASSERT_NO_FATAL_FAILURE(addEntry("AU", "AUCATEGOR", "T", "AUNOMBRE", kDirector, "AUNUMEJEM", 3));
        ASSERT_NO_FATAL_FAILURE(addEntry("AU", "AUCATEGOR", "F", "AUNOMBRE", kPhoto, "AUNUMEJEM", 0));
        ASSERT_NO_FATAL_FAILURE(addEntry("ED", "EDTIPO", "V", "EDNOMBRE", kProducer, "EDNUMEJEM", 6));
        ASSERT_NO_FATAL_FAILURE(addEntry("CL", "CLTIPO", "V", "CLNOMBRE", kCollection, "CLNUMEJEM", 0));
        // Every cited field of the videos form that has a reference list gives that list's cache
        // key. The keys go to markChanged together, and this step is skipped when OAGET() returns
        // null.
        QStringList keys;
        for (const itemform::CitedField& c : itemform::catalogueForm(itemform::ItemKind::Videos).cited)
            if (const reference::RefList* list = itemform::listOf(c))
                keys << list->cacheKey;
        if (OAGET())
            OAGET()->markChanged(keys);
        // Puts the first video current, refreshes the grid and clears the boxes, so every test
        // starts from the same record with no messages recorded.
        ASSERT_TRUE(videos().goTop().ok());
        videoWindow()->grid()->refresh();
        boxes.clear();
    }

    // The counters of the eight counted entries, in the order the form moves them.
    std::vector<int> counters() const
    {
        // The subject is looked up with MATIPO "V", so the book subject sharing its name is never
        // read here. Index 3 is the first actress, which EditMovesOnlyTheChangedCounters lowers.
        return {
            counterOf("MA", "MAMATERIA", kSubject, "MANUMLIBR", "MATIPO", "V"),
            counterOf("UB", "UBUBICACI", kPlace, "UBITEMS"),
            counterOf("AU", "AUNOMBRE", kActor, "AUNUMEJEM"),
            counterOf("AU", "AUNOMBRE", kActress, "AUNUMEJEM"),
            counterOf("AU", "AUNOMBRE", kDirector, "AUNUMEJEM"),
            counterOf("AU", "AUNOMBRE", kPhoto, "AUNUMEJEM"),
            counterOf("ED", "EDNOMBRE", kProducer, "EDNUMEJEM"),
            counterOf("CL", "CLNOMBRE", kCollection, "CLNUMEJEM"),
        };
    }
    // Takes the vector by value and returns the raised copy. With SetUp's counts,
    // {2,1,1,4,3,0,6,0} becomes {3,2,2,5,4,1,7,1}.
    static std::vector<int> plusOne(std::vector<int> v)
    {
        for (int& n : v)
            ++n;
        return v;
    }

    // Gives the current video every counted name, straight in the table.
    void citeEverything()
    {
        // Writes the names through setVideo rather than through the form, each converted with
        // kit::toAnsi first. The tests that call this read counters() only afterwards, so their
        // baseline already follows these writes.
        ASSERT_NO_FATAL_FAILURE(setVideo([&](dbf::Table& t) {
            ASSERT_TRUE(t.putText("VIMATERIA", kit::toAnsi(kSubject)).ok());
            ASSERT_TRUE(t.putText("VIUBICACI", kit::toAnsi(kPlace)).ok());
            ASSERT_TRUE(t.putText("VIACTOR", kit::toAnsi(kActor)).ok());
            ASSERT_TRUE(t.putText("VIACTRIZ", kit::toAnsi(kActress)).ok());
            ASSERT_TRUE(t.putText("VIDIRECTOR", kit::toAnsi(kDirector)).ok());
            ASSERT_TRUE(t.putText("VIFOTOGRA", kit::toAnsi(kPhoto)).ok());
            ASSERT_TRUE(t.putText("VIPRODUCT", kit::toAnsi(kProducer)).ok());
            ASSERT_TRUE(t.putText("VICOLECC", kit::toAnsi(kCollection)).ok());
        }));
    }

    // Returns false both when the id finds no control and when the control is not a radio button.
    static bool checked(QWidget* page, int id)
    {
        auto* b = qobject_cast<QRadioButton*>(kit::findControl(page, id));
        return b && b->isChecked();
    }
    static void pick(QWidget* page, int id)
    {
        // Clicks 4 pixels in at mid-height, on the radio's indicator side. The events are then
        // processed, so the check has settled before anything reads it.
        auto* b = qobject_cast<QRadioButton*>(kit::findControl(page, id));
        ASSERT_NE(b, nullptr) << id;
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(4, b->height() / 2));
        QCoreApplication::processEvents();
    }
    // The id of the checked radio among `ids`; 0 when none is.
    static int checkedOf(QWidget* page, std::initializer_list<int> ids)
    {
        // Returns the first checked id in the order given, so when two radios of the list were
        // checked, only the earlier one would be reported.
        for (int id : ids)
            if (checked(page, id))
                return id;
        return 0;
    }

    // Column 11 of the videos grid is the "Soporte" column that the cases below compare.
    QString supportCell() const { return videoWindow()->grid()->column(11).value().toString(); }
};

// A new video accepted with "&Aceptar" adds one record and raises each of the eight counters by
// one. The book subject's counter stays as it was.
TEST_F(VideosForm, AddAcceptedWritesTheVideoAndRaisesItsCounters)
{
    const int before = videoCount();
    const std::vector<int> was = counters();
    // Held apart so that the same-named book subject can be shown untouched after the add.
    const int bookSubject = counterOf("MA", "MAMATERIA", kSubject, "MANUMLIBR", "MATIPO", "L");
    withVideoForm(u"Nuevo"_s, [&](QDialog* dlg) {
        EXPECT_EQ(dlg->windowTitle(), u"Añadir un Vídeo"_s);
        EXPECT_EQ(videoCount(), before); // nothing written while the form is open
        typeInto(edit(dlg, 100), u"Un video nuevo"_s);
        typeInto(edit(dlg, 103), kSubject);
        typeInto(edit(dlg, 109), kPlace);
        // Page 0 holds the producer (100), the year (101) and the support radios 102 to 106. Radio
        // 103 is stored as VISOPORTE 2, and radio 104 as 3, shown as "DIVX" in the grid.
        QWidget* edition = videoPage(dlg, 0);
        typeInto(edit(edition, 100), kProducer);
        typeInto(edit(edition, 101), u"1999"_s);
        pick(edition, 103); // DVD
        typeInto(edit(videoPage(dlg, 1), 100), kCollection);
        QWidget* remarks = videoPage(dlg, 2);
        // Rating radios run from 100 to 104: 100 is "TP", the value a new video starts with, and
        // 102 is "+13".
        EXPECT_TRUE(checked(remarks, 100)); // a new video starts as "TP"
        pick(remarks, 102); // "+ 13"
        QWidget* cast = videoPage(dlg, 3);
        typeInto(edit(cast, 100), kDirector);
        typeInto(edit(cast, 101), kActor);
        typeInto(edit(cast, 102), kActress);
        typeInto(edit(cast, 103), kPhoto);
        click(dlg, nullptr, 1);
    });
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u" / "_s).toStdString();
    EXPECT_EQ(videoCount(), before + 1);
    EXPECT_EQ(videoText("VITITULO"), u"Un video nuevo"_s);
    EXPECT_EQ(videos().number("VIANYO"), 1999);
    EXPECT_EQ(videos().number("VISOPORTE"), 2);
    EXPECT_EQ(videoText("VICALIFIC"), u"+13"_s);
    EXPECT_EQ(videoText("VIDIRECTOR"), kDirector);
    // Length 10 is the length of an automatic code, so this only holds while automatic codes are
    // on.
    EXPECT_EQ(videoText("VINUMERO").size(), 10); // automatic codes are on
    EXPECT_EQ(supportCell(), u"DVD"_s);
    EXPECT_EQ(counters(), plusOne(was));
    EXPECT_EQ(counterOf("MA", "MAMATERIA", kSubject, "MANUMLIBR", "MATIPO", "L"), bookSubject);
    // The counter keeps its label after the form.
    EXPECT_TRUE(videoWindow()->menu()->cTitle.startsWith(u"Videos: "_s)) << videoWindow()->menu()->cTitle.toStdString();
}

// Pressing button 2 cancels each of the three modes. That leaves the record count, the current
// record, the title and all eight counters as they were, even though a title and an actress were
// typed.
TEST_F(VideosForm, CancelOfEveryModeChangesNothing)
{
    ASSERT_NO_FATAL_FAILURE(citeEverything());
    const std::vector<int> was = counters();
    for (const QString& item : { u"Nuevo"_s, u"Modificar"_s, u"Duplicar"_s }) {
        SCOPED_TRACE(item.toStdString());
        const int before = videoCount();
        const std::uint32_t current = videos().recno();
        const QString title = videoText("VITITULO");
        withVideoForm(item, [&](QDialog* dlg) {
            typeInto(edit(dlg, 100), u"Cambiado"_s);
            typeInto(edit(videoPage(dlg, 3), 102), kActress2);
            click(dlg, nullptr, 2);
        });
        EXPECT_EQ(videoCount(), before);
        EXPECT_EQ(videos().recno(), current);
        EXPECT_EQ(videoText("VITITULO"), title);
        EXPECT_EQ(counters(), was);
    }
}

TEST_F(VideosForm, DuplicateAppendsACopyAndCountsIt)
{
    ASSERT_NO_FATAL_FAILURE(citeEverything());
    const std::vector<int> was = counters();
    const int before = videoCount();
    const QString title = videoText("VITITULO");
    const QString code = videoText("VINUMERO");
    withVideoForm(u"Duplicar"_s, [&](QDialog* dlg) {
        EXPECT_EQ(dlg->windowTitle(), u"Duplicar un Vídeo"_s);
        // The duplicate's form offers a code other than the source's, and the stored copy keeps
        // that new code.
        EXPECT_NE(edit(dlg, 101)->text().trimmed(), code);
        click(dlg, nullptr, 1);
    });
    EXPECT_EQ(videoCount(), before + 1);
    EXPECT_EQ(videoText("VITITULO"), title);
    EXPECT_NE(videoText("VINUMERO"), code);
    EXPECT_EQ(counters(), plusOne(was));
}

// Changing only the actress moves her counter and no other.
TEST_F(VideosForm, EditMovesOnlyTheChangedCounters)
{
    ASSERT_NO_FATAL_FAILURE(citeEverything());
    std::vector<int> expected = counters();
    const int second = counterOf("AU", "AUNOMBRE", kActress2, "AUNUMEJEM");
    const int before = videoCount();
    withVideoForm(u"Modificar"_s, [&](QDialog* dlg) {
        EXPECT_EQ(dlg->windowTitle(), u"Modificar un Vídeo"_s);
        typeInto(edit(videoPage(dlg, 3), 102), kActress2);
        click(dlg, nullptr, 1);
    });
    // Only the first actress drops by one, for example 4 to 3 when the video started without her.
    // The second actress rises by one, and the other six counters stay unchanged.
    expected[3] -= 1;
    EXPECT_EQ(counters(), expected);
    EXPECT_EQ(counterOf("AU", "AUNOMBRE", kActress2, "AUNUMEJEM"), second + 1);
    EXPECT_EQ(videoText("VIACTRIZ"), kActress2);
    EXPECT_EQ(videoCount(), before);
}

TEST_F(VideosForm, ANewVideoLeftWithoutSupportIsStoredWithNone)
{
    withVideoForm(u"Nuevo"_s, [&](QDialog* dlg) {
        // A new video has no support radio checked. Accepted like that, it stores VISOPORTE 0, the
        // rating "TP", and an empty "Soporte" cell.
        EXPECT_EQ(checkedOf(videoPage(dlg, 0), { 102, 103, 104, 105, 106 }), 0);
        typeInto(edit(dlg, 100), u"Sin soporte"_s);
        click(dlg, nullptr, 1);
    });
    EXPECT_EQ(videoText("VITITULO"), u"Sin soporte"_s);
    EXPECT_EQ(videos().number("VISOPORTE"), 0);
    EXPECT_EQ(videoText("VICALIFIC"), u"TP"_s);
    EXPECT_EQ(supportCell(), QString());
}

// Values of older data outside the form's lists: the radios show what they
// can, "&Aceptar" takes the untouched form without a question, and the
// table keeps a meaningful value.
TEST_F(VideosForm, StoredValuesOutsideTheirListsNeverStopTheForm)
{
    struct Case {
        const char* name;
        int support; // stored VISOPORTE
        const char* rating; // stored VICALIFIC
        int supportRadio; // checked radio id, 0 for none
        int ratingRadio;
        const char* supportCell; // the grid's "Soporte"
        int savedSupport;
        const char* savedRating;
    };
    // Support values 7 and 9 are outside the radios' 1 to 5, so they show no radio and come back
    // as 0 after accepting. A rating that begins a list value, such as "+1", checks that value's
    // radio and is saved as "+13". "XXX" checks radio 104 and is kept, while "Mayores de 16"
    // checks no radio and is kept as it was.
    const Case cases[] = {
        { "within the lists", 3, "+18", 104, 103, "DIVX", 3, "+18" },
        { "no support, empty rating", 0, "", 0, 100, "", 0, "TP" },
        { "rating the start of one", 5, "+1", 106, 102, "Otro", 5, "+13" },
        { "support past the list", 7, "XXX", 0, 104, "", 0, "XXX" },
        { "support 9, a rating of its own", 9, "Mayores de 16", 0, 0, "", 0, "Mayores de 16" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(setVideo([&](dbf::Table& t) {
            ASSERT_TRUE(t.putNumber("VISOPORTE", c.support).ok());
            ASSERT_TRUE(t.putText("VICALIFIC", c.rating).ok());
            // Names older data holds that their lists lack.
            ASSERT_TRUE(t.putText("VIIDIOMA", "Klingon").ok());
            ASSERT_TRUE(t.putText("VIACTOR", "Nadie Conocido").ok());
        }));
        EXPECT_EQ(supportCell(), QString::fromUtf8(c.supportCell));
        boxes.clear();
        // If "&Aceptar" were refused, the form is cancelled here, so the loop can go on to the
        // next case while EXPECT_FALSE reports the refusal.
        bool stillOpen = true;
        withVideoForm(u"Modificar"_s, [&](QDialog* dlg) {
            EXPECT_EQ(checkedOf(videoPage(dlg, 0), { 102, 103, 104, 105, 106 }), c.supportRadio);
            EXPECT_EQ(checkedOf(videoPage(dlg, 2), { 100, 101, 102, 103, 104 }), c.ratingRadio);
            // Passing through the fields that hold them asks nothing either.
            QLineEdit* language = edit(dlg, 104);
            QTest::mouseClick(language, Qt::LeftButton, {}, QPoint(4, language->height() / 2));
            QTest::keyClick(language, Qt::Key_Tab);
            QWidget* cast = videoPage(dlg, 3);
            QTest::mouseClick(edit(cast, 101), Qt::LeftButton, {}, QPoint(4, 4));
            QTest::keyClick(edit(cast, 101), Qt::Key_Tab);
            EXPECT_FALSE(edit(cast, 101)->hasFocus());
            click(dlg, nullptr, 1);
            stillOpen = dlg->isVisible();
            if (stillOpen)
                click(dlg, nullptr, 2);
        });
        EXPECT_FALSE(stillOpen);
        EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u" / "_s).toStdString();
        EXPECT_EQ(videos().number("VISOPORTE"), c.savedSupport);
        EXPECT_EQ(videoText("VICALIFIC"), QString::fromUtf8(c.savedRating));
        EXPECT_EQ(videoText("VIIDIOMA"), u"Klingon"_s);
        EXPECT_EQ(videoText("VIACTOR"), u"Nadie Conocido"_s);
    }
}

// A name the user types that its list lacks is still checked on leaving it.
TEST_F(VideosForm, ATypedUnknownNameIsStillAsked)
{
    withVideoForm(u"Modificar"_s, [&](QDialog* dlg) {
        // The one answer queued is "no" to the question the typed name raises. The form stays open
        // and is then cancelled, and the test reads the question's text.
        boxes.pushAnswer(false);
        typeInto(edit(videoPage(dlg, 3), 101), u"Nadie Conocido"_s);
        EXPECT_TRUE(dlg->isVisible());
        click(dlg, nullptr, 2);
    });
    ASSERT_FALSE(boxes.texts().isEmpty());
    EXPECT_TRUE(boxes.texts().constFirst().contains(u"¿Desea dar"_s)) << boxes.texts().constFirst().toStdString();
}

// Leaving "Inicio" fills an empty "Final" with start plus duration, when the
// sum fits the field's six characters.
TEST_F(VideosForm, LeavingStartFillsTheEnd)
{
    struct Case {
        const char* duration;
        const char* start;
        const char* endBefore;
        const char* endAfter;
        bool refused;
    };
    // Duration 90 and start 15 fill "105", and with both empty the end becomes "0". "noventa"
    // counts as 0, giving "15", and an end already holding "200" is left alone. 99999 + 1 gives
    // "100000", which fits six characters. 999999 + 1 and 600000 + 500000 need seven, so the end
    // stays empty and the message is shown.
    const Case cases[] = {
        { "90", "15", "", "105", false },
        { "", "", "", "0", false },
        { "noventa", "15", "", "15", false },
        { "90", "15", "200", "200", false },
        { "1.5", "2", "", "3.5", false },
        { "-5", "3", "", "-2", false },
        { "99999", "1", "", "100000", false },
        { "999999", "1", "", "", true },
        { "600000", "500000", "", "", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.duration) + " + " + c.start);
        ASSERT_NO_FATAL_FAILURE(setVideo([&](dbf::Table& t) {
            ASSERT_TRUE(t.putText("VIDURAC", "").ok());
            ASSERT_TRUE(t.putText("VIINICIO", "").ok());
            ASSERT_TRUE(t.putText("VIFINAL", c.endBefore).ok());
        }));
        boxes.clear();
        withVideoForm(u"Modificar"_s, [&](QDialog* dlg) {
            // The duration goes in edit 105 and the start in edit 106. Edit 107 holds the end and
            // is read once the start has been left.
            typeInto(edit(dlg, 105), QString::fromLatin1(c.duration));
            typeInto(edit(dlg, 106), QString::fromLatin1(c.start));
            EXPECT_EQ(edit(dlg, 107)->text().trimmed(), QString::fromLatin1(c.endAfter));
            // Leaving is allowed either way: the focus went on.
            EXPECT_FALSE(edit(dlg, 106)->hasFocus());
            click(dlg, nullptr, 1);
        });
        EXPECT_EQ(videoText("VIFINAL"), QString::fromLatin1(c.endAfter));
        EXPECT_EQ(boxes.texts().contains(u"La suma de Inicio y Duración no cabe en el campo Final."_s), c.refused)
            << boxes.texts().join(u" / "_s).toStdString();
    }
}

// A form accepted without the user leaving "Inicio" keeps an empty "Final":
// the checks "&Aceptar" runs again fill nothing.
TEST_F(VideosForm, AcceptingWithoutLeavingStartLeavesTheEndEmpty)
{
    // Start and duration are stored while the end is empty. Only the original title, edit 102, is
    // typed, so "Inicio" is never left.
    ASSERT_NO_FATAL_FAILURE(setVideo([&](dbf::Table& t) {
        ASSERT_TRUE(t.putText("VIDURAC", "90").ok());
        ASSERT_TRUE(t.putText("VIINICIO", "15").ok());
        ASSERT_TRUE(t.putText("VIFINAL", "").ok());
    }));
    boxes.clear();
    withVideoForm(u"Modificar"_s, [&](QDialog* dlg) {
        typeInto(edit(dlg, 102), u"Titulo Original Nuevo"_s);
        click(dlg, nullptr, 1);
    });
    EXPECT_EQ(videoText("VIORIGINAL"), u"Titulo Original Nuevo"_s);
    EXPECT_EQ(videoText("VIFINAL"), QString());
    EXPECT_EQ(videoText("VIINICIO"), u"15"_s);
}

// A screenshot of the form over a sample folder, when screenshots are asked for.
TEST_F(VideosForm, Screenshot)
{
    // Every counted name is put in first, so the cast page shows them filled. The test checks the
    // actor and then cancels.
    ASSERT_NO_FATAL_FAILURE(citeEverything());
    withVideoForm(u"Modificar"_s, [&](QDialog* dlg) {
        videoPage(dlg, 3);
        QCoreApplication::processEvents();
        testsupport::saveScreenshot(dlg->grab().toImage(), u"videos-form.png"_s);
        EXPECT_EQ(edit(videoPage(dlg, 3), 101)->text().trimmed(), kActor);
        click(dlg, nullptr, 2);
    });
}

// runningEnd sums two texts as numbers and returns std::nullopt when the result needs more than
// the width given. Trailing spaces are ignored. "12AB" reads as 12, so "12AB" and " 3" give 15.
// -99999 and -1 sum to -100000, seven characters, which is refused.
TEST(VideosRunningEnd, SumsAsNumbersAndRefusesWhatDoesNotFit)
{
    EXPECT_EQ(runningEnd(u"15    "_s, u"90"_s, 6), u"105"_s);
    EXPECT_EQ(runningEnd(u"12AB"_s, u" 3"_s, 6), u"15"_s);
    EXPECT_EQ(runningEnd(u"0.25"_s, u"1.5"_s, 6), u"1.75"_s);
    EXPECT_EQ(runningEnd(u"99999"_s, u"1"_s, 6), u"100000"_s);
    EXPECT_EQ(runningEnd(u"-99999"_s, u"-1"_s, 6), std::nullopt);
    EXPECT_EQ(runningEnd(u"999999"_s, u"999999"_s, 6), std::nullopt);
}

} // namespace
