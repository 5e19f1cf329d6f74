// The report dialogs of the discs, songs, videos, software and internet
// addresses, driven with real clicks: the first page has each catalogue's
// kinds, a kind's control is enabled only while it is chosen, the receipt
// cannot be chosen for an item that is not lent nor the picture ticked
// without one, and a cancelled dialog stores nothing and leaves the table
// where it was.
#include "catalogue_print_support.h"
#include "catalogues/canciones_print.h"
#include "catalogues/discos_print.h"
#include "catalogues/internet_print.h"
#include "catalogues/libros_print.h"
#include "catalogues/software_print.h"
#include "catalogues/videos_print.h"
#include "platform/kit/dialog.h"
#include "platform/kit/errorlog.h"
#include "platform/kit/ini.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

using namespace printtest;

namespace {

struct Case {
    const char* alias;
    const itemprint::PrintDescription& (*description)();
    const char* caption;
    const char* borrower; // emptied, with the loan date, so the item is not lent
    const char* loanDate;
    const char* picture; // emptied
};

class CataloguePrintDialogTest : public CataloguePrintTest {
protected:
    // Opens the dialog of `desc`, lets `check` look at its first page, then
    // cancels it. False when the dialog never showed.
    bool inDialog(const itemprint::PrintDescription& desc, const std::function<void(kit::TDialog*, QWidget*)>& check)
    {
        bool seen = false;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dlg = qobject_cast<kit::TDialog*>(QApplication::activeModalWidget());
            if (!dlg || !dlg->isVisible() || dlg->resourceName().compare(u"INFORME"_s, Qt::CaseInsensitive) != 0)
                return;
            poll.stop();
            seen = true;
            QWidget* page = dlg->findChild<QWidget*>(u"INFORME1"_s + desc.alias);
            EXPECT_NE(page, nullptr);
            if (page)
                check(dlg, page);
            QTest::mouseClick(dlg->control(103), Qt::LeftButton);
        });
        poll.start();
        itemprint::IMPRIMIR(desc, nullptr);
        poll.stop();
        return seen;
    }
};

TEST_F(CataloguePrintDialogTest, EachKindEnablesOnlyItsControlsAndACancelStoresNothing)
{
    const Case cases[] = {
        { "MU", discsPrintDescription, "Informes de discos", "MUPRESTAD", "MUFCHPRES", "MUIMAGEN" },
        { "CN", songsPrintDescription, "Informes de canciones", nullptr, nullptr, nullptr },
        { "VI", videosPrintDescription, "Informes de videos", "VIPRESTAD", "VIFCHPRES", "VIIMAGEN" },
        { "SO", softwarePrintDescription, "Informes de software", "SOPRESTAD", "SOFECHA", "SOIMAGEN" },
        { "IN", internetPrintDescription, "Informes de direcciones de internet", nullptr, nullptr, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alias);
        const itemprint::PrintDescription& desc = c.description();
        dbf::Table& t = table(c.alias);
        ASSERT_TRUE(t.goTop().ok());
        ASSERT_FALSE(t.eof());
        for (const char* f : { c.borrower, c.picture }) {
            if (f) {
                {
                    auto s = t.putText(f, "");
                    ASSERT_TRUE(s.ok()) << f << ": " << s.message();
                }
            }
        }
        if (c.loanDate) {
            ASSERT_TRUE(t.putDate(c.loanDate, dbf::Date {}).ok());
        }
        ASSERT_TRUE(t.commit().ok());
        const std::uint32_t recno = t.recno();
        const int order = t.orderNumber();

        const bool shown = inDialog(desc, [&](kit::TDialog* dlg, QWidget* page) {
            EXPECT_EQ(dlg->windowTitle(), QString::fromUtf8(c.caption));
            const auto radios = page->findChildren<QRadioButton*>();
            EXPECT_EQ(radios.size(), static_cast<qsizetype>(desc.kinds.size()));
            auto control = [page](int id) { return page->findChild<QWidget*>(u"id%1"_s.arg(id)); };
            for (size_t i = 0; i < desc.kinds.size(); ++i) {
                const itemprint::Kind& k = desc.kinds[i];
                SCOPED_TRACE(k.radioId);
                auto* radio = qobject_cast<QRadioButton*>(control(k.radioId));
                ASSERT_NE(radio, nullptr);
                if (k.selection == itemprint::Selection::Receipt) {
                    EXPECT_FALSE(radio->isEnabled());
                    continue;
                }
                QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(4, radio->height() / 2));
                EXPECT_TRUE(radio->isChecked());
                // Its own controls, and no other kind's.
                for (const itemprint::Kind& other : desc.kinds) {
                    for (int id : { other.control, other.control2, other.button, other.button2 }) {
                        if (!id)
                            continue;
                        QWidget* w = control(id);
                        ASSERT_NE(w, nullptr) << id;
                        const bool mine = &other == &k && other.selection != itemprint::Selection::Card;
                        EXPECT_EQ(w->isEnabled(), mine) << id;
                    }
                }
                if (k.selection == itemprint::Selection::ByName || k.selection == itemprint::Selection::Filter) {
                    auto* combo = qobject_cast<QComboBox*>(control(k.control));
                    ASSERT_NE(combo, nullptr);
                    if (!k.list.fixed.isEmpty()) {
                        EXPECT_EQ(combo->currentText(), k.list.fixed.first());
                    }
                }
            }
        });
        EXPECT_TRUE(shown);
        EXPECT_EQ(kit::PrivateProfile(folder + u"/kestrova.ini"_s)
                      .readString(u"Report"_s, QString::fromLatin1(c.alias) + u"Radio"_s, u"none"_s),
            u"none"_s);
        EXPECT_EQ(t.recno(), recno);
        EXPECT_EQ(t.orderNumber(), order);
    }
}

// The shared first-page code once redefined the period's "desde" and
// "hasta" labels on every page: the songs' page has no period, and its
// dialog opened only after two unexpected-error boxes, logged each time.
TEST_F(CataloguePrintDialogTest, EveryDialogOpensWithoutAnErrorBoxOrLogLine)
{
    const QString log = folder + u"/error.log"_s;
    kit::setErrorLogFile(log);
    const std::pair<const char*, const itemprint::PrintDescription& (*)()> cases[] = {
        { "CN", songsPrintDescription },
        { "LI", booksPrintDescription },
        { "MU", discsPrintDescription },
        { "VI", videosPrintDescription },
        { "SO", softwarePrintDescription },
        { "IN", internetPrintDescription },
    };
    for (const auto& [alias, description] : cases) {
        SCOPED_TRACE(alias);
        boxes.clear();
        ASSERT_TRUE(table(alias).goTop().ok());
        bool labelled = false;
        EXPECT_TRUE(inDialog(description(),
            [&](kit::TDialog*, QWidget* page) { labelled = page->findChild<QWidget*>(u"id200"_s) != nullptr; }));
        // (Without a main window the font list warns that it cannot be read.)
        EXPECT_FALSE(boxes.texts().join(u'\n').contains(u"error inesperado"_s))
            << boxes.texts().join(u'\n').toStdString();
        // Pages with a period still have their labels.
        EXPECT_EQ(labelled, description().kindOf(itemprint::Selection::DateRange) != 0);
    }
    kit::setErrorLogFile({});
    EXPECT_FALSE(QFile::exists(log));
}

} // namespace
