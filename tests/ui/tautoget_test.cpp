// The auto-completing field driven with real key events: completion of the
// first name (in the list's collation order) that begins with what is typed,
// the completed part selected and replaced by the next key, Backspace
// removing it, accents and ñ folded only in case, the activation rules of a
// field that shows a stored name, the check on leaving, and a list reloaded
// by the cache after a change. Also the case folding on its own.
#include "platform/dbf/codepage.h"
#include "platform/kit/ansi.h"
#include "platform/kit/dialog.h"
#include "platform/kit/responder.h"
#include "shell/aget.h"
#include "ui/tautoget.h"

#include "qt_support.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <random>

using namespace ui;

namespace {

// Types as a user does: one key press per character.
void type(QWidget* w, const QString& text)
{
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
}

// Names as the cache holds them: sorted by the engine's collation.
TAGet::List collated(QStringList names)
{
    std::vector<std::string> bytes;
    for (const QString& n : names)
        bytes.push_back(kit::toAnsi(n));
    std::sort(bytes.begin(), bytes.end(), dbf::CollatedLess());
    auto list = std::make_shared<QStringList>();
    for (const std::string& b : bytes)
        list->append(kit::fromAnsi(b));
    return list;
}

class AutoGetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dlg = std::make_unique<kit::TDialog>(QStringLiteral("TEST_GETS"));
        ASSERT_TRUE(dlg->isValid());
    }
    void TearDown() override
    {
        EXPECT_TRUE(responder.requests().empty()) << responder.texts().join(u'|').toStdString();
    }

    TAutoGet* make(QString& variable, TAGet::List items)
    {
        auto* get = new TAutoGet(101, dlg.get(), kit::bind(variable), std::move(items));
        new kit::TGet(102, dlg.get(), kit::bind(other));
        dlg->show();
        QApplication::setActiveWindow(dlg.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
        get->setFocus();
        return get;
    }
    QLineEdit* edit() const { return dlg->control<QLineEdit>(101); }
    QString shown() const { return edit()->text(); }
    QString selected() const { return edit()->selectedText(); }
    void key(Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); }

    kit::ScriptedResponder responder;
    std::unique_ptr<kit::TDialog> dlg;
    QString other = QString(10, u' ');
};

TEST_F(AutoGetTest, TypingCompletesTheFirstNameInCollationOrderWithTheRestSelected)
{
    QString author(30, u' ');
    const TAGet::List list = collated({ QStringLiteral("Garrido, Ana"), QStringLiteral("García Márquez, Gabriel"),
        QStringLiteral("García Lorca, Federico"), QStringLiteral("Galdós, Benito") });
    make(author, list);
    type(edit(), QStringLiteral("gar"));
    EXPECT_EQ(shown().trimmed(), QStringLiteral("García Lorca, Federico"));
    EXPECT_EQ(selected(), QStringLiteral("cía Lorca, Federico"));
    EXPECT_EQ(edit()->cursorPosition(), 3);

    // The next key replaces the selection and completes again.
    type(edit(), QStringLiteral("r"));
    EXPECT_EQ(shown().trimmed(), QStringLiteral("Garrido, Ana"));
    EXPECT_EQ(selected(), QStringLiteral("ido, Ana"));

    // Backspace takes the completed part away and does not complete again.
    key(Qt::Key_Backspace);
    EXPECT_EQ(shown().trimmed(), QStringLiteral("Garr"));
    EXPECT_FALSE(edit()->hasSelectedText());
    key(Qt::Key_Backspace);
    EXPECT_EQ(shown().trimmed(), QStringLiteral("Gar"));
    type(edit(), QStringLiteral("c"));
    EXPECT_EQ(shown().trimmed(), QStringLiteral("García Lorca, Federico"));

    // Nothing is written until the field is left.
    EXPECT_EQ(author.trimmed(), QString());
    key(Qt::Key_Tab);
    EXPECT_EQ(author.trimmed(), QStringLiteral("García Lorca, Federico"));
}

