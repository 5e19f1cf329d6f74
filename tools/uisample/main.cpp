// uisample OUTPUT.png [WIDTH HEIGHT]
//
// Builds a books window the way the window modules build one — container,
// grid, command menu with the window counter, cover pane with its picture
// box, order tabs, splitter — with sample rows, shows it offscreen and writes
// what is on screen to OUTPUT.png. With HOVER=n in the environment the
// pointer rests on item n of the command menu.
//
// The grid holds a few books in memory instead of the books table; the
// rest is built exactly as the window modules build it.
#include "platform/kit/bitmaps.h"
#include "platform/kit/draw.h"
#include "platform/kit/xbrowse.h"
#include "ui/appslots.h"
#include "ui/tfsdi.h"
#include "ui/ttabs.h"
#include "ui/tvitem.h"
#include "ui/tvmenu.h"
#include "ui/tzoomimage.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QTest>
#include <cstdio>

using namespace ui;
using namespace kit;

namespace {

// Splitter position, from which the other coordinates follow: the menu and pane are kSplit - 10 =
// 92 wide, the tabs start at kSplit + 2 = 104, and the cover side is 2 * kSplit - 40 = 164.
constexpr int kSplit = 102;

// A made-up cover: a cloth binding with a title panel.
QImage sampleCover()
{
    // The buffer starts uninitialized, but the gradient fill below covers the whole image rect, so
    // no stray pixels remain.
    QImage img(300, 440, QImage::Format_ARGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient runs diagonally from the top-left corner (0,0) to the bottom-right corner
    // (300,440) and darkens toward the bottom right.
    QLinearGradient cloth(0, 0, 300, 440);
    cloth.setColorAt(0, QColor(0x7A, 0x1F, 0x22));
    cloth.setColorAt(1, QColor(0x45, 0x10, 0x14));
    p.fillRect(img.rect(), cloth);
    p.setPen(QPen(QColor(0xD9, 0xB2, 0x5F), 4));
    // There are two gold frames: the outer one is 4 px, inset 18 on each side (300 - 36 = 264, 440
    // - 36 = 404), and the inner one is 1.5 px, inset 28.
    p.drawRect(QRectF(18, 18, 264, 404));
    p.setPen(QPen(QColor(0xD9, 0xB2, 0x5F), 1.5));
    p.drawRect(QRectF(28, 28, 244, 384));
    // The cream title panel is 200 wide and centred: (300 - 200) / 2 = 50. Both title lines below
    // are drawn inside its 120..250 band.
    p.fillRect(QRectF(50, 120, 200, 130), QColor(0xF3, 0xE9, 0xD2));
    // The size is set in pixels, not points, so the text scales with the 300 x 440 image and not
    // with screen DPI. If the family is not installed, Qt substitutes another font.
    QFont f(QStringLiteral("DejaVu Serif"));
    f.setPixelSize(28);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(0x45, 0x10, 0x14));
    p.drawText(QRectF(50, 130, 200, 70), Qt::AlignCenter, QStringLiteral("Don Quijote"));
    f.setPixelSize(16);
    f.setBold(false);
    p.setFont(f);
    p.drawText(QRectF(50, 195, 200, 40), Qt::AlignCenter, QStringLiteral("de la Mancha"));
    p.setPen(QColor(0xD9, 0xB2, 0x5F));
    p.drawText(QRectF(30, 360, 240, 30), Qt::AlignCenter, QStringLiteral("Miguel de Cervantes"));
    return img;
}

// The grid with the books' first columns and a few rows in memory.
void fillGrid(kit::TXBrowse* grid)
{
    // Each row below must give its seven values in this same field order. LIPRESTAD is not shown
    // as text; it only feeds the bitmap column.
    const QStringList fields = { QStringLiteral("LICODIGO"), QStringLiteral("LITITULO"), QStringLiteral("LITITORIG"),
                                 QStringLiteral("LIAUTOR"),  QStringLiteral("LIMATERIA"), QStringLiteral("LIIDIOMA"),
                                 QStringLiteral("LIPRESTAD") };
    // An empty last value means the book is not lent. The two rows with a name in that slot are
    // the lent ones.
    const char16_t* rows[][7] = {
        { u"0000000012", u"Cien años de soledad", u"Cien años de soledad", u"García Márquez, G.", u"Novela", u"Español", u"" },
        { u"0000000007", u"Don Quijote de la Mancha", u"El ingenioso hidalgo", u"Cervantes, M. de", u"Novela", u"Español", u"" },
        { u"0000000031", u"El nombre de la rosa", u"Il nome della rosa", u"Eco, U.", u"Novela", u"Español", u"Marta" },
        { u"0000000004", u"Ficciones", u"Ficciones", u"Borges, J. L.", u"Relatos", u"Español", u"" },
        { u"0000000019", u"La casa de los espíritus", u"La casa de los espíritus", u"Allende, I.", u"Novela", u"Español", u"" },
        { u"0000000026", u"La Regenta", u"La Regenta", u"Clarín", u"Novela", u"Español", u"Luis" },
        { u"0000000002", u"Platero y yo", u"Platero y yo", u"Jiménez, J. R.", u"Poesía", u"Español", u"" },
        { u"0000000015", u"Rayuela", u"Rayuela", u"Cortázar, J.", u"Novela", u"Español", u"" },
        { u"0000000009", u"Historia del tiempo", u"A Brief History of Time", u"Hawking, S.", u"Ciencia", u"Español", u"" },
        { u"0000000033", u"Viaje al centro de la Tierra", u"Voyage au centre de la Terre", u"Verne, J.", u"Aventuras", u"Francés", u"" },
        { u"0000000021", u"El Aleph", u"El Aleph", u"Borges, J. L.", u"Relatos", u"Español", u"" },
        { u"0000000011", u"Niebla", u"Niebla", u"Unamuno, M. de", u"Novela", u"Español", u"" },
    };
    QList<QVariantList> data;
    // Each UTF-16 literal becomes a QString inside a QVariantList, which is the row shape setArray
    // takes.
    for (const auto& r : rows) {
        QVariantList row;
        for (const char16_t* v : r)
            row.push_back(QString::fromUtf16(v));
        data.push_back(row);
    }
    // This table covers only the six text columns. The seventh field gets its own bitmap column
    // below.
    const struct {
        const char16_t* header;
        int width;
        const char* field;
    } columns[] = { { u"Código", 70, "LICODIGO" }, { u"Título", 209, "LITITULO" }, { u"Título original", 209, "LITITORIG" },
                    { u"Autor", 108, "LIAUTOR" },  { u"Materia", 112, "LIMATERIA" }, { u"Idioma", 80, "LIIDIOMA" } };
    for (const auto& c : columns) {
        kit::XbColumn col;
        col.header = QString::fromUtf16(c.header);
        col.width = c.width;
        col.field = QString::fromLatin1(c.field);
        grid->addColumn(col);
    }
    kit::XbColumn lent;
    lent.header = QStringLiteral("Prestado");
    lent.width = 58;
    lent.alignment = Qt::AlignCenter;
    // The lambda takes no row argument. It reads LIPRESTAD from whatever record the grid's source
    // currently stands on: an empty value gives 16_PRES_OFF, anything else gives 16_PRES_ON. It
    // captures the raw grid pointer, so the grid must outlive the column.
    lent.bitmap = [grid] {
        kit::RowSource* src = grid->source();
        const int field = src->fieldIndex(QStringLiteral("LIPRESTAD"));
        return src->fieldValue(field).toString().isEmpty() ? QStringLiteral("16_PRES_OFF") : QStringLiteral("16_PRES_ON");
    };
    grid->addColumn(lent);
    // The columns are added before the data. Their field names are matched against the names in
    // fields.
    grid->setArray(data, fields);
    // The menu title's "2 / 12" counter is a fixed string. It has to be edited by hand if this
    // call or the row count changes.
    grid->goToKey(2);
}

} // namespace

