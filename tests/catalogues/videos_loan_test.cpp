// Lending, returning and deleting videos through the form and the window:
// the loan-book entry (type 3) written, moved and removed, found by its type
// and the video's stored code; the receipt offered only for a new loan; title
// and code kept while the video is lent; lent videos kept from deletion; the
// counters lowered on delete and the grid left on the following video.
#include "videos_support.h"

#include "platform/kit/xbrowse.h"

#include <QLineEdit>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kReceipt = u"¿Desea imprimir el justificante de préstamo?"_s;
const QString kSubject = u"Zeta Materia Borrar"_s;
const QString kCode = u"ZZ00000001"_s;

class VideosLoan : public videostest::VideosTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startOnVideos(24));
        ASSERT_NO_FATAL_FAILURE(addEntry("MA", "MATIPO", "V", "MAMATERIA", kSubject, "MANUMLIBR", 2));
        // Borrowers are contacts of the address book.
        for (const char* contact : { "Ana Prestataria", "Luis" }) {
            dbf::Table& agenda = area("AG");
            ASSERT_TRUE(agenda.appendBlank().ok());
            ASSERT_TRUE(agenda.putText("PENOMBRE", contact).ok());
            ASSERT_TRUE(agenda.putLogical("PEPROPIET", false).ok());
            ASSERT_TRUE(agenda.putLogical("PECOMPRAS", false).ok());
            ASSERT_TRUE(agenda.commit().ok());
        }
        ASSERT_TRUE(videos().goTop().ok());
        title = videoText("VITITULO");
        ASSERT_NO_FATAL_FAILURE(setVideo([&](dbf::Table& v) {
            ASSERT_TRUE(v.putText("VINUMERO", kit::toAnsi(kCode)).ok());
            ASSERT_TRUE(v.putText("VIPRESTAD", "").ok());
            ASSERT_TRUE(v.putDate("VIFCHPRES", {}).ok());
            ASSERT_TRUE(v.putText("VIMATERIA", kit::toAnsi(kSubject)).ok());
        }));
        boxes.clear();
    }

    QStringList entries() const
    {
        QStringList mine;
        for (const QString& e : videoLoanEntries())
            if (e.section(u'|', 1, 1) == title)
                mine << e;
        return mine;
    }

    // Lends the current video through its form.
    void lendInForm(const QString& borrower, const QString& date)
    {
        withVideoForm(u"Modificar"_s, [&](QDialog* dlg) {
            QWidget* loan = videoPage(dlg, 7);
            typeInto(edit(loan, 100), borrower);
            typeInto(edit(loan, 102), date);
            click(dlg, nullptr, 1);
        });
    }

    int subjectCount() const { return counterOf("MA", "MAMATERIA", kSubject, "MANUMLIBR", "MATIPO", "V"); }

    QString title;
};

TEST_F(VideosLoan, LendingChangingAndEndingALoanInTheForm)
{
    lendInForm(u"Ana Prestataria"_s, u"01-02-2024"_s);
    EXPECT_EQ(entries(), QStringList { kCode + u'|' + title + u"|Ana Prestataria|20240201"_s });
    EXPECT_EQ(boxes.texts().count(kReceipt), 1);
    EXPECT_EQ(videoText("VIPRESTAD"), u"Ana Prestataria"_s);

    // Lent: title, code and the code button are closed; a new borrower
    // moves the one entry and offers nothing.
    boxes.clear();
    withVideoForm(u"Modificar"_s, [&](QDialog* dlg) {
        EXPECT_FALSE(edit(dlg, 100)->isEnabled());
        EXPECT_FALSE(edit(dlg, 101)->isEnabled());
        EXPECT_FALSE(kit::findControl(dlg, 113)->isEnabled());
        typeInto(edit(videoPage(dlg, 7), 100), u"Luis"_s);
        click(dlg, nullptr, 1);
    });
    EXPECT_EQ(entries(), QStringList { kCode + u'|' + title + u"|Luis|20240201"_s });
    EXPECT_EQ(boxes.texts().count(kReceipt), 0);

    // "de&volver" in the form empties borrower and date; accepting removes
    // the entry.
    boxes.pushAnswer(true);
    withVideoForm(u"Modificar"_s, [&](QDialog* dlg) {
        QWidget* loan = videoPage(dlg, 7);
        click(dlg, loan, 101);
        EXPECT_EQ(edit(loan, 100)->text().trimmed(), QString());
        click(dlg, nullptr, 1);
    });
    EXPECT_TRUE(boxes.texts().contains(u"¿Desea anotar la devolución del vídeo?"_s));
    EXPECT_TRUE(entries().isEmpty());
    EXPECT_EQ(videoText("VIPRESTAD"), QString());
    EXPECT_FALSE(videos().date("VIFCHPRES").valid());
}

// Title and code stay open while only one of borrower and loan date is stored.
TEST_F(VideosLoan, TitleAndCodeCloseOnlyWhenBorrowerAndDateAreBothStored)
{
    const struct {
        const char* borrower;
        bool dated;
        bool open;
    } cases[] = { { "", false, true }, { "Luis", false, true }, { "", true, true }, { "Luis", true, false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.borrower) + (c.dated ? " dated" : ""));
        ASSERT_NO_FATAL_FAILURE(setVideo([&](dbf::Table& v) {
            ASSERT_TRUE(v.putText("VIPRESTAD", c.borrower).ok());
            ASSERT_TRUE(v.putDate("VIFCHPRES", c.dated ? dbf::makeDate(2024, 3, 4) : dbf::Date {}).ok());
        }));
        withVideoForm(u"Modificar"_s, [&](QDialog* dlg) {
            EXPECT_EQ(edit(dlg, 100)->isEnabled(), c.open);
            EXPECT_EQ(edit(dlg, 101)->isEnabled(), c.open);
            click(dlg, nullptr, 2);
        });
    }
}