TEST_F(AutoGetTest, AccentsAndEnyeCompleteInTheTablesOrder)
{
    QString author(20, u' ');
    make(author,
        collated({ QStringLiteral("García Márquez"), QStringLiteral("Garcilaso"), QStringLiteral("Ñúñez"),
            QStringLiteral("Núñez"), QStringLiteral("Nuñez") }));
    // Garcilaso comes first: i sorts before í.
    type(edit(), QStringLiteral("g"));
    EXPECT_EQ(shown().trimmed(), QStringLiteral("Garcilaso"));
    EXPECT_EQ(selected(), QStringLiteral("arcilaso"));
    type(edit(), QStringLiteral("arc"));
    EXPECT_EQ(shown().trimmed(), QStringLiteral("Garcilaso"));
    EXPECT_EQ(selected(), QStringLiteral("ilaso"));
    // í does not fold to i: it leaves Garcilaso for García.
    type(edit(), QStringLiteral("í"));
    EXPECT_EQ(shown().trimmed(), QStringLiteral("García Márquez"));
    EXPECT_EQ(selected(), QStringLiteral("a Márquez"));
    // Typed in small letters to the end, the text takes the name's case.
    type(edit(), QStringLiteral("a márquez"));
    EXPECT_EQ(shown().trimmed(), QStringLiteral("García Márquez"));
    EXPECT_FALSE(edit()->hasSelectedText());

    struct Case {
        const char16_t* typed;
        const char16_t* completes;
    };
    const Case cases[] = {
        { u"n", u"Nuñez" },
        { u"nú", u"Núñez" },
        { u"ñ", u"Ñúñez" },
        { u"NUÑ", u"Nuñez" },
        { u"ñu", u"Ñu" },
    };
    for (const Case& c : cases) {
        edit()->selectAll();
        key(Qt::Key_Delete);
        key(Qt::Key_Home);
        type(edit(), QString::fromUtf16(c.typed));
        EXPECT_EQ(shown().trimmed(), QString::fromUtf16(c.completes)) << QString::fromUtf16(c.typed).toStdString();
    }
    // After ñ completed Ñúñez, "u" matches nothing: the text stays, nothing selected.
    EXPECT_FALSE(edit()->hasSelectedText());
}

TEST_F(AutoGetTest, AFieldShowingAStoredNameCompletesOnlyAfterBeingLeft)
{
    QString author = QStringLiteral("Quevedo");
    author = author.leftJustified(20);
    TAutoGet* get = make(author, collated({ QStringLiteral("Quevedo"), QStringLiteral("Góngora") }));
    EXPECT_FALSE(get->lAuto().has_value());
    key(Qt::Key_End);
    type(edit(), QStringLiteral(" g"));
    EXPECT_EQ(shown().trimmed(), QStringLiteral("Quevedo g"));
    ASSERT_TRUE(get->lAuto().has_value());
    EXPECT_FALSE(*get->lAuto());

    // Leaving writes the text and runs the check; coming back, it completes.
    int checks = 0;
    get->setValid([&checks] {
        ++checks;
        return true;
    });
    key(Qt::Key_Tab);
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(author.trimmed(), QStringLiteral("Quevedo g"));
    EXPECT_TRUE(*get->lAuto());
    EXPECT_EQ(edit()->cursorPosition(), 0);
    get->setFocus();
    edit()->selectAll();
    type(edit(), QStringLiteral("g"));
    EXPECT_EQ(shown().trimmed(), QStringLiteral("Góngora"));
    EXPECT_FALSE(get->isPlainGet());
}

TEST_F(AutoGetTest, NoListOrNoMatchLeavesAPlainField)
{
    QString a(12, u' ');
    TAutoGet* get = make(a, {});
    type(edit(), QStringLiteral("abc"));
    EXPECT_EQ(shown().trimmed(), QStringLiteral("abc"));
    EXPECT_FALSE(get->lAuto().has_value()); // an empty list stops before the activation

    get->SetItems(collated({ QStringLiteral("Abxdefghijklmnopqrstuvwxyz") }));
    type(edit(), QStringLiteral("d"));
    EXPECT_EQ(shown().trimmed(), QStringLiteral("abcd")); // no name begins with it
    EXPECT_FALSE(edit()->hasSelectedText());
    // A name longer than the field is cut to its width.
    edit()->selectAll();
    key(Qt::Key_Delete);
    key(Qt::Key_Home);
    type(edit(), QStringLiteral("a"));
    EXPECT_EQ(shown(), QStringLiteral("Abxdefghijkl"));
    EXPECT_EQ(selected(), QStringLiteral("bxdefghijkl"));
}

