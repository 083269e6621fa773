/*
 * These functions drive the main window's progress bar and status panel, fetching each widget anew
 * on every call. The progress functions and showRowCount do nothing when their widget is absent. A
 * listing calls showProgress, then setProgress as rows advance, then hideProgress. setRange serves
 * callers that control the bar's visibility themselves.
 */
#include "desktop/calls/ListState.h"

#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/controlpack/TrellisGrid.h"
#include "desktop/foundation/controlpack/TrellisStatusBar.h"
#include "desktop/foundation/neighbours/MainWindow.h"

#include <QProgressBar>

namespace zolt::desktop::listState {

void showProgress(int minimum, int maximum) {
    if (QProgressBar* bar = neighbour<MainWindow>().trlProgressBar1()) {
        // qMax keeps the range from being inverted: (0, -1) gives the range 0..0.
        bar->setRange(minimum, qMax(minimum, maximum));
        bar->setValue(minimum);
        bar->setVisible(true);
    }
}

void setRange(int minimum, int maximum) {
    if (QProgressBar* bar = neighbour<MainWindow>().trlProgressBar1()) {
        bar->setRange(minimum, qMax(minimum, maximum));
        bar->setValue(minimum);
    }
}

void setProgress(int value) {
    QProgressBar* bar = neighbour<MainWindow>().trlProgressBar1();
    if (!bar)
        return;
    // The value is clamped first, so the end test below can be reached even by overshooting
    // values.
    value = qBound(bar->minimum(), value, bar->maximum());
    // A long listing advances a row at a time; the bar only moves by a
    // visible step (each step formats its text), and always to its end.
    const int step = qMax(1, (bar->maximum() - bar->minimum()) / 512);
    // A move backwards, such as a reset, is always applied, whatever its size.
    if (value < bar->value() || value - bar->value() >= step || value == bar->maximum())
        bar->setValue(value);
}

void hideProgress() {
    if (QProgressBar* bar = neighbour<MainWindow>().trlProgressBar1()) {
        bar->setValue(bar->minimum());
        bar->setVisible(false);
    }
}

void showRowCount(const TrellisGrid& grid) {
    if (TrellisStatusBar* status = neighbour<MainWindow>().trlStatusBar1())
        status->setPanelText(5, QString::number(grid.Rows()) + QLatin1Char(' ') + gsTextTable(19));
}

void afterRowsRemoved(TrellisGrid& grid) {
    const int selected = grid.SelectedRow();
    // Setting the selected row again re-applies it. When nothing is selected and rows remain, the
    // first row is selected.
    if (selected > 0)
        grid.setSelectedRow(selected);
    else if (grid.Rows() > 0)
        grid.setSelectedRow(1);
    if (grid.Rows() == 0) {
        neighbour<MainWindow>().ShowNoItems(true);
        neighbour<MainWindow>().MakeEditMenuEna(false);
    }
    showRowCount(grid);
}

} // namespace zolt::desktop::listState
