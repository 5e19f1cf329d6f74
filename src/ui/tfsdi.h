// `TFsdi`: the container every collection window is built in — a child
// window covering the main window's client area between the ribbon and the
// message bar, holding the side menus on the left, the record grid on the
// right, the order tabs under the grid and a vertical splitter between menus
// and grid. At most one is open; the application object holds it in `oDlg`
// (with `oGrid`, `oTab`, `oSplit`).
//
// Container units. A control made in the container before it is shown keeps
// its edges {top, left, bottom, right} in units of two pixels and is placed,
// when the container is shown, at (2 × left, 2 × top), 2 × (right − left + 1)
// wide and 2 × (bottom − top + 1) high. A control made after the container is
// shown is placed in pixels. With a split value s the menus start at x = 10
// and are 2s − 18 wide, the splitter covers x = 2s .. 2s + 3 and the grid and
// the tabs begin at x = 2s + 4; the `Split` setting stores half the
// splitter's pixel position.
//
// Closing runs the window's validation action, whatever closes it (its own
// "Salir", Esc in the grid, the window guard, the main window); when that
// allows it the container hides at once and is deleted only once the event
// that closed it has returned, so the menu item or key handler that asked for
// the closing never runs on inside a destroyed window.
// GUI thread only.
#pragma once

#include "platform/kit/draw.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

namespace ui {

class TTabs;

// Edges {top, left, bottom, right} in container units (they may be
// fractional: the grid's bottom is half a pixel height).
struct UnitEdges {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;
};

// A control that the container initiates when it is shown (its window is
// placed; it may now lay itself out).
class ContainerControl {
public:
    virtual ~ContainerControl() = default;
    virtual void Initiate() = 0;
};

class TFsdi : public QWidget {
    Q_OBJECT
public:
    // `New`: the container on oWnd (the main window when none; a kit main
    // window gives its client area), not yet shown, covering the parent.
    // A title becomes only the window's text.
    explicit TFsdi(QWidget* oWnd = nullptr, const QString& cTitle = {});
    ~TFsdi() override;
    static TFsdi* New(QWidget* oWnd = nullptr, const QString& cTitle = {}) { return new TFsdi(oWnd, cTitle); }

    // Makes the grid, a kit::TXBrowse with the program's standard look (top
    // 0, left nSplit + 2, bottom nGridBottom, right nGridRight, container
    // units), and stores it in `oGrid`. The caller adds the columns and binds it.
    void NewGrid(double nSplit);
    QWidget* grid() const { return grid_.data(); }

    // Makes the splitter at left nSplit, one unit wide, as high as the grid
    // and the tabs, with oPrev1 and oPrev2 (when given) before it and the grid
    // and `oTab` after it; stores it in `oSplit`. REQUIRES: NewGrid and the
    // tabs made.
    void NewSplitter(double nSplit, QWidget* oPrev1, QWidget* oPrev2 = nullptr);
    QWidget* splitter() const { return splitter_.data(); }
    // The splitter's left edge in pixels (0 without a splitter).
    int splitterPosition() const;
    // The controls before and after the splitter.
    QList<QWidget*> TEST_splitterBefore() const;
    QList<QWidget*> TEST_splitterAfter() const;

    // Shows the container, not modal and not centred. bValid runs whenever
    // the container is about to close and may refuse; bInit runs once, right
    // after the first display (when the controls have their windows).
    void Activate(std::function<bool()> bValid = {}, std::function<void()> bInit = {});
    bool isActivated() const { return activated_; }

    // Closes the container: runs the validation, and when it allows it hides
    // the container and deletes it once control is back in the event loop.
    // Returns whether it closed. Calling it again while closing does nothing.
    bool End();
    bool isClosing() const { return closing_; }

    // The container's share of the main window's resize routine: the
    // container becomes width × height, the splitter as high as it, the grid
    // from its left edge to the right edge and to 26 pixels above the bottom,
    // the tabs at that line.
    void fit(int width, int height);

    // Places a control made on `parent` with the given edges: in container
    // units when `parent` is a container not yet shown (the container places
    // it when shown, then calls its Initiate), otherwise at once in pixels
    // (left, top, right − left + 1 wide, bottom − top + 1 high). Returns true
    // when the control was adopted by a container.
    static bool placeControl(QWidget* parent, QWidget* control, const UnitEdges& edges);
    // Pixels of edges in container units (whole pixels, fractions cut).
    static QRect unitsToPixels(const UnitEdges& edges);
    // The edges a control was adopted with; nullopt for one placed in pixels.
    std::optional<UnitEdges> unitEdgesOf(const QWidget* control) const;

    // The container controls made without a parent go to: the newest open
    // container (nullptr when none).
    static TFsdi* defaultParent();

    // Members, under the names the program's modules use.
    double nGridBottom = 0;
    double nGridRight = 0;
    static bool lRegistered;
    kit::Colour nClrText = kit::kWhite;
    kit::Colour nClrPane = 0;
    QString cTitle;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Widens the menus before the splitter until every item's caption shows
    // whole, and keeps the splitter from making them narrower again.
    void fitMenusToCaptions();

    struct Adopted {
        QPointer<QWidget> widget;
        UnitEdges edges;
    };
    void placeAdopted();
    bool runValidation();
    void releaseSlots();

    QList<Adopted> adopted_;
    QPointer<QWidget> grid_;
    QPointer<QWidget> splitter_; // a kit::TSplitter
    std::function<bool()> valid_;
    std::function<void()> init_;
    bool shownOnce_ = false;
    bool activated_ = false;
    bool closing_ = false;
};

} // namespace ui