// The return from the window finds the video's entry by type 3 and its
// stored code: a book's entry of the same code and title stays.
TEST_F(VideosLoan, ReturnFromTheWindowRemovesOnlyTheVideosEntry)
{
    lendInForm(u"Luis"_s, u"05-06-2024"_s);
    ASSERT_EQ(entries().size(), 1);
    dbf::Table& notes = area("NO");
    ASSERT_TRUE(notes.appendBlank().ok());
    ASSERT_TRUE(notes.putNumber("NOTIPO", 1).ok());
    ASSERT_TRUE(notes.putText("NOCODIGO", kit::toAnsi(kCode)).ok());
    ASSERT_TRUE(notes.putText("NOTITULO", kit::toAnsi(title)).ok());
    ASSERT_TRUE(notes.putText("NOAQUIEN", "Luis").ok());
    ASSERT_TRUE(notes.commit().ok());

    boxes.clear();
    boxes.pushAnswer(true);
    clickVideoItem(u"Devolver"_s);
    ASSERT_FALSE(boxes.texts().isEmpty());
    EXPECT_EQ(boxes.texts().constFirst(), u"¿Desea anotar la devolución de este vídeo?\n\n"_s + title);
    EXPECT_TRUE(entries().isEmpty());
    EXPECT_EQ(videoText("VIPRESTAD"), QString());
    EXPECT_FALSE(videos().date("VIFCHPRES").valid());
    int books = 0;
    (void)notes.selectOrder(0);
    for (auto s = notes.goTop(); s.ok() && !notes.eof(); s = notes.skip(1))
        books += std::lround(notes.number("NOTIPO")) == 1
            && kit::fromAnsi(dbf::trimRight(notes.text("NOCODIGO"))) == kCode;
    EXPECT_EQ(books, 1);

    // Not lent any more: the return is refused.
    boxes.clear();
    clickVideoItem(u"Devolver"_s);
    EXPECT_EQ(boxes.texts(), QStringList { u"El vídeo seleccionado no está prestado."_s });
}

TEST_F(VideosLoan, AReturnWithoutItsEntryAsksForAReindex)
{
    ASSERT_NO_FATAL_FAILURE(setVideo([&](dbf::Table& v) {
        ASSERT_TRUE(v.putText("VIPRESTAD", "Luis").ok());
        ASSERT_TRUE(v.putDate("VIFCHPRES", dbf::makeDate(2024, 1, 2)).ok());
    }));
    boxes.pushAnswer(true);
    clickVideoItem(u"Devolver"_s);
    EXPECT_TRUE(boxes.texts().contains(
        u"No se encontró el vídeo seleccionado en el fichero de préstamos. Por favor reindexe los ficheros."_s));
    EXPECT_EQ(videoText("VIPRESTAD"), u"Luis"_s);
}

TEST_F(VideosLoan, DeleteRefusesALentVideoAndLowersTheCounters)
{
    ASSERT_NO_FATAL_FAILURE(setVideo([&](dbf::Table& v) { ASSERT_TRUE(v.putText("VIPRESTAD", "Luis").ok()); }));
    const int before = videoCount();
    clickVideoItem(u"Borrar"_s);
    EXPECT_EQ(boxes.texts(), QStringList { u"No se pueden eliminar vídeos prestados."_s });
    EXPECT_EQ(videoCount(), before);

    ASSERT_NO_FATAL_FAILURE(setVideo([&](dbf::Table& v) { ASSERT_TRUE(v.putText("VIPRESTAD", "").ok()); }));
    // Answered no: nothing goes.
    boxes.clear();
    boxes.pushAnswer(false);
    clickVideoItem(u"Borrar"_s);
    EXPECT_EQ(boxes.texts(), QStringList { u"¿Está seguro de querer borrar este vídeo?\n\n"_s + title });
    EXPECT_EQ(videoCount(), before);
    EXPECT_EQ(subjectCount(), 2);

    // Answered yes: the video goes, its subject's counter goes down and the
    // grid stands on the video that followed it.
    dbf::Table& t = videos();
    const std::uint32_t doomed = t.recno();
    ASSERT_TRUE(t.skip(1).ok());
    const std::uint32_t following = t.recno();
    ASSERT_TRUE(t.goTo(doomed).ok());
    boxes.pushAnswer(true);
    clickVideoItem(u"Borrar"_s);
    EXPECT_EQ(videoCount(), before - 1);
    EXPECT_EQ(subjectCount(), 1);
    EXPECT_EQ(t.recno(), following);
    EXPECT_TRUE(videoWindow()->menu()->cTitle.startsWith(u"Videos: "_s));
}

TEST_F(VideosLoan, DeletingTheLastVideoLeavesTheGridOnTheNewLast)
{
    dbf::Table& t = videos();
    ASSERT_TRUE(t.goBottom().ok());
    ASSERT_TRUE(t.skip(-1).ok());
    const std::uint32_t newLast = t.recno();
    ASSERT_TRUE(t.goBottom().ok());
    ASSERT_NO_FATAL_FAILURE(setVideo([&](dbf::Table& v) {
        ASSERT_TRUE(v.putText("VIPRESTAD", "").ok());
        ASSERT_TRUE(v.putDate("VIFCHPRES", {}).ok());
    }));
    boxes.pushAnswer(true);
    clickVideoItem(u"Borrar"_s);
    EXPECT_EQ(t.recno(), newLast);
    EXPECT_FALSE(t.eof());
}

} // namespace
