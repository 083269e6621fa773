#pragma once

#include <QString>

#include <span>

namespace zolt::desktop {

class TrellisGrid;

// One column of a calls grid: key, header, header icon, width, shown,
// selection highlight, row text, sort type.
struct CallsColumn {
    const char* key;
    QString header;
    int icon;
    int width;
    bool shown;
    bool highlight;
    bool rowText;
    int sortType;
};

// Appends the columns in order (headers aligned left) and sets the header as
// every calls grid has it: the last column takes the room left, columns keep
// their places, long texts end in an ellipsis.
void AddCallsColumns(TrellisGrid& grid, std::span<const CallsColumn> columns);

} // namespace zolt::desktop
