// The ribbon bar (`TRibbonBar`'s role): the main window's command surface.
//
// A strip of tabs along the top and, under it, the page of the selected tab:
// groups side by side, each with its width in pixels and an optional caption
// along its bottom edge, holding large buttons placed at a row and column of
// the group, each with its bitmap above its caption, a tooltip, a rounded
// hover and pressed look and no border. Painted in the pale blue look of the
// 2010 office ribbons.
//
// Tabs are numbered from 1, as the settings file stores them.
#pragma once

#include <QAbstractButton>
#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

namespace kit {

class TRibbonButton : public QAbstractButton {
    Q_OBJECT
public:
    TRibbonButton(const QString& caption, const QString& bitmapName, QWidget* parent);

    const QString& bitmapName() const { return bitmapName_; }
    bool isHovered() const { return hovered_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString bitmapName_;
    bool hovered_ = false;
};

class TRibbonGroup : public QWidget {
    Q_OBJECT
public:
    TRibbonGroup(int width, const QString& caption, QWidget* parent);

    const QString& caption() const { return caption_; }
    int groupWidth() const { return width(); }

    // A button at (row, column) of the group, `width` × `height` pixels,
    // showing `bitmapName` above `caption`; `action` runs when it is clicked.
    TRibbonButton* addButton(int row, int column, int width, int height, const QString& caption,
        const QString& bitmapName, const QString& tooltip, std::function<void()> action);
    const QList<TRibbonButton*>& buttons() const { return buttons_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString caption_;
    QList<TRibbonButton*> buttons_;
};

class TRibbonBar : public QWidget {
    Q_OBJECT
    // The selected tab as a property, so code that knows the bar only as a
    // widget (the application object storing it on close) can read it.
    Q_PROPERTY(int selectedTab READ selectedTab WRITE setSelectedTabProperty NOTIFY tabChanged)
public:
    // A ribbon `height` pixels high whose tab strip takes the top `topMargin`.
    explicit TRibbonBar(const QStringList& tabs, QWidget* parent = nullptr, int height = 120, int topMargin = 25);
    ~TRibbonBar() override;

    int tabCount() const { return static_cast<int>(tabs_.size()); }
    QString tabCaption(int tab) const;
    // Where a tab's caption sits in the strip (for clicks); empty when out of range.
    QRect tabRect(int tab) const;

    // Adds a group at the right of a tab's page; nullptr when the tab is out of range.
    TRibbonGroup* addGroup(int tab, int width, const QString& caption = {});
    QList<TRibbonGroup*> groups(int tab) const;
    QWidget* page(int tab) const;

    int selectedTab() const { return selected_; }
    // Shows a tab's page; false, changing nothing, when the tab is out of range.
    bool setSelectedTab(int tab);
    void setSelectedTabProperty(int tab) { setSelectedTab(tab); }

    int barHeight() const { return height(); }
    int topMargin() const { return topMargin_; }

    // The one font every button caption of the bar is drawn in: the bar's
    // own, made smaller (by half points, at most two points) only as far as
    // the widest caption needs to fit its button on one line. Captions never
    // differ in size from one button to the next.
    QFont captionFont() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void tabChanged(int tab);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Tab {
        QString caption;
        QWidget* page = nullptr;
        QList<TRibbonGroup*> groups;
        int nextX = 4;
    };
    int tabAt(const QPoint& pos) const;

    QList<Tab> tabs_;
    int selected_ = 0;
    int hovered_ = 0;
    int topMargin_;
};

} // namespace kit
