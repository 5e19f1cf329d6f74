// Paint time of the collection window's own controls, offscreen.
//
// Workloads:
//   menu20   a side menu as the windows make it (counter title with a 36 × 36
//            bitmap, "XBOX" look, 20 action items with 16 × 16 icons, one
//            of them hovered), painted whole into an image
//   tabs12   the order tabs with the books window's 12 prompts, painted whole
//   hover    the two item repaints one pointer move causes
// Each workload runs 20 warm-up paints and then 500 timed ones; the figures
// are the mean, the median and the 95th percentile per paint. The bar is
// 2 ms per paint of the menu and of the tab strip.
//
// To compare builds, run the same binary of each on the same machine:
//   build-a/bench/bench_ui_paint ; build-b/bench/bench_ui_paint
#include "platform/kit/draw.h"
#include "ui/tfsdi.h"
#include "ui/ttabs.h"
#include "ui/tvitem.h"
#include "ui/tvmenu.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <numeric>
#include <vector>

using namespace ui;
using namespace kit;

namespace {

struct Figures {
    double mean, median, p95;
};

Figures measure(const std::function<void()>& paint)
{
    for (int i = 0; i < 20; ++i)
        paint();
    std::vector<double> ms;
    ms.reserve(500);
    QElapsedTimer t;
    for (int i = 0; i < 500; ++i) {
        t.start();
        paint();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    const double mean = std::accumulate(ms.begin(), ms.end(), 0.0) / ms.size();
    return { mean, ms[ms.size() / 2], ms[ms.size() * 95 / 100] };
}

void report(const char* name, const Figures& f, double bar)
{
    std::printf("%-8s mean %.3f ms  median %.3f ms  p95 %.3f ms  %s\n", name, f.mean, f.median, f.p95,
        f.p95 < bar ? "(under the bar)" : "(OVER THE BAR)");
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
#ifndef NDEBUG
    std::printf("WARNING: assertions are on; figures of an unoptimised build mean little\n");
#endif
    std::printf("Qt %s, platform %s\n", qVersion(), qPrintable(QGuiApplication::platformName()));

    QWidget host;
    host.resize(800, 700);
    host.show();

    auto* menu = TVMenu::New(0, 0, 186, 560, &host,
        { .nClrText = 0, .nClrPane = sysColour(BtnFace), .nHItem = 22, .cTipoSel = QStringLiteral("XBOX") });
    menu->SetTitle(QStringLiteral("Libros:   1.234 /   5.678"),
        { .nHeight = 25,
            .nClrText = sysColour(CaptionText),
            .nClrPane = sysColour(InactiveCaption),
            .nClrPane2 = sysColour(ActiveCaption),
            .lVGrad = true,
            .cBitmap = QStringLiteral("BB_TABLAS") });
    const char* icons[] = { "16_NUEVO", "16_MODIF", "16_DUPLICAR", "16_BORRAR", "16_BUSCAR", "16_IMPRIMIR",
        "16_DEVOLVER", "16_IMAGEN", "16_EXCEL", "16_GRID" };
    for (int i = 0; i < 20; ++i)
        TVItem::New(menu,
            { .cCaption = QStringLiteral("Orden número %1").arg(i + 1),
                .cImage = QString::fromLatin1(icons[i % 10]),
                .nLString = 10,
                .bAction = [](TVMenu*) {} });
    menu->ResizeItems();
    menu->nOverOption = 5;

    auto* tabs = TTabs::New({ .nTop = 600,
        .nLeft = 0,
        .aPrompts = { QStringLiteral(" Título "), QStringLiteral(" Tít. Original "), QStringLiteral(" Código "),
            QStringLiteral(" Autor "), QStringLiteral(" Materia "), QStringLiteral(" Propietario "),
            QStringLiteral(" Ubicación "), QStringLiteral(" Editor "), QStringLiteral(" Año Edic. "),
            QStringLiteral(" Colección "), QStringLiteral(" Fch.Compra "), QStringLiteral(" Fch.Préstamo ") },
        .oWnd = &host,
        .nOption = 4,
        .nClrText = 0,
        .lPixel = true,
        .nWidth = 1100,
        .nHeight = 24 });

    std::printf("menu %d x %d, %d items; tab strip %d x %d, %d tabs\n", menu->width(), menu->height(),
        menu->itemCount(), tabs->width(), tabs->height(), static_cast<int>(tabs->aPrompts.size()));

    QImage menuImage(menu->size(), QImage::Format_ARGB32_Premultiplied);
    QImage tabsImage(tabs->size(), QImage::Format_ARGB32_Premultiplied);
    const int menuPaints = menu->TEST_titlePaints();
    report("menu20", measure([&] { menu->render(&menuImage); }), 2.0);
    report("tabs12", measure([&] { tabs->render(&tabsImage); }), 2.0);
    const QRect two = QRect(0, menu->item(5)->nTop(), menu->width(), 2 * 22);
    report("hover", measure([&] { menu->render(&menuImage, QPoint(), QRegion(two)); }), 2.0);
    // Check the paints happened (a render that painted nothing would be fast too).
    std::printf("title paints %d (expected at least %d)\n", menu->TEST_titlePaints() - menuPaints, 520);
    return 0;
}
