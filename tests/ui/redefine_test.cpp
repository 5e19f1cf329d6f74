// The controls built in place of a template's control (menu, tab strip,
// picture box, calendar): a template without that control is a fault of the
// program, reported as an unexpected error, and the caller still gets its
// control, built hidden on a stand-in, never nullptr.
#include "ui/tcalendar.h"
#include "ui/ttabs.h"
#include "ui/tvmenu.h"
#include "ui/tzoomimage.h"

#include "platform/kit/controls.h"
#include "platform/kit/responder.h"

#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace ui;
using namespace Qt::Literals::StringLiterals;

TEST(RedefineInPlace, AMissingPlaceholderIsReportedAndTheControlIsBuiltHidden)
{
    struct Case {
        const char* what;
        int id;
        std::function<QWidget*(QWidget*, int)> redefine;
    };
    const Case cases[] = {
        { "menu", 901, [](QWidget* d, int id) -> QWidget* { return TVMenu::Redefine(d, id); } },
        { "tab strip", 902, [](QWidget* d, int id) -> QWidget* { return TTabs::ReDefine(id, { u"Uno"_s }, {}, d); } },
        { "picture box", 903, [](QWidget* d, int id) -> QWidget* { return TZoomImage::ReDefine(id, {}, {}, d); } },
        { "calendar", 904,
            [](QWidget* d, int id) -> QWidget* { return TCalendar::Redefine(d, id, QDate(2024, 3, 1)); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto dialog = std::make_unique<QWidget>();
        dialog->setObjectName(u"UT_PRUEBA"_s);
        dialog->resize(400, 300);
        auto* other = new QWidget(dialog.get());
        other->setObjectName(u"id%1"_s.arg(c.id + 10));
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));

        kit::ScriptedResponder boxes;
        QWidget* got = c.redefine(dialog.get(), c.id);
        ASSERT_NE(got, nullptr);
        EXPECT_FALSE(got->isVisibleTo(dialog.get()));
        EXPECT_TRUE(other->isVisible()); // no other control was taken instead
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_EQ(boxes.requests()[0].kind, kit::MessageKind::Stop);
        EXPECT_TRUE(boxes.requests()[0].text.contains(u"El diálogo UT_PRUEBA no tiene el control %1."_s.arg(c.id)))
            << boxes.requests()[0].text.toStdString();
        bool noted = false;
        for (const kit::ControlLookup& l : kit::TEST_controlLookups())
            noted = noted || (l.dialog == u"UT_PRUEBA"_s && l.id == c.id && !l.found);
        EXPECT_TRUE(noted);
    }
}
