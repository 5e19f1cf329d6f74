// The print preview (`RPREVIEW`): a window of its own that shows the pages
// of a finished screen report, pages through them, zooms (factors 1 to 9),
// shows two pages side by side, prints all, the current or a range of pages
// on the report's printer, and writes the whole report as a PDF file.
//
// One preview is open at a time. When the device's preview is modal and a
// main window exists, the main window is hidden while the preview is open
// and RPREVIEW returns only once it has closed. Closing the preview ends the
// device, which releases the recorded pages; a preview that cannot open
// releases them at once.
//
// The routines the window runs keep their names as methods: layoutViews
// (PAINTMETA), nextPage, prevPage, topPage, bottomPage, twoPages (the
// toggle), zoom (the toggle), setFactor, checkKey, checkMouseWheel, setOrg1,
// setOrg2, printPage (PRINTPAGE) and printRange (PRINTPRV).
#pragma once

#include <QMainWindow>
#include <QString>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollBar;
class QTimer;

namespace kit {
class TPrinter;
}

namespace reports {

class PageView;

// The rest of a report still being laid out while its first pages are
// shown. `step` lays out a little more and gives false once the report has
// ended; `cancel` stops it where it stands (the pages made are kept and the
// report is ended). Empty: the report is complete.
struct PageProducer {
    std::function<bool()> step;
    std::function<void()> cancel;
};

// Shows the recorded pages of `device`, offering `pdfName` to the PDF button
// ("listado.pdf" when empty). With a producer, the preview lays out the rest
// of the report while it is shown: the page count grows as pages are made,
// the status bar says which page is being made and offers "Cancelar", and
// printing or the PDF first lay out what is missing. Returns once the
// preview has closed when it is modal, else once the report is complete.
void RPREVIEW(std::shared_ptr<kit::TPrinter> device, const QString& pdfName, PageProducer producer = {});

class PreviewWindow : public QMainWindow {
    Q_OBJECT
public:
    // Toolbar buttons, numbered as the preview numbers them.
    enum Button { First = 1, Previous, Next, Last, Zoom, TwoPages, Print, Pdf, Exit };

    PreviewWindow(std::shared_ptr<kit::TPrinter> device, const QString& pdfName, PageProducer producer = {},
        QWidget* parent = nullptr);
    ~PreviewWindow() override;

    // The open preview, or nullptr.
    static PreviewWindow* current();

    int currentPage() const { return page_; }
    // The pages laid out so far.
    int pageCount() const;
    // True once the whole report is laid out (or its layout was cancelled).
    bool isComplete() const { return !producer_.step; }
    // Lays out what is missing of the report, or until `pages` pages are
    // laid out when it is given; false when the user closed the preview
    // meanwhile.
    bool layOut(int pages = -1);
    // Stops the layout where it stands ("Cancelar" of the status bar).
    void cancelLayout();
    QPushButton* cancelButton() const { return cancel_; }
    int factor() const { return factor_; }
    bool isZoomed() const { return zoomed_; }
    bool isTwoPages() const { return twoPages_; }
    QString pageLabelText() const;
    PageView* pageView() const { return view1_; }
    PageView* secondView() const { return view2_; }
    QAction* button(Button b) const;
    QComboBox* factorList() const { return factorList_; }
    QAction* zoomItem() const { return zoomItem_; }
    QAction* normalItem() const { return normalItem_; }
    QAction* twoPageItem() const { return twoPageItem_; }
    QAction* onePageItem() const { return onePageItem_; }
    QAction* factorItem(int n) const;
    QScrollBar* verticalBar() const { return vbar_; }
    QScrollBar* horizontalBar() const { return hbar_; }

    void layoutViews();
    void nextPage();
    void prevPage();
    void topPage();
    void bottomPage();
    void twoPages();
    void zoom();
    void setFactor(int factor);
    void checkKey(int key);
    void checkMouseWheel(int delta, Qt::MouseButtons buttons);
    void setOrg1();
    void setOrg2();
    void printPage();
    // Prints range 1 (all), 2 (the page shown) or 3 (from..to). False when
    // there is no printer or it refused the job (said in a box).
    bool printRange(int range, int from, int to);
    void savePdf();

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenu();
    void buildToolBar();
    void showPage();
    void updateLabel();
    void applyFactor(int factor, bool atStart);
    void setZoomRanges();
    void onScroll();
    bool landscapePage() const;
    // One slice of the layout, run from the event loop while it lasts.
    void produce();
    // Lays out for `milliseconds`, or until `pages` more pages are done.
    bool produceFor(int milliseconds, int pages = -1);
    void layoutDone();

    std::shared_ptr<kit::TPrinter> device_;
    QString pdfName_;
    PageProducer producer_;
    bool producing_ = false;
    bool writingPdf_ = false;
    QTimer* producerTimer_ = nullptr;
    QLabel* progress_ = nullptr;
    QPushButton* cancel_ = nullptr;
    int page_ = 1;
    int factor_ = 1;
    bool zoomed_ = false;
    bool twoPages_ = false;
    bool closing_ = false;

    QWidget* canvas_ = nullptr;
    PageView* view1_ = nullptr;
    PageView* view2_ = nullptr;
    QScrollBar* vbar_ = nullptr;
    QScrollBar* hbar_ = nullptr;
    QLabel* pageLabel_ = nullptr;
    QComboBox* factorList_ = nullptr;
    QAction* buttons_[9] = {};
    QAction* zoomItem_ = nullptr;
    QAction* normalItem_ = nullptr;
    QAction* twoPageItem_ = nullptr;
    QAction* onePageItem_ = nullptr;
    QAction* factorItems_[9] = {};
};

} // namespace reports
