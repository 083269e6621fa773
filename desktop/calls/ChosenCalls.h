#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace zolt::desktop {

class TrellisGrid;

namespace mdlCallsList {

// The calls the owner chose in a calls grid (a selection the program made is
// none), named by the calls themselves
// (folder, date and time, caller), so a listing filled anew finds them
// wherever their rows are now: a new call at the top moves every row down.
class ChosenCalls {
public:
    // The grid's selected rows, its current row and the row at the top of
    // its view.
    static ChosenCalls of(const TrellisGrid& grid);

    bool empty() const { return selected_.empty(); }
    // Selects the rows of the chosen calls that are still listed, with the
    // current call current again (else the first of them), and keeps the
    // view where it was: at the top of the list when it was there (new
    // calls come in view), else on the call that was at its top, the
    // current call staying in view when it was. False, leaving the grid as it
    // is, when none of the calls is listed any more.
    bool restore(TrellisGrid& grid) const;

private:
    struct Call {
        QString folder;
        QString received;
        QString name;
        QString number;
        // The record number: a call listed twice is told apart by it.
        QString record;
    };
    static Call callOf(const TrellisGrid& grid, int row);

    std::vector<Call> selected_;
    // Into selected_.
    std::optional<size_t> current_;
    // The view was at the top of the list; else the call at its top.
    bool atTop_ = true;
    std::optional<Call> top_;
    bool currentInView_ = false;
};

} // namespace mdlCallsList

} // namespace zolt::desktop