TEST_F(AutoGetTest, AListMarkedStaleIsReloadedOnceAndOfferedAtOnce)
{
    QStringList names { QStringLiteral("Aleixandre") };
    int reads = 0;
    TAGet::setReader([&](const AGetSource& s) {
        if (QStringView(s.key) != u"AuLi")
            return QStringList();
        ++reads;
        return names;
    });
    TAGet cache;
    cache.Load();
    EXPECT_EQ(reads, 1);
    QString author(20, u' ');
    make(author, cache.list(QStringLiteral("AuLi")));
    type(edit(), QStringLiteral("b"));
    EXPECT_EQ(shown().trimmed(), QStringLiteral("b"));

    // A writer added through the reference form while this form is open.
    names = { QStringLiteral("Aleixandre"), QStringLiteral("Bécquer") };
    cache.markChanged({ TAGet::keyFor(QStringLiteral("AU"), u'E') });
    EXPECT_EQ(reads, 2);
    key(Qt::Key_Backspace);
    type(edit(), QStringLiteral("b"));
    EXPECT_EQ(shown().trimmed(), QStringLiteral("Bécquer"));
    cache.Load(); // nothing stale: not read again
    EXPECT_EQ(reads, 2);
    TAGet::setReader({});
}

// The index against the plain rule, over random names and prefixes: the
// first name of the list whose folded text begins with the folded prefix.
TEST(AutoGetSearch, FindsWhatAScanOfTheListFinds)
{
    const QString alphabet = QStringLiteral("aAáÁàäbBcCçÇnNñÑoOóÓõÕôãÃêÊìÌ ,.-z€œŒšÿ9");
    std::mt19937 rng(105);
    auto randomText = [&](int maxLength) {
        QString t;
        const int n = int(rng() % unsigned(maxLength)) + 1;
        for (int i = 0; i < n; ++i)
            t += alphabet.at(qsizetype(rng() % unsigned(alphabet.size())));
        return t;
    };
    for (bool sorted : { false, true }) {
        QStringList names;
        for (int i = 0; i < 3000; ++i)
            names.append(randomText(6));
        const TAGet::List list = sorted ? collated(names) : std::make_shared<QStringList>(names);
        QLineEdit edit;
        QString variable;
        TAutoGet get(&edit, kit::bind(variable), list);
        for (int q = 0; q < 3000; ++q) {
            const QString prefix = randomText(3);
            int expected = -1;
            for (int i = 0; i < list->size(); ++i)
                if (TOUPPER(list->at(i)).startsWith(TOUPPER(prefix))) {
                    expected = i;
                    break;
                }
            ASSERT_EQ(get.findFirst(prefix), expected) << prefix.toStdString() << (sorted ? " sorted" : "");
        }
        EXPECT_EQ(get.findFirst(QStringLiteral("Ω")), -1); // outside the code page
        EXPECT_EQ(get.findFirst(QString()), 0); // everything begins with nothing
    }
}

TEST(AutoGetFolding, FoldsCaseAndKeepsAccents)
{
    struct Case {
        const char16_t* in;
        const char16_t* out;
    };
    const Case cases[] = {
        { u"mañana", u"MAÑANA" },
        { u"ãê", u"ÃÊ" },
        { u"âôõ", u"ÂÔÕ" },
        { u"ìòù", u"ÌÒÙ" },
        { u"áéíóúüç", u"ÁÉÍÓÚÜÇ" },
        { u"ÿœš", u"ÿœš" },
        { u"García 12", u"GARCÍA 12" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(TOUPPER(QString::fromUtf16(c.in)), QString::fromUtf16(c.out))
            << QString::fromUtf16(c.in).toStdString();
}

} // namespace
