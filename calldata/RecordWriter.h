#pragma once

#include "common/RecordFile.h"

#include <QString>

#include <optional>

namespace zolt::mdlCalls {

// A record file opened to be changed in place. Such writers queue where
// rewriters do, on the lock file that is never replaced: waiting on the
// record file itself, a writer could lose every race for each new file a
// busy rewriter puts in its place.
struct RecordWriter {
    records::LockedFile queue;
    records::LockedFile file;

    // error, when given, says why it could not be opened.
    static std::optional<RecordWriter> open(const QString& path, records::LockedFile::Open how,
                                            QString* error = nullptr);
};

} // namespace zolt::mdlCalls