int main(int argc, char** argv)
{
    // This must come before QApplication is constructed, because the platform plugin is chosen
    // during construction.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // QApplication removes the Qt options it recognizes from argc/argv, so only the program's own
    // arguments are counted. A bad count exits with status 2.
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: uisample OUTPUT.png [WIDTH HEIGHT]\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    // std::atoi returns 0 for non-numeric text. Without size arguments, the window is 1008 x 600.
    const int width = argc == 4 ? std::atoi(argv[2]) : 1008;
    const int height = argc == 4 ? std::atoi(argv[3]) : 600;

    // The main window's client area, between ribbon and message bar.
    QWidget client;
    client.resize(width, height);
    QPalette pal = client.palette();
    // The tab strip below uses the same lowered button-face colour, so its background matches the
    // client area.
    pal.setColor(QPalette::Window, toQColor(lowerChannels(sysColour(BtnFace), 0x1E1E1E)));
    client.setPalette(pal);
    client.setAutoFillBackground(true);
    client.show();

    // The window is parented to client, so the final grab of client includes it.
    TFsdi* fsdi = TFsdi::New(&client, QStringLiteral("Gestión de Libros"));
    fsdi->NewGrid(kSplit);
    fillGrid(qobject_cast<kit::TXBrowse*>(fsdi->grid()));

    const Colour face = sysColour(BtnFace);
    // The command menu and the cover pane share this look. nHItem is the item height.
    const VMenuArgs look { .nClrText = 0, .nClrPane = face, .nHItem = 22, .cTipoSel = QStringLiteral("XBOX") };
    // The command menu sits at (2,5) and is 160 high, so it ends at y = 165.
    auto* menu = TVMenu::New(2, 5, kSplit - 10, 160, fsdi, look);
    // If BB_LIBROS is not available, the generic tables bitmap is used instead.
    const QString bitmap = kit::hasBitmap(QStringLiteral("BB_LIBROS")) ? QStringLiteral("BB_LIBROS")
                                                                       : QStringLiteral("BB_TABLAS");
    menu->SetTitle(QStringLiteral("Libros:       2 /      12"), { .nHeight = 25,
                                                                  .nClrText = sysColour(CaptionText),
                                                                  .nClrPane = sysColour(InactiveCaption),
                                                                  .nClrPane2 = sysColour(ActiveCaption),
                                                                  .lVGrad = true,
                                                                  .cBitmap = bitmap });
    // Every command gets an empty action, so clicking in the sample does nothing.
    auto item = [menu](const char16_t* caption, const char* image) {
        TVItem::New(menu, { .cCaption = QString::fromUtf16(caption), .cImage = QString::fromLatin1(image), .nLString = 10,
                            .bAction = [](TVMenu*) {} });
    };
    auto line = [menu] { TVItem::New(menu, { .nHeight = 15, .cSeparator = QStringLiteral("INSET") }); };
    // This 8-high spacer is added first, so it comes before "Nuevo" in the menu's item order. The
    // INSET lines count as items too.
    TVItem::New(menu, { .nHeight = 8, .cSeparator = QStringLiteral("SEPARADOR") });
    item(u"Nuevo", "16_NUEVO");
    item(u"Modificar", "16_MODIF");
    item(u"Duplicar", "16_DUPLICAR");
    item(u"Borrar", "16_BORRAR");
    item(u"Buscar", "16_BUSCAR");
    item(u"Imprimir", "16_IMPRIMIR");
    line();
    item(u"Devolver", "16_DEVOLVER");
    item(u"Ver imagen", "16_IMAGEN");
    line();
    item(u"Enviar a Excel", "16_EXCEL");
    item(u"Configurar rejilla", "16_GRID");
    item(u"Salir", "16_SALIR");

    // The pane's top of 165 is exactly where the menu ends (5 + 160), so the two stack with no
    // gap.
    auto* pane = TVMenu::New(165, 5, kSplit - 10, 190, fsdi, look);
    pane->SetTitle(QStringLiteral("Portada"), { .nHeight = 25,
                                                .nClrText = sysColour(CaptionText),
                                                .nClrPane = sysColour(InactiveCaption),
                                                .nClrPane2 = sysColour(ActiveCaption),
                                                .lVGrad = true });

    // There are twelve prompts, padded with spaces on both sides. nOption = 1 below selects the
    // first tab.
    const QStringList prompts = { QStringLiteral(" Título "),      QStringLiteral(" Tít. Original "),
                                  QStringLiteral(" Código "),      QStringLiteral(" Autor "),
                                  QStringLiteral(" Materia "),     QStringLiteral(" Propietario "),
                                  QStringLiteral(" Ubicación "),   QStringLiteral(" Editor "),
                                  QStringLiteral(" Año Edic. "),   QStringLiteral(" Colección "),
                                  QStringLiteral(" Fch.Compra "),  QStringLiteral(" Fch.Préstamo ") };
    // The tabs start at the grid's bottom edge, just right of the splitter, and are width - 80
    // wide.
    auto* tabs = TTabs::New({ .nTop = static_cast<int>(fsdi->nGridBottom),
                              .nLeft = kSplit + 2,
                              .aPrompts = prompts,
                              .bAction = [](int) {},
                              .oWnd = fsdi,
                              .nOption = 1,
                              .nClrText = 0,
                              .nClrPane = lowerChannels(face, 0x1E1E1E),
                              .lPixel = true,
                              .nWidth = width - 80,
                              .nHeight = 12 });
    appslots::setTabs(tabs);
    // The splitter is created only after the menu and pane it divides exist.
    fsdi->NewSplitter(kSplit, menu, pane);

    // This is declared outside the callback so the lambda can capture it by reference.
    TZoomImage* cover = nullptr;
    // The callback first fits the window to the requested size, then places a 164 x 164 cover at
    // (35,10) inside the pane.
    fsdi->Activate({}, [&] {
        fsdi->fit(width, height);
        const int side = 2 * kSplit - 40;
        cover = TZoomImage::New(35, 10, side, side, {}, {}, true, pane);
        cover->setPicture(sampleCover());
    });
    // A failed wait only prints a warning. The grab still happens, and the picture may be
    // incomplete.
    if (!QTest::qWaitForWindowExposed(&client))
        std::fprintf(stderr, "the window was not exposed\n");
    // QByteArray::toInt returns 0 for non-numeric text. x = 60 lies inside the 92-wide menu, and y
    // is the vertical middle of the chosen item.
    if (const QByteArray hover = qgetenv("HOVER"); !hover.isEmpty()) {
        if (TVItem* it = menu->item(hover.toInt()))
            QTest::mouseMove(menu, QPoint(60, it->nTop() + it->nHeight() / 2));
    }
    // Pending paints, including the hover highlight, are flushed before the grab.
    QApplication::processEvents();

    // grab() renders client together with all its child widgets.
    const QImage shot = client.grab().toImage();
    // The file format follows the name's suffix. A failed write exits with status 1.
    if (!shot.save(out)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(out));
        return 1;
    }
    // The printed size is the grabbed image's, which can differ from the requested WIDTH x HEIGHT.
    std::printf("%s: %d x %d\n", qPrintable(out), shot.width(), shot.height());
    return 0;
}
