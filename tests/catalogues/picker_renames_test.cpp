// A list entry renamed from a picker while item forms are open: every open
// form that names the entry, whatever its mode and whichever form the
// picker was opened from, takes the new name, so no form saves the old one
// or has its name check offer to add it again.
#include "catalogues/canciones.h"
#include "discs_support.h"

#include "platform/kit/responder.h"
#include "reference/refforms.h"

#include <QLineEdit>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Typed with plain keys: the test's keyboard has no accents.
const QString kWriter = u"Oscar Marin Perez"_s;
const QString kRenamed = u"Oscar Marin Perez II"_s;

// The entries of kind `kind` of the persons' list named `name`.
int entriesNamed(const dbf::Table& au, const QString& name, const char* kind)
{
    auto& t = const_cast<dbf::Table&>(au);
    const auto text = [&t](const char* field) { return kit::fromAnsi(dbf::trimRight(t.text(field))); };
    const std::uint32_t keep = t.recno();
    const int order = t.orderNumber();
    (void)t.selectOrder(0);
    int n = 0;
    for (auto s = t.goTop(); s.ok() && !t.eof(); s = t.skip(1))
        if (text("AUNOMBRE") == name && text("AUCATEGOR") == QString::fromLatin1(kind))
            ++n;
    (void)t.selectOrder(order);
    (void)t.goTo(keep);
    return n;
}

class AddFormRename : public bookstest::BooksFormTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startOnBooks(12));
        // The real pickers and forms of the lists, with their cascades.
        reference::registerReferenceForms();
        ASSERT_NO_FATAL_FAILURE(addEntry("AU", "AUCATEGOR", "E", "AUNOMBRE", kWriter, "AUNUMEJEM", 0));
        if (OAGET())
            OAGET()->markChanged({ u"AuLi"_s });
    }
};

// The writer typed into a new book's form is renamed in the field's picker,
// which is left with Esc: the field shows the new name, and the book is
// saved on it without a question and without a second writer.
TEST_F(AddFormRename, TheNewBookTakesTheWriterRenamedInItsPicker)
{
    const int count = bookCount();
    const QString title = u"Libro del escritor renombrado"_s;
    QString shown;
    bool closed = false;
    withForm(u"Nuevo"_s, [&](QDialog* dlg) {
        typeInto(edit(dlg, 100), title);
        typeInto(edit(dlg, 103), kWriter);
        renameAuthorFromPicker(dlg, 112, kWriter, kRenamed);
        shown = edit(dlg, 103)->text().trimmed();
        boxes.clear();
        click(dlg, nullptr, 1);
        closed = !dlg->isVisible();
        if (!closed)
            click(dlg, nullptr, 2);
    });
    EXPECT_EQ(shown, kRenamed);
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u" | "_s).toStdString();
    ASSERT_TRUE(closed);
    EXPECT_EQ(bookCount(), count + 1);
    ASSERT_NO_FATAL_FAILURE(goToBook(title));
    EXPECT_EQ(bookText("LIAUTOR"), kRenamed);
    EXPECT_EQ(entriesNamed(area("AU"), kWriter, "E"), 0);
    EXPECT_EQ(entriesNamed(area("AU"), kRenamed, "E"), 1);
    EXPECT_EQ(counterOf("AU", "AUNOMBRE", kRenamed, "AUNUMEJEM", "AUCATEGOR", "E"), 1);
}

// A field that names another entry keeps it: only the fields that named
// the renamed entry follow. The publisher field of a new book holds a name
// of another list, typed as the writer's; the writer's rename leaves it.
TEST_F(AddFormRename, AFieldNamingAnotherListKeepsItsName)
{
    ASSERT_NO_FATAL_FAILURE(addEntry("ED", "EDTIPO", "L", "EDNOMBRE", kWriter, "EDNUMEJEM", 0));
    if (OAGET())
        OAGET()->markChanged({ TAGet::keyFor(u"ED"_s, u'L') });
    QString writer, publisher;
    withForm(u"Nuevo"_s, [&](QDialog* dlg) {
        typeInto(edit(dlg, 103), kWriter);
        typeInto(edit(page(dlg, 0), 100), kWriter);
        renameAuthorFromPicker(dlg, 112, kWriter, kRenamed);
        writer = edit(dlg, 103)->text().trimmed();
        publisher = edit(page(dlg, 0), 100)->text().trimmed();
        click(dlg, nullptr, 2);
    });
    EXPECT_EQ(writer, kRenamed);
    EXPECT_EQ(publisher, kWriter);
}

// A disc form, new or edited, names a composer; a new track's form opened
// over it renames that composer from its own picker. The disc form beneath
// shows the new name too, and the disc is saved on it, with no second
// composer of the old name.
struct BeneathCase {
    const char* name;
    const char16_t* item; // the discs window's command
};
std::ostream& operator<<(std::ostream& os, const BeneathCase& c) { return os << c.name; }

