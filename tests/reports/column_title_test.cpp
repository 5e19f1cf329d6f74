// Column titles wider than their column: a title is words, not a figure, so
// it is cut at the column's edge like a text column's title, also over a
// numeric column, where asterisks would read as a number that does not fit.
#include "report_fixture.h"

#include <gtest/gtest.h>

using namespace reports;
using namespace reportstest;
using namespace Qt::StringLiterals;

TEST(ReportColumnTitle, ALongTitleIsCutNeverAsterisksOverNumbersOrText)
{
    MemorySource src({ u"DISENO"_s, u"NOMBRE"_s, u"GLOBAL"_s }, { { 3.0, u"Ana"_s, 123456.0 } });
    auto r = buildList(src,
        { { u"DISENO"_s, u"V.Diseño de la página"_s, 5, u"@E 99,999"_s }, { u"NOMBRE"_s, u"Nombre del autor"_s, 4 },
            { u"GLOBAL"_s, u"V.Global"_s, 4, u"@E 99,999"_s } });
    auto dev = runToDevice(*r);
    ASSERT_TRUE(dev);
    const QStringList texts = pageTexts(*dev, 0);
    auto cutOf = [&](const QString& title) {
        for (const QString& t : texts)
            if (!t.isEmpty() && title.startsWith(t) && t.size() < title.size())
                return t;
        return QString();
    };
    const QString titles[] = { u"V.Diseño de la página"_s, u"Nombre del autor"_s, u"V.Global"_s };
    for (size_t i = 0; i < std::size(titles); ++i) {
        SCOPED_TRACE(titles[i].toStdString());
        const QString cut = cutOf(titles[i]);
        ASSERT_FALSE(cut.isEmpty()) << texts.join(u" | "_s).toStdString();
        EXPECT_LE(dev->textWidth(cut, r->font(1)), r->aColumns[i]->nWidth);
    }
    // A value too wide for its column is still asterisks.
    bool stars = false;
    for (const QString& t : texts) {
        EXPECT_FALSE(t.contains(u"123")) << t.toStdString();
        stars = stars || (t.startsWith(u"*") && t.count(u'*') == t.size());
    }
    EXPECT_TRUE(stars);
}
