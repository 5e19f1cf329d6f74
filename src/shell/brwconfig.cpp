// The grids' standard look, the column dialog and ROUNDBOX.
#include "shell/brwconfig.h"

#include "platform/kit/dialog.h"
#include "platform/kit/xbrowse.h"
#include "shell/common.h"
#include "shell/msgbox.h"
#include "shell/settings.h"

#include <QFrame>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// Widths of the dialog's list columns, in pixels.
constexpr int kShownWidth = 24;
constexpr int kCaptionWidth = 40;

// List fields: shown flag, caption, width.
enum { kShown = 0, kCaption = 1, kWidth = 2 };

// The dialog's working copy of the grid's columns, one row per column in the
// order shown, kept in step with the grid after every change.
class ColumnDialog {
public:
    ColumnDialog(kit::TXBrowse* grid, QString savedState)
        : grid_(grid)
        , saved_(std::move(savedState))
        , dlg_(kit::languageTemplate(u"UT_BRWCONFIG"_s, u"ES"_s), nullptr, brwColConfigTitle())
    {
    }

    void run()
    {
        if (!dlg_.isValid())
            return;
        QList<QVariantList> rows;
        for (int n : grid_->columnOrder())
            rows.append({ !grid_->isColumnHidden(n), grid_->column(n).header, grid_->columnWidth(n) });

        width_ = dlg_.control<QSpinBox>(101);
        list_ = kit::redefineBrowse(&dlg_, 100);
        list_->setObjectName(u"list"_s);
        UT_BRWROWCONFIG(list_);
        kit::XbColumn shown;
        shown.header = u"Ver"_s;
        shown.width = kShownWidth;
        shown.alignment = Qt::AlignCenter;
        shown.bitmap = [this] { return list_->source()->fieldValue(kShown).toBool() ? u"16_CHECK"_s : QString(); };
        list_->addColumn(shown);
        kit::XbColumn caption;
        caption.header = u"Columna"_s;
        caption.width = kCaptionWidth;
        caption.field = QString::number(kCaption + 1);
        list_->addColumn(caption);
        // The captions take what the list has to spare, so none is cut short.
        kit::XbLook look = list_->look();
        look.stretchColumn = 2;
        list_->setLook(look);
        list_->setHorizontalScrollBar(false);
        source_ = list_->setArray(rows);
        list_->setOnChange([this] { showWidth(); });
        list_->setOnDoubleClick([this] { isShown(current()) ? hide() : show(); });
        showWidth();

        QObject::connect(width_, &QSpinBox::editingFinished, &dlg_, [this] { takeWidth(); });
        connectButton(404, [this] { move(-1); });
        connectButton(405, [this] { move(+1); });
        connectButton(402, [this] { show(); });
        connectButton(403, [this] { hide(); });
        connectButton(400, [this] {
            takeWidth();
            dlg_.accept();
        });
        connectButton(401, [this] { dlg_.reject(); });

        const int result = dlg_.activate([this] { list_->setFocus(); });
        if (result != QDialog::Accepted)
            grid_->RestoreState(saved_); // the layout the grid had when the dialog opened
        grid_->refresh();
    }

    kit::TDialog& dialog() { return dlg_; }

private:
    void connectButton(int id, std::function<void()> action)
    {
        QObject::connect(
            dlg_.control<QPushButton>(id), &QPushButton::clicked, &dlg_, [action = std::move(action)] { action(); });
    }

    // Row of the list (1-based) = visual position of the grid's column.
    qint64 current() const { return std::max<qint64>(1, list_->currentKey()); }
    bool isShown(qint64 row) const { return source_->rows().value(row - 1).value(kShown).toBool(); }
    int creationColumn(qint64 row) const { return grid_->columnOrder().value(static_cast<int>(row - 1)); }

    void showWidth()
    {
        const QSignalBlocker block(width_);
        width_->setValue(source_->rows().value(current() - 1).value(kWidth).toInt());
    }

    void takeWidth()
    {
        // The field back in the window colours once it is left.
        width_->setPalette(QPalette());
        const qint64 row = current();
        const int w = width_->value();
        if (w < 1 || source_->rows().isEmpty())
            return;
        source_->setValue(row, kWidth, w);
        grid_->setColumnWidth(creationColumn(row), w);
        grid_->update();
    }

