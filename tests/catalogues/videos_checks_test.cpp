// The code check of the videos (`VICLAVE`) with the code options, on the
// videos' own table and message, and a code that older data holds twice
// kept by a form that does not touch it.
#include "videos_support.h"

#include "catalogues/videos_form.h"
#include "shell/entrypoints.h"

#include <QLineEdit>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kDuplicate = u"Código de vídeo ya registrado."_s;

class VideosChecks : public videostest::VideosTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startOnVideos(24));
        ASSERT_TRUE(videos().goTop().ok());
    }

    // VICLAVE through its entry: [accepted, code].
    std::pair<bool, QString> check(const QString& code, const QString& mode)
    {
        const QVariantList r = callEntry(u"VICLAVE"_s, { code, QVariant(), mode }).toList();
        return { r.value(0).toBool(), r.value(1).toString() };
    }
};

TEST_F(VideosChecks, CodeCheckFollowsTheCodeOptions)
{
    ASSERT_NO_FATAL_FAILURE(setVideo([](dbf::Table& t) { ASSERT_TRUE(t.putText("VINUMERO", "0000000042").ok()); }));
    // A book with a code no video has: the check looks at the videos only.
    dbf::Table& books = area("LI");
    ASSERT_TRUE(books.goTop().ok());
    ASSERT_TRUE(books.putText("LICODIGO", "0000000077").ok());
    ASSERT_TRUE(books.commit().ok());
    const struct {
        const char* name;
        bool zero, compulsory;
        QString code, mode;
        bool accepted;
        QString result;
        QString message;
    } cases[] = {
        { "padded number", true, false, u"77"_s, u"add"_s, true, u"0000000077"_s, {} },
        { "padded onto a taken code", true, false, u"42"_s, u"dup"_s, false, u"0000000042"_s, kDuplicate },
        { "taken code", false, false, u"0000000042"_s, u"add"_s, false, u"0000000042"_s, kDuplicate },
        { "empty allowed", false, false, QString(), u"add"_s, true, QString(), {} },
        { "empty compulsory", false, true, QString(), u"add"_s, false, QString(),
            u"Es obligatorio rellenar este campo."_s },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app->lCodZero = c.zero;
        app->lCodOblig = c.compulsory;
        boxes.clear();
        const auto [accepted, code] = check(c.code, c.mode);
        EXPECT_EQ(accepted, c.accepted);
        EXPECT_EQ(code.trimmed(), c.result);
        EXPECT_EQ(boxes.texts(), c.message.isEmpty() ? QStringList() : QStringList { c.message });
    }
}

// Old data may hold one code twice: changing such a video without touching
// its code is not refused; changing it to another video's code is.
TEST_F(VideosChecks, AnUnchangedDuplicateCodeIsKeptOnEdit)
{
    ASSERT_NO_FATAL_FAILURE(setVideo([](dbf::Table& t) { ASSERT_TRUE(t.putText("VINUMERO", "DUPLICADO").ok()); }));
    ASSERT_TRUE(videos().skip(1).ok());
    ASSERT_NO_FATAL_FAILURE(setVideo([](dbf::Table& t) { ASSERT_TRUE(t.putText("VINUMERO", "DUPLICADO").ok()); }));
    ASSERT_TRUE(videos().skip(1).ok());
    ASSERT_NO_FATAL_FAILURE(setVideo([](dbf::Table& t) { ASSERT_TRUE(t.putText("VINUMERO", "OTRO").ok()); }));
    ASSERT_TRUE(videos().skip(-1).ok());
    videoWindow()->grid()->refresh();
    boxes.clear();
    withVideoForm(u"Modificar"_s, [&](QDialog* dlg) {
        typeInto(edit(dlg, 102), u"Nuevo original"_s);
        click(dlg, nullptr, 1);
        EXPECT_FALSE(dlg->isVisible());
    });
    EXPECT_TRUE(boxes.texts().isEmpty());
    EXPECT_EQ(videoText("VIORIGINAL"), u"Nuevo original"_s);

    boxes.clear();
    withVideoForm(u"Modificar"_s, [&](QDialog* dlg) {
        typeInto(edit(dlg, 101), u"OTRO"_s);
        EXPECT_TRUE(edit(dlg, 101)->hasFocus());
        click(dlg, nullptr, 2);
    });
    EXPECT_EQ(boxes.texts(), QStringList { kDuplicate });
    EXPECT_EQ(videoText("VINUMERO"), u"DUPLICADO"_s);
}

} // namespace