class FormBeneath : public discstest::DiscsAppTest, public ::testing::WithParamInterface<BeneathCase> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startOnDiscs(12));
        reference::registerReferenceForms();
        ASSERT_NO_FATAL_FAILURE(addEntry("AU", "AUCATEGOR", "C", "AUNOMBRE", kWriter, "AUNUMEJEM", 1));
        if (OAGET())
            OAGET()->markChanged({ TAGet::keyFor(u"AU"_s, u'C') });
    }
};

TEST_P(FormBeneath, FollowsAComposerRenamedInATrackFormOverIt)
{
    const bool editing = QString::fromUtf16(GetParam().item) == u"Modificar"_s;
    const QString disc = pickDisc();
    ASSERT_NO_FATAL_FAILURE(goToDisc(disc));
    if (editing) {
        ASSERT_NO_FATAL_FAILURE(setCurrent(discs(), discWindow(),
            [](dbf::Table& t) { ASSERT_TRUE(t.putText("MUAUTOR2", kit::toAnsi(kWriter)).ok()); }));
    }
    const int count = liveCount(discs());
    QString code, inTrack, beneath;
    bool closed = false;
    withDiscForm(QString::fromUtf16(GetParam().item), [&](QDialog* dlg) {
        code = edit(dlg, 101)->text().trimmed();
        if (!editing)
            typeInto(edit(discPage(dlg, 3), 100), kWriter);
        ASSERT_EQ(edit(discPage(dlg, 3), 100)->text().trimmed(), kWriter);
        withDialogOf(dlg, discPage(dlg, 4), 101, [&](QDialog* cd) {
            typeInto(edit(cd, 103), u"7"_s);
            typeInto(edit(cd, 104), u"Cancion del Caso"_s);
            typeInto(edit(cd, 105), kWriter);
            renameAuthorFromPicker(cd, 110, kWriter, kRenamed);
            inTrack = edit(cd, 105)->text().trimmed();
            click(cd, nullptr, 1);
        });
        beneath = edit(discPage(dlg, 3), 100)->text().trimmed();
        boxes.clear();
        click(dlg, nullptr, 1);
        closed = !dlg->isVisible();
        if (!closed)
            click(dlg, nullptr, 2);
    });
    EXPECT_EQ(inTrack, kRenamed);
    EXPECT_EQ(beneath, kRenamed);
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u" | "_s).toStdString();
    ASSERT_TRUE(closed);
    EXPECT_EQ(liveCount(discs()), editing ? count : count + 1);
    ASSERT_NO_FATAL_FAILURE(goToDisc(code));
    EXPECT_EQ(discText("MUAUTOR2"), kRenamed);
    EXPECT_EQ(entriesNamed(area("AU"), kWriter, "C"), 0);
    EXPECT_EQ(entriesNamed(area("AU"), kRenamed, "C"), 1);
}

// A new track's title names a song, which is renamed from the song picker
// (its change form) and the picker left with Esc: the title follows, and
// the track is saved on the new title.
class TrackTitleRename : public discstest::DiscsAppTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startOnDiscs(12)); }
};

TEST_F(TrackTitleRename, ANewTracksTitleFollowsTheSongRenamedInItsPicker)
{
    registerSongsEntries(); // the songs module's own check, picker and form
    const QString song = u"Cancion Para Renombrar"_s;
    const QString renamed = u"Cancion Ya Renombrada"_s;
    ASSERT_NO_FATAL_FAILURE(addEntry("CN", nullptr, nullptr, "CATITULO", song));
    const QString disc = pickDisc();
    ASSERT_NO_FATAL_FAILURE(goToDisc(disc));
    QString shown;
    withDiscForm(u"Modificar"_s, [&](QDialog* dlg) {
        withDialogOf(dlg, discPage(dlg, 4), 101, [&](QDialog* cd) {
            typeInto(edit(cd, 103), u"7"_s);
            typeInto(edit(cd, 104), song);
            std::unique_ptr<bookstest::DialogWatch> form;
            bookstest::DialogWatch picker(u"DLG_TABLA_AUX"_s, [&](QDialog* pick) {
                activate(pick);
                form = std::make_unique<bookstest::DialogWatch>(u"CN_FORM"_s, [&](QDialog* cn) {
                    activate(cn);
                    EXPECT_EQ(edit(cn, 100)->text().trimmed(), song);
                    typeInto(edit(cn, 100), renamed);
                    testsupport::pressButton(cn, 1);
                });
                click(pick, nullptr, 411);
                testsupport::pressButton(pick, 2);
            });
            click(cd, nullptr, 109);
            shown = edit(cd, 104)->text().trimmed();
            click(cd, nullptr, 1);
        });
        click(dlg, nullptr, 1);
    });
    EXPECT_EQ(shown, renamed);
    const QStringList titles = songsOf(tracks(), disc);
    EXPECT_TRUE(titles.contains(renamed)) << titles.join(u" | "_s).toStdString();
    EXPECT_FALSE(titles.contains(song)) << titles.join(u" | "_s).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Discs, FormBeneath,
    ::testing::Values(BeneathCase { "Nuevo", u"Nuevo" }, BeneathCase { "Modificar", u"Modificar" }),
    [](const ::testing::TestParamInfo<BeneathCase>& info) { return std::string(info.param.name); });

} // namespace
