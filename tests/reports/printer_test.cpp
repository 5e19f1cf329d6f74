// The printer device on its own: page geometry and orientation, device
// fonts, measuring, the recorded display list and its replay, and the
// refusals of printing that need no spooler.
#include "report_fixture.h"

#include "platform/kit/printer.h"
#include "test_support.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <gtest/gtest.h>

using namespace reportstest;
using namespace Qt::StringLiterals;
using kit::TPrinter;

TEST(PrinterDevice, VirtualA4GeometryTurnsWithTheOrientation)
{
    auto dev = TPrinter::virtualA4(TPrinter::Output::Preview, u"doc"_s);
    ASSERT_TRUE(dev->hasDC());
    EXPECT_FALSE(dev->canPrint());
    EXPECT_EQ(dev->orientation(), 1);
    EXPECT_EQ(dev->paperSize(), QSize(4961, 7016));
    EXPECT_EQ(dev->printableRect(), QRect(100, 100, 4761, 6816));
    EXPECT_EQ(dev->nHorzSize(), 202); // millimetres of the printable area
    EXPECT_EQ(dev->nVertSize(), 289);
    dev->setLandscape();
    EXPECT_EQ(dev->orientation(), 2);
    EXPECT_EQ(dev->paperSize(), QSize(7016, 4961));
    EXPECT_EQ(dev->nHorzRes(), 6816);
    EXPECT_EQ(dev->nVertRes(), 4761);
    EXPECT_GE(dev->nHorzSize(), dev->nVertSize());
    dev->setPortrait();
    EXPECT_EQ(dev->nHorzRes(), 4761);
}

TEST(PrinterDevice, FontsAreScaledFromPointsToDevicePixels)
{
    struct Case {
        double points;
        int dpi;
        int pixels;
    };
    const Case cases[] = { { 10, 600, 83 }, { 12, 300, 50 }, { 8, 72, 8 }, { 10, 6, 1 } };
    for (const Case& c : cases) {
        const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
        auto dev = TPrinter::withLayout(TPrinter::Output::Preview, layout, c.dpi, c.dpi, u"doc"_s);
        QFont f(kFace);
        f.setPointSizeF(c.points);
        f.setBold(true);
        const QFont d = dev->deviceFont(f);
        EXPECT_EQ(d.pixelSize(), c.pixels) << c.points << " pt at " << c.dpi << " dpi";
        EXPECT_TRUE(d.bold());
        EXPECT_EQ(d.family(), kFace);
    }
}

TEST(PrinterDevice, PagesRecordWhatIsDrawnAndReplayItScaled)
{
    auto dev = TPrinter::virtualA4(TPrinter::Output::Preview, u"doc"_s);
    const QFont f = dev->deviceFont(QFont(kFace, 10));
    dev->say(0, 0, u"sin página"_s, f); // no page open: ignored
    EXPECT_EQ(dev->pageCount(), 0);
    dev->startPage();
    dev->say(100, 200, u"izquierda"_s, f);
    dev->say(300, 200, u"derecha"_s, f, Qt::black, 1000, TPrinter::Right);
    dev->say(500, 200, u"centro"_s, f, Qt::black, 1000, TPrinter::Centre);
    dev->line(700, 0, 700, 4761, QPen(Qt::black, 8));
    dev->fillRect(QRect(0, 6000, 4761, 816), Qt::black);
    dev->startPage(); // ends the first
    dev->say(0, 0, u"segunda"_s, f);
    dev->endPage();
    ASSERT_EQ(dev->pageCount(), 2);

    const auto texts = dev->page(0)->texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].pos, QPointF(200, 100));
    EXPECT_EQ(texts[1].pos.x() + dev->textWidth(u"derecha"_s, f), 1200);
    EXPECT_EQ(texts[2].pos.x(), 200 + (1000 - dev->textWidth(u"centro"_s, f)) / 2);
    EXPECT_EQ(dev->font(texts[0].font), f);
    EXPECT_EQ(texts[0].ascent, dev->textAscent(f));

    // Replayed at a tenth of the size, the black band at the foot lands at
    // the foot of the image and the text above it leaves ink near the top.
    QImage img(477, 682, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        dev->replay(0, p, QRectF(0, 0, 476.1, 681.6));
    }
    EXPECT_EQ(qGray(img.pixel(200, 660)), 0);
    EXPECT_EQ(qGray(img.pixel(200, 560)), 255);
    int ink = 0;
    for (int y = 10; y < 20; ++y)
        for (int x = 20; x < 60; ++x)
            ink += qGray(img.pixel(x, y)) < 128 ? 1 : 0;
    EXPECT_GT(ink, 5);

    EXPECT_TRUE(dev->End());
    EXPECT_EQ(dev->pageCount(), 0) << "a preview device releases its pages when it ends";
    dev->startPage();
    EXPECT_EQ(dev->pageCount(), 0) << "nothing is recorded after the end";
}

