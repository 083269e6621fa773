#pragma once

#include <QIcon>
#include <QList>
#include <QToolBar>

class QMenu;
class QToolButton;

namespace zolt::desktop {

// A toolbar whose buttons are numbered from 0 in the order they were added,
// as the windows address them.
class TrellisToolBar : public QToolBar {
    Q_OBJECT
public:
    // Button styles.
    static constexpr int kButton = 0;
    static constexpr int kSeparator = 1;
    static constexpr int kDropDown = 8;

    explicit TrellisToolBar(QWidget* parent = nullptr, const QSize& buttonSize = QSize(),
                            const QList<QIcon>& imageList = {});

    void setImageList(const QList<QIcon>& images) { images_ = images; }
    // Adds a button and returns its number. image indexes the image list (-1 none).
    int AddButton(const QString& toolTip, int image, const QString& caption, int style = kButton);
    int ButtonCount() const { return static_cast<int>(buttons_.size()); }

    QString ButtonCaption(int index) const;
    void setButtonCaption(int index, const QString& caption);
    bool ButtonEnabled(int index) const;
    void setButtonEnabled(int index, bool enabled);
    // The action behind a button; nullptr for a number not in use.
    QAction* buttonAction(int index) const;
    // The menu a drop-down button opens: empty until the owner fills it,
    // typically in answer to DropDownClick.
    QMenu* DropDownMenu(int index) const;
    // Where a button's drop-down opens: its bottom-left corner on the screen.
    QPoint DropDownPoint(int index) const;

signals:
    void ButtonClick(int index);
    void DropDownClick(int index);

private:
    struct Button {
        QAction* action = nullptr;
        QMenu* menu = nullptr;
    };
    QList<QIcon> images_;
    QList<Button> buttons_;
};

} // namespace zolt::desktop
