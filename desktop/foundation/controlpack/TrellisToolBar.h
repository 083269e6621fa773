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
    // Stays pressed after a click and comes up at the next.
    static constexpr int kCheck = 2;
    static constexpr int kDropDown = 8;

    explicit TrellisToolBar(QWidget* parent = nullptr, const QSize& buttonSize = QSize(),
                            const QList<QIcon>& imageList = {});

    void setImageList(const QList<QIcon>& images) { images_ = images; }
    // Adds a button and returns its number. image indexes the image list (-1 none).
    int AddButton(const QString& toolTip, int image, const QString& caption, int style = kButton);
    int ButtonCount() const { return static_cast<int>(buttons_.size()); }

    QString ButtonCaption(int index) const;
    void setButtonCaption(int index, const QString& caption);
    // The picture's index in the image list, kept as given (-1 none); an
    // index the list has no picture for shows none.
    int ButtonImage(int index) const;
    void setButtonImage(int index, int image);
    bool ButtonEnabled(int index) const;
    void setButtonEnabled(int index, bool enabled);
    // The pressed state of a check button; other buttons never stay pressed.
    // Writing it raises no ButtonClick; a click reads the new state.
    bool ButtonPressed(int index) const;
    void setButtonPressed(int index, bool pressed);
    // The action behind a button; nullptr for a number not in use.
    QAction* buttonAction(int index) const;
    // The menu a drop-down button opens: empty until the owner fills it,
    // typically in answer to DropDownClick.
    QMenu* DropDownMenu(int index) const;
    // Where a button's drop-down opens: its bottom-left corner on the screen.
    QPoint DropDownPoint(int index) const;

    // The buttons the current width leaves no room for (separators not
    // counted), as laid out while the toolbar is shown. The toolbar's own
    // extension arrow offers them too; these serve an owner that shows them
    // from a chevron of its own.
    QList<int> HiddenButtons() const;
    bool HasHiddenButtons() const { return !HiddenButtons().isEmpty(); }
    // A menu of the hidden buttons, made afresh at each call and kept by the
    // toolbar: each item clicks its button (ButtonClick with its number).
    QMenu* ChevronMenu();
    // Shows that menu at a point of the screen; returns at once. Does nothing
    // when no button is hidden.
    void ShowChevron(const QPoint& globalPos);

signals:
    void ButtonClick(int index);
    void DropDownClick(int index);

private:
    struct Button {
        QAction* action = nullptr;
        QMenu* menu = nullptr;
        int image = -1;
    };
    bool hiddenByWidth(QAction* action) const;

    QList<QIcon> images_;
    QList<Button> buttons_;
    QMenu* chevron_ = nullptr;
};

} // namespace zolt::desktop