    void show()
    {
        const qint64 row = current();
        source_->setValue(row, kShown, true);
        grid_->setColumnHidden(creationColumn(row), false);
        grid_->refresh();
    }

    void hide()
    {
        const qint64 row = current();
        // A grid keeps at least one shown column: hiding the last one would
        // leave a window with nothing in it.
        const bool lastShown = isShown(row) && grid_->visibleColumnCount() <= 1;
        if (grid_->columnCount() <= 1 || lastShown) {
            MSGALERT(u"No se puede ocultar la columna."_s);
            return;
        }
        source_->setValue(row, kShown, false);
        grid_->setColumnHidden(creationColumn(row), true);
        grid_->refresh();
    }

    void move(int direction)
    {
        const qint64 row = current();
        const qint64 other = row + direction;
        if (other < 1 || other > source_->keyCount()) {
            MSGSTOP(u"No se puede desplazar la columna."_s);
            return;
        }
        grid_->swapVisual(static_cast<int>(row), static_cast<int>(other));
        // The row's caption, shown flag and width move with its column.
        QList<QVariantList> rows = source_->rows();
        if (direction < 0)
            SWAPUPARRAY(rows, row);
        else
            SWAPDWARRAY(rows, row);
        source_->setRows(rows);
        source_->moveTo(other); // the list's current row moves with its column
        showWidth();
        grid_->refresh();
    }

    kit::TXBrowse* grid_;
    QString saved_;
    kit::TDialog dlg_;
    kit::TXBrowse* list_ = nullptr;
    QSpinBox* width_ = nullptr;
    std::shared_ptr<kit::ArrayRowSource> source_;
};

} // namespace

QString brwColConfigTitle() { return u"Configuración de columnas de la rejilla"_s; }

void UT_BRWROWCONFIG(kit::TXBrowse* grid)
{
    if (!grid)
        return;
    kit::XbLook look;
    look.marquee = kit::XbLook::RowMarquee;
    look.stretchColumn = -1;
    look.text = Qt::black;
    look.background = Qt::white;
    look.dividersFullHeight = true;
    look.recordSelector = true;
    look.columnDividers = kit::XbLook::LightLine;
    look.headerHeight = 24;
    look.rowHeight = 20;
    look.rowDividers = kit::XbLook::NoLine;
    look.frozenColumns = 0;
    look.multiSelect = false;
    look.look2007 = false;
    look.transparent = false;
    grid->setLook(look);
    // First column selected and the grid scrolled to its left edge.
    const QList<int> visible = grid->visibleColumns();
    if (!visible.isEmpty())
        grid->setSelectedColumn(visible.first());
    if (auto* bar = grid->view()->horizontalScrollBar())
        bar->setValue(0);
}

void UT_BRWCOLCONFIG(kit::TXBrowse* grid, const QString& stateKey)
{
    if (!grid || grid->columnCount() == 0)
        return;
    // The present layout goes to the settings file and is kept for Cancel.
    const QString state = grid->SaveState();
    SETINI(QString(), u"Browse"_s, stateKey, state);
    ColumnDialog dialog(grid, state);
    dialog.run();
}

bool ROUNDBOX(QPainter* dc, int left, int top, int right, int bottom, int cornerWidth, int cornerHeight, int colour,
    std::optional<int> penWidth)
{
    if (!dc || !dc->isActive())
        return false;
    const QPen oldPen = dc->pen();
    const QBrush oldBrush = dc->brush();
    const QColor c(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    QPen pen(c);
    pen.setWidth(std::max(1, penWidth.value_or(1)));
    pen.setJoinStyle(Qt::MiterJoin);
    dc->setPen(pen);
    dc->setBrush(Qt::NoBrush);
    // The corners are quarter ellipses of cornerWidth × cornerHeight.
    const QRect box(left, top, std::max(0, right - left - 1), std::max(0, bottom - top - 1));
    dc->drawRoundedRect(box, cornerWidth / 2.0, cornerHeight / 2.0, Qt::AbsoluteSize);
    dc->setPen(oldPen);
    dc->setBrush(oldBrush);
    return true;
}
