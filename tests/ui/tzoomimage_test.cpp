// The picture box: the fit rule in numbers and on screen, pictures with
// alpha, and files that cannot be read.
#include "ui/tvmenu.h"
#include "ui/tzoomimage.h"

#include "test_support.h"

#include <QFile>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

using namespace ui;
using namespace kit;

namespace {

Colour at(const QImage& img, int x, int y) { return fromPixel(img.pixel(x, y)); }

QImage solid(int w, int h, const QColor& c, QImage::Format format = QImage::Format_RGB32)
{
    QImage img(w, h, format);
    img.fill(c);
    return img;
}

} // namespace

TEST(PictureFit, TheFitRuleInNumbers)
{
    struct Case {
        QSize picture, box, drawn;
    };
    const Case cases[] = {
        { { 400, 300 }, { 164, 164 }, { 164, 123 } }, // wide: to the width
        { { 300, 600 }, { 164, 164 }, { 82, 164 } }, // upright: to the height
        { { 500, 500 }, { 164, 164 }, { 164, 164 } }, // square: the height branch
        { { 200, 100 }, { 150, 60 }, { 120, 60 } }, // width first, then the height
        { { 100, 80 }, { 164, 164 }, { 100, 80 } }, // never enlarged
        { { 200, 100 }, { 200, 100 }, { 200, 100 } }, // exactly fits
        { { 100, 300 }, { 20, 164 }, { 20, 60 } }, // height first, then the width
        { { 401, 3 }, { 164, 164 }, { 164, 1 } }, // fractions cut off
    };
    for (const Case& c : cases)
        EXPECT_EQ(fitPicture(c.picture, c.box), c.drawn)
            << c.picture.width() << "x" << c.picture.height() << " in " << c.box.width() << "x" << c.box.height();
    EXPECT_EQ(fitPicture({ 0, 10 }, { 164, 164 }), QSize());
}

class PictureBoxFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        host = new QWidget;
        host->resize(400, 400);
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host));
        // The picture pane: a menu with its 25-pixel title, the box 10 in and
        // 10 below the title, square, 2 × 102 − 40 = 164.
        pane = TVMenu::New(0, 0, 185, 381, host, { .nClrText = 0, .nClrPane = sysColour(BtnFace), .nHItem = 22 });
        pane->SetTitle(QStringLiteral("Portada"), { .nHeight = 25 });
        box = TZoomImage::New(35, 10, 164, 164, {}, {}, true, pane);
    }
    void TearDown() override { delete host; }

    QWidget* host = nullptr;
    TVMenu* pane = nullptr;
    TZoomImage* box = nullptr;
};

TEST_F(PictureBoxFixture, WidePictureDrawnAtTheTopLeftCorner)
{
    EXPECT_EQ(box->geometry(), QRect(10, 35, 164, 164));
    box->setPicture(solid(400, 300, Qt::red));
    const QImage img = box->grab().toImage();
    const Colour red = rgb(255, 0, 0);
    EXPECT_EQ(at(img, 0, 0), red);
    EXPECT_EQ(at(img, 163, 122), red);
    EXPECT_EQ(at(img, 163, 123), sysColour(BtnFace)); // the rows below: background
    EXPECT_EQ(at(img, 0, 163), sysColour(BtnFace));
}

TEST_F(PictureBoxFixture, SmallPictureKeepsItsSize)
{
    box->setPicture(solid(100, 80, Qt::blue));
    const QImage img = box->grab().toImage();
    EXPECT_EQ(at(img, 99, 79), rgb(0, 0, 255));
    EXPECT_EQ(at(img, 100, 79), sysColour(BtnFace));
    EXPECT_EQ(at(img, 99, 80), sysColour(BtnFace));
}

TEST_F(PictureBoxFixture, PictureWithAlphaIsFittedAndBlended)
{
    QImage icon = solid(328, 328, QColor(0, 0, 0, 0), QImage::Format_ARGB32);
    {
        QPainter p(&icon);
        p.fillRect(0, 0, 328, 164, QColor(0, 128, 0)); // opaque upper half
    }
    box->setPicture(icon);
    const QImage img = box->grab().toImage();
    EXPECT_EQ(at(img, 163, 0), rgb(0, 128, 0)); // fitted to 164, not drawn at 328
    EXPECT_EQ(at(img, 100, 100), sysColour(BtnFace)); // transparent half shows the pane
}

TEST_F(PictureBoxFixture, UnreadableFileIsTriedOnceAndShowsEmpty)
{
    testsupport::TempDir dir;
    const QString bad = QString::fromStdString((dir / "cover.jpg").string());
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("this is not a picture");
    }
    EXPECT_FALSE(box->LoadBmp(bad));
    EXPECT_FALSE(box->hasPicture());
    for (int i = 0; i < 3; ++i)
        box->grab();
    EXPECT_EQ(box->fileReads(), 1);
    const QImage img = box->grab().toImage();
    EXPECT_EQ(at(img, 80, 80), sysColour(BtnFace));

    // A box made with a file name it has not read yet reads it on its first
    // paint, once, even when every paint finds it unreadable.
    auto* later = TZoomImage::New(200, 10, 50, 50, {}, bad, true, pane);
    for (int i = 0; i < 3; ++i)
        later->grab();
    EXPECT_EQ(later->fileReads(), 1);
    EXPECT_FALSE(later->hasPicture());
}

TEST_F(PictureBoxFixture, GoodFileLoadsAndPaintedActionRuns)
{
    testsupport::TempDir dir;
    const QString file = QString::fromStdString((dir / "cover.png").string());
    ASSERT_TRUE(solid(300, 600, Qt::darkYellow).save(file));
    EXPECT_TRUE(box->LoadBmp(file));
    int painted = 0;
    box->bPainted = [&](Dc&) { ++painted; };
    const QImage img = box->grab().toImage();
    EXPECT_EQ(painted, 1);
    EXPECT_EQ(at(img, 81, 163), fromQColor(QColor(Qt::darkYellow)));
    EXPECT_EQ(at(img, 82, 163), sysColour(BtnFace)); // 82 × 164
}

TEST_F(PictureBoxFixture, BoxDefinedInADialogAndTheSecondDrawing)
{
    auto* page = new QWidget(host);
    auto* placeholder = new QWidget(page);
    placeholder->setObjectName(QStringLiteral("id120"));
    placeholder->setGeometry(5, 6, 100, 50);
    page->show();
    TZoomImage* formBox = TZoomImage::ReDefine(120, {}, {}, page);
    ASSERT_NE(formBox, nullptr);
    EXPECT_EQ(formBox->geometry(), QRect(5, 6, 100, 50));

    // JPaint draws the fitted picture and then, zoomed to the box's height
    // when it is taller, once more over it; no background.
    formBox->setPicture(solid(40, 200, Qt::red));
    QImage canvas = makeBitmap(100, 50, kWhite);
    {
        Dc dc(canvas);
        formBox->JPaint(dc);
    }
    EXPECT_EQ(at(canvas, 9, 49), rgb(255, 0, 0)); // 10 × 50
    EXPECT_EQ(at(canvas, 10, 49), kWhite);
}
