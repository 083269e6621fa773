#pragma once

namespace zolt::desktop {

class TrellisGrid;

// What the call views show on the main window while and after they change a
// calls list: its progress bar, status panel 5, the empty-list picture and
// the edit menu. Each step is skipped while the main window is not loaded.
namespace listState {

void showProgress(int minimum, int maximum);
// The range alone, the bar shown or hidden as it is.
void setRange(int minimum, int maximum);
void setProgress(int value);
void hideProgress();
// Panel 5: the number of rows, one blank and text 19.
void showRowCount(const TrellisGrid& grid);
// After rows left a list: keep or make a selection; with no rows left show
// the empty-list picture and disable the edit menu; then the row count.
void afterRowsRemoved(TrellisGrid& grid);

} // namespace listState

} // namespace zolt::desktop
