// Qt's own file dialogs speak the program's language and show their
// headings whole, whatever the user's locale.
#include "platform/kit/filedialogs.h"
#include "platform/kit/spanish.h"
#include "qt_support.h"
#include "test_support.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QStyle>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

TEST(FileDialogs, TheFolderPickerIsSpanishAndItsHeadingsFit)
{
    kit::installSpanishTexts(*qApp);
    testsupport::TempDir dir;
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString((dir / "fotos").string())));

    QString type;
    QStringList headings;
    QStringList cut;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(testsupport::waitForModal());
        if (!dialog)
            return;
        auto* model = dialog->findChild<QFileSystemModel*>();
        auto* view = dialog->findChild<QTreeView*>();
        if (model && view) {
            const QString sub = QString::fromStdString((dir / "fotos").string());
            // The model fills in a thread of its own, slow on a busy machine.
            testsupport::waitUntil(
                [&] { return model->index(sub).isValid() && !model->type(model->index(sub)).isEmpty(); }, 30000);
            type = model->index(sub).siblingAtColumn(2).data().toString();
            QHeaderView* header = view->header();
            const QFontMetrics metrics(header->font());
            const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
            // A heading is whole when its section holds its text with the
            // style's margins, and whatever else the style draws beside it
            // (the name column's icon room, the sort mark: the section's size
            // hint), and the section ends inside the list.
            const auto cutHeadings = [&] {
                QStringList out;
                for (int i = 0; i < header->count(); ++i) {
                    const QString text = model->headerData(i, Qt::Horizontal).toString();
                    if (header->isSectionHidden(i))
                        continue;
                    if (header->sectionSize(i) < metrics.horizontalAdvance(text) + margins
                        || header->sectionSize(i) < header->sectionSizeHint(i)
                        || header->sectionViewportPosition(i) + header->sectionSize(i) > header->viewport()->width())
                        out << text;
                }
                return out;
            };
            // The dialog may grow to fit them: that takes a layout pass.
            testsupport::waitUntil([&] { return cutHeadings().isEmpty(); });
            cut = cutHeadings();
            for (int i = 0; i < header->count(); ++i)
                headings << model->headerData(i, Qt::Horizontal).toString();
        }
        dialog->reject();
    });
    EXPECT_TRUE(kit::chooseFolder(u"Elegir carpeta"_s, QString::fromStdString(dir.str())).isEmpty());
    EXPECT_EQ(type, u"Carpeta"_s);
    EXPECT_TRUE(headings.contains(u"Última modificación"_s)) << headings.join(u", "_s).toStdString();
    EXPECT_TRUE(cut.isEmpty()) << cut.join(u", "_s).toStdString();
}

} // namespace
