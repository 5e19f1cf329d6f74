// The data layer's entry points reach the routines they name.
#include "datacmd/entries.h"
#include "platform/kit/desktop.h"
#include "platform/kit/responder.h"
#include "shell/common.h"
#include "shell/entrypoints.h"

#include <gtest/gtest.h>
#include <vector>

using namespace Qt::Literals::StringLiterals;

TEST(DataEntries, WebMailAndResourcesAreReachableByName)
{
    registerDataLayer();
    std::vector<QUrl> opened;
    const kit::UrlOpener previous = kit::setUrlOpener([&opened](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    kit::ScriptedResponder responder;

    EXPECT_TRUE(callEntry(u"GoWeb"_s, { u"www.kestrova.es"_s }, false).toBool());
    EXPECT_TRUE(callEntry(u"GOMAIL"_s, { u"ana@correo.es"_s }, false).toBool());
    EXPECT_FALSE(callEntry(u"GOWEB"_s, { u"javascript:alert(1)"_s }, true).toBool());

    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], QUrl(u"http://www.kestrova.es"_s));
    EXPECT_EQ(opened[1].toString(), u"mailto:ana@correo.es"_s);
    EXPECT_EQ(responder.requests().size(), 1u);
    kit::setUrlOpener(previous);
}
