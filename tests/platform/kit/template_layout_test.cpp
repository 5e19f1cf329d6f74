// The dialog templates as the program font lays them out: the caption of a
// radio button or check box ends before the control that follows it on its
// row, with a little room between, so no caption runs into its neighbour.
#include "platform/kit/dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDirIterator>
#include <QFileInfo>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Room left between a caption and the next control on its row: less reads
// as one run of text.
constexpr int kGap = 6;

// The width a radio button or check box needs for its mark and caption.
int neededWidth(const QAbstractButton* b)
{
    QStyleOptionButton opt;
    opt.initFrom(b);
    const bool radio = qobject_cast<const QRadioButton*>(b) != nullptr;
    const QStyle* s = b->style();
    const int mark = s->pixelMetric(radio ? QStyle::PM_ExclusiveIndicatorWidth : QStyle::PM_IndicatorWidth, &opt, b);
    const int gap
        = s->pixelMetric(radio ? QStyle::PM_RadioButtonLabelSpacing : QStyle::PM_CheckBoxLabelSpacing, &opt, b);
    QString text = b->text();
    text.remove(u'&');
    return mark + gap + b->fontMetrics().horizontalAdvance(text);
}

TEST(TemplateLayout, CaptionsOfRadioButtonsAndCheckBoxesDoNotRunIntoTheirNeighbours)
{
    QStringList overlaps;
    QDirIterator it(QStringLiteral(":/dialogs"), { QStringLiteral("*.ui") }, QDir::Files);
    int checked = 0;
    while (it.hasNext()) {
        const QString name = QFileInfo(it.next()).completeBaseName();
        QWidget page;
        if (!kit::loadTemplate(name, &page, kit::TDialog::programFont()))
            continue;
        for (QAbstractButton* b : page.findChildren<QAbstractButton*>()) {
            if (!qobject_cast<QRadioButton*>(b) && !qobject_cast<QCheckBox*>(b))
                continue;
            ++checked;
            const QRect r = b->geometry();
            const int textEnd = r.left() + neededWidth(b);
            // The nearest sibling that starts right of the button on its row.
            for (QWidget* w : b->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                const QRect o = w->geometry();
                if (w == b || !w->isVisibleTo(&page) || o.left() <= r.left())
                    continue;
                const bool sameRow = o.top() < r.bottom() && o.bottom() > r.top();
                if (sameRow && textEnd + kGap > o.left())
                    overlaps << QStringLiteral("%1: \"%2\" runs into %3").arg(name, b->text(), w->objectName());
            }
        }
    }
    EXPECT_GT(checked, 20);
    EXPECT_TRUE(overlaps.isEmpty()) << overlaps.join(u'\n').toStdString();
}

} // namespace
