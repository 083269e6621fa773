#pragma once

#include "platform/settings/RegistryRoutines.h"

#include <QDate>
#include <QString>
#include <QWidget>

class QCalendarWidget;

namespace zolt::desktop {

// The day picker: a month calendar in a small tool window. Each day chosen
// opens that day's folder of the call log in the main window's calls list;
// the tree's selection stays. It keeps its place in the "Dater" key (twips),
// written when it closes and applied when it loads.
class frmDater : public QWidget {
    Q_OBJECT
public:
    // Design size in twips, which centres it when no place is kept.
    static constexpr int kDesignWidth = 3105;
    static constexpr int kDesignHeight = 2340;

    explicit frmDater(QWidget* owner = nullptr);
    ~frmDater() override;

    // "\Data\Log\yyyy\MM\dd\".
    static QString DayFolderKey(const QDate& date);

    // Opens the day's folder unless the calls list shows it already.
    void MonthCal1_DateClick(const QDate& date);
    // Keeps the window's place in the settings.
    void Form_Unload();

    QCalendarWidget* MonthCal1;

protected:
    void closeEvent(QCloseEvent* event) override;
    // Escape closes it, as it closes a dialog.
    void keyPressEvent(QKeyEvent* event) override;

private:
    RegistryRoutines Reg;
    bool unloaded_ = false;
};

} // namespace zolt::desktop