TEST(PrinterDevice, PagesComeBackFromTheSpoolAsTheyWereDrawn)
{
    // More pages than are kept in memory, so the early ones are read back
    // from the spool file: every kind of operation, Latin-1 and other text.
    auto dev = TPrinter::virtualA4(TPrinter::Output::Preview, u"doc"_s);
    const QFont f = dev->deviceFont(QFont(kFace, 10));
    const int pages = static_cast<int>(kit::PageSpool::kCachedPages) * 3;
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(QColor(200, 10, 20));
    QPen dashed(QColor(0, 0, 255), 6, Qt::DashLine, Qt::RoundCap, Qt::BevelJoin);
    for (int p = 0; p < pages; ++p) {
        dev->startPage();
        EXPECT_EQ(dev->pagesDone(), p) << "the open page is not done yet";
        EXPECT_EQ(dev->pageCount(), p + 1);
        dev->say(10 * p, 5, u"Página %1 ñ€ ✓"_s.arg(p + 1), f, QColor(1, 2, 3));
        dev->line(1, 2, 3, 4 + p, dashed);
        dev->box(5, 6, 70, 80, QPen(Qt::red, 2));
        dev->fillRect(QRect(9, 8, 7, 6), QColor(10, 20, 30));
        dev->image(QRect(0, 0, 40, 30), picture);
        dev->setClip(QRect(1, 1, 100, 100));
        dev->clearClip();
    }
    dev->endPage();
    ASSERT_EQ(dev->pagesDone(), pages);
    for (int p : { 0, 1, pages / 2, pages - 1, 0 }) {
        SCOPED_TRACE(testing::Message() << "page " << p + 1);
        const auto page = dev->page(p);
        const auto& ops = page->ops();
        ASSERT_EQ(ops.size(), 7u);
        const auto& t = std::get<kit::PageRecord::Text>(ops[0]);
        EXPECT_EQ(t.text, u"Página %1 ñ€ ✓"_s.arg(p + 1));
        EXPECT_EQ(t.pos, QPointF(5, 10 * p));
        EXPECT_EQ(t.ascent, dev->textAscent(f));
        EXPECT_EQ(dev->font(t.font), f);
        EXPECT_EQ(t.colour, QColor(1, 2, 3));
        const auto& l = std::get<kit::PageRecord::Line>(ops[1]);
        EXPECT_EQ(l.line, QLineF(2, 1, 4 + p, 3));
        EXPECT_EQ(l.pen, dashed);
        const auto& b = std::get<kit::PageRecord::Box>(ops[2]);
        EXPECT_EQ(b.rect, QRectF(QPointF(6, 5), QPointF(80, 70)));
        EXPECT_EQ(b.pen, QPen(Qt::red, 2));
        EXPECT_FALSE(b.fill.isValid());
        const auto& fill = std::get<kit::PageRecord::Box>(ops[3]);
        EXPECT_EQ(fill.pen.style(), Qt::NoPen);
        EXPECT_EQ(fill.fill, QColor(10, 20, 30));
        const auto& pic = std::get<kit::PageRecord::Picture>(ops[4]);
        EXPECT_EQ(pic.target, QRectF(0, 0, 40, 30));
        ASSERT_EQ(pic.image.size(), QSize(4, 3));
        EXPECT_EQ(pic.image.pixelColor(3, 2), QColor(200, 10, 20));
        EXPECT_EQ(std::get<kit::PageRecord::Clip>(ops[5]).rect, QRectF(1, 1, 100, 100));
        EXPECT_TRUE(std::get<kit::PageRecord::Clip>(ops[6]).rect.isEmpty());
    }
    EXPECT_TRUE(dev->page(pages)->isEmpty());
    EXPECT_TRUE(dev->End());
    EXPECT_EQ(dev->pageCount(), 0);
}

TEST(PrinterDevice, FittingCutsTextToTheWidthGiven)
{
    auto dev = TPrinter::virtualA4(TPrinter::Output::Preview, u"doc"_s);
    const QFont f = dev->deviceFont(QFont(kFace, 10));
    const QString text = u"Un título bastante largo para su columna"_s;
    const int w = dev->textWidth(u"Un título"_s, f);
    EXPECT_EQ(dev->fitText(text, f, w), u"Un título"_s);
    EXPECT_EQ(dev->fitText(text, f, 0), QString());
    EXPECT_EQ(dev->fitText(text, f, 100000), text);
    EXPECT_TRUE(dev->surelyFits(u"abc"_s, f, 3 * dev->textWidth(u"W"_s, f) * 3));
    EXPECT_FALSE(dev->surelyFits(text, f, w));
}

TEST(PrinterDevice, PrintingWithoutAPrinterOrPagesIsRefusedAndSaysWhy)
{
    // A preview device on the virtual page has nothing to print on.
    auto virt = TPrinter::virtualA4(TPrinter::Output::Preview, u"doc"_s);
    virt->startPage();
    virt->say(0, 0, u"texto"_s, virt->deviceFont(QFont(kFace, 10)));
    EXPECT_FALSE(virt->printPages({ 1 }));
    EXPECT_EQ(virt->printError(), u"there is no printer"_s);

    // A printer that writes a PDF file: pages outside the report print
    // nothing and leave no file; a page inside it prints.
    testsupport::TempDir dir;
    const QString out = QString::fromStdString((dir / "impreso.pdf").string());
    const auto previous = kit::setPrinterFactory([out] {
        auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setOutputFileName(out);
        return p;
    });
    auto dev = TPrinter::open(TPrinter::Output::Preview, u"doc"_s);
    kit::setPrinterFactory(previous);
    ASSERT_TRUE(dev->canPrint());
    dev->startPage();
    dev->say(0, 0, u"texto"_s, dev->deviceFont(QFont(kFace, 10)));
    dev->endPage();
    EXPECT_FALSE(dev->printPages({ 0, 2 }));
    EXPECT_EQ(dev->printError(), u"there are no pages to print"_s);
    EXPECT_FALSE(QFile::exists(out));
    EXPECT_TRUE(dev->printPages({ 1 })) << dev->printError().toStdString();
    EXPECT_TRUE(dev->printError().isEmpty());
    EXPECT_TRUE(QFile::exists(out));
}
