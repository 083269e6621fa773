#pragma once

// Calls rows filled apart from the grid, on any thread, then added in one
// step (TrellisGrid::RowBatch): a long listing is filled in parts at once.

#include "desktop/calls/mdlCallsList.h"
#include "desktop/foundation/controlpack/TrellisGrid.h"

namespace zolt::desktop::mdlCallsList {

// A batch for calls rows (made on the grid's thread).
TrellisGrid::RowBatch CallRowBatch(TrellisGrid& grid, const RowFonts& fonts);
// The next row of the batch, as FillCallRow fills one (on any thread): the
// pieces of its notes, 0 when it has none, for SetNotesHeight once the
// batch is in the grid.
qsizetype AddCallRow(TrellisGrid::RowBatch& batch, const CallRecord& rec, QAnyStringView folderKey,
                     int recordNumber, qint64 itemNumber, const RowFonts& fonts);
void SetNotesHeight(TrellisGrid& grid, int row, qsizetype notesPieces);

} // namespace zolt::desktop::mdlCallsList
