/*
 * Keeps a grid's rows as variable-length byte records in an arena, and unpacks at most one row at
 * a time into cells_ for editing. edit stages a row by unpacking it, and settle packs the staged
 * row back through store. setRow, reorder, remove, removeMany and append settle first, so staged_
 * cannot name a row that moved. cell reads the staged row from cells_ and any other row by
 * decoding its record. Formats are interned into formats_ and stored as indices. The arena counts
 * the bytes of rewritten rows, so store can copy the live rows into a fresh arena once dead bytes
 * dominate.
 */
#include "desktop/foundation/controlpack/GridRows.h"

#include "common/ChunkArena.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <utility>

namespace zolt::desktop {

namespace {

// What a packed cell holds besides its flags, in this order.
enum CellFlag : quint8 {
    kText = 0x01,
    kWide = 0x02,
    kImage = 0x04,
    kFont = 0x08,
    kFormat = 0x10,
    kItemData = 0x20,
    kStyle = 0x40,
};

// Copies what a cell has besides its text from one of its forms (input,
// unpacked data, view) to another.
template <class To, class From> void copyAttributes(To& to, const From& from) {
    to.format = from.format;
    to.image = from.image;
    to.font = from.font;
    to.itemData = from.itemData;
    to.backColor = from.backColor;
    to.foreColor = from.foreColor;
    to.indent = from.indent;
}

// Writes an unsigned base-128 number, low seven bits first, with the high bit marking that more
// bytes follow; 300 becomes 0xAC 0x02, and a 64-bit value takes at most ten bytes.
char* putNumber(char* out, quint64 value) {
    while (value >= 0x80) {
        *out++ = char((value & 0x7F) | 0x80);
        value >>= 7;
    }
    *out++ = char(value);
    return out;
}

char* putSigned(char* out, qint64 value) {
    // Zigzag maps signed to unsigned so small magnitudes stay short: 0, -1, 1, -2 become 0, 1, 2,
    // 3, and a colour of -1 takes one byte.
    return putNumber(out, (quint64(value) << 1) ^ quint64(value >> 63));
}

// The most a cell takes packed: its flags, five numbers of at most ten
// bytes and three of the style, and its text (UTF-16 at worst, which a
// UTF-8 text never exceeds in code units).
constexpr size_t kCellBound = 1 + 8 * 10;
size_t textBound(QAnyStringView text) {
    // Ten bytes for the length number plus two bytes per code unit, enough for both the Latin-1
    // and the UTF-16 form.
    return 10 + size_t(text.size()) * sizeof(char16_t);
}

quint64 getNumber(const char*& at, const char* end) {
    quint64 value = 0;
    // Stops at end or after ten groups, so a truncated number yields what was read so far and
    // never reads past end.
    for (int shift = 0; at < end && shift < 64; shift += 7) {
        const auto byte = quint8(*at++);
        value |= quint64(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            break;
    }
    return value;
}

qint64 getSigned(const char*& at, const char* end) {
    const quint64 value = getNumber(at, end);
    return qint64(value >> 1) ^ -qint64(value & 1);
}

// Writes a text's length and bytes at out: Latin-1 where every character
// fits, else UTF-16. The flags that say which (none for no text).
quint8 putText(char*& out, QAnyStringView text) {
    // An empty text writes nothing and sets no flag, so decode leaves that cell's text empty.
    if (text.isEmpty())
        return 0;
    const auto fromUtf16 = [&out](QStringView v) -> quint8 {
        const bool narrow = std::all_of(v.begin(), v.end(), [](QChar c) { return c.unicode() <= 0xFF; });
        if (narrow) {
            out = putNumber(out, quint64(v.size()));
            out = std::transform(v.begin(), v.end(), out, [](QChar c) { return char(c.unicode()); });
            return kText;
        }
        const size_t bytes = size_t(v.size()) * sizeof(char16_t);
        out = putNumber(out, bytes);
        std::memcpy(out, v.utf16(), bytes);
        out += bytes;
        return kText | kWide;
    };
    const auto bytes = [&out](const char* data, qsizetype size) -> quint8 {
        out = putNumber(out, quint64(size));
        std::memcpy(out, data, size_t(size));
        out += size;
        return kText;
    };
    quint8 flags = 0;
    // Latin-1 views and all-ASCII UTF-8 views are copied byte for byte. Other UTF-8 goes through
    // QString, and UTF-16 is narrowed to Latin-1 when every character fits, the same choice
    // GridCellData::setText makes.
    text.visit([&](auto v) {
        using View = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<View, QLatin1StringView>) {
            flags = bytes(v.data(), v.size());
        } else if constexpr (std::is_same_v<View, QUtf8StringView>) {
            const bool ascii = std::all_of(v.begin(), v.end(), [](auto c) { return quint8(c) < 0x80; });
            flags =
                ascii ? bytes(reinterpret_cast<const char*>(v.data()), v.size()) : fromUtf16(v.toString());
        } else {
            flags = fromUtf16(v);
        }
    });
    return flags;
}

// Bytes of rows rewritten since (their old bytes are dead) before the live
// rows move into fresh pieces.
constexpr size_t kGarbageFloor = 4 * 1024 * 1024;

} // namespace

// The rows' bytes, with what rewritten rows left behind counted.
class GridRows::Arena {
public:
    // reserve hands out room without counting it, so store can reserve the worst case and commit
    // only the bytes it wrote; release moves a rewritten row's bytes from live to dead.
    char* reserve(size_t bytes) { return memory_.reserve(bytes); }
    void commit(size_t bytes) {
        memory_.commit(bytes);
        live_ += bytes;
    }
    char* allocate(size_t bytes) {
        char* at = reserve(bytes);
        commit(bytes);
        return at;
    }
    void release(size_t bytes) {
        live_ -= bytes;
        dead_ += bytes;
    }
    void adopt(Arena&& other) {
        memory_.adopt(std::move(other.memory_));
        live_ += std::exchange(other.live_, 0);
        dead_ += std::exchange(other.dead_, 0);
    }
    // Both tests must hold: 5 MiB dead with 3 MiB live qualifies, but 5 MiB dead with 6 MiB live
    // does not.
    bool wantsCompaction() const { return dead_ > kGarbageFloor && dead_ > live_; }
    void clear() {
        memory_.clear();
        live_ = 0;
        dead_ = 0;
    }

private:
    ChunkArena memory_;
    size_t live_ = 0;
    size_t dead_ = 0;
};

void GridCellData::setText(QAnyStringView value) {
    // wide is set only when some character exceeds 0xFF, so text edited in cells_ packs back
    // without conversion.
    const auto fromUtf16 = [this](QStringView v) {
        const bool narrow = std::all_of(v.begin(), v.end(), [](QChar c) { return c.unicode() <= 0xFF; });
        wide = !narrow;
        if (narrow) {
            text.resize(size_t(v.size()));
            std::transform(v.begin(), v.end(), text.begin(), [](QChar c) { return char(c.unicode()); });
        } else {
            text.assign(reinterpret_cast<const char*>(v.utf16()), size_t(v.size()) * sizeof(char16_t));
        }
    };
    value.visit([&](auto v) {
        using View = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<View, QLatin1StringView>) {
            wide = false;
            text.assign(v.data(), size_t(v.size()));
        } else if constexpr (std::is_same_v<View, QUtf8StringView>) {
            const bool ascii = std::all_of(v.begin(), v.end(), [](auto c) { return quint8(c) < 0x80; });
            if (ascii) {
                wide = false;
                text.assign(reinterpret_cast<const char*>(v.data()), size_t(v.size()));
            } else {
                fromUtf16(v.toString());
            }
        } else {
            fromUtf16(v);
        }
    });
}

void GridCellData::clear() {
    text.clear();
    wide = false;
    format = 0;
    image = -1;
    font = -1;
    itemData = 0;
    backColor = -1;
    foreColor = -1;
    indent = 0;
}

QString GridCellView::text() const {
    if (!wide)
        return QString::fromLatin1(textData, textBytes);
    // The bytes are copied with memcpy because a packed record gives no alignment for char16_t.
    QString out(textBytes / qsizetype(sizeof(char16_t)), Qt::Uninitialized);
    std::memcpy(out.data(), textData, size_t(out.size()) * sizeof(char16_t));
    return out;
}

GridRows::GridRows() : arena_(std::make_unique<Arena>()) {}

GridRows::~GridRows() = default;

void GridRows::grow(int count) {
    if (count > size())
        rows_.resize(size_t(count));
}

void GridRows::clear() {
    rows_.clear();
    arena_->clear();
    // Dropping the stage keeps settle from writing old cells into a row that no longer exists.
    staged_ = -1;
}

GridCellData& GridRows::edit(int row, int column, int columns) {
    // Staging another row first packs the previous one back. The returned reference points into
    // cells_, so it lasts only until cells_ is resized or another row is staged.
    if (staged_ != row) {
        settle();
        unpack(rows_[size_t(row)], columns);
        staged_ = row;
    }
    if (cells_.size() < size_t(columns))
        cells_.resize(size_t(columns));
    return cells_[size_t(column)];
}

void GridRows::unpack(const Row& row, int columns) {
    // The cells keep their buffers from the row before.
    if (cells_.size() < size_t(columns))
        cells_.resize(size_t(columns));
    // Every cell in cells_ is refilled, including those past columns left over from a wider row,
    // which decode returns empty; each column is decoded from the record's start.
    for (size_t c = 0; c < cells_.size(); ++c) {
        GridCellData& cell = cells_[c];
        const GridCellView view =
            row.packed ? decode(row.packed, row.packed + row.size, int(c), formats_) : GridCellView();
        cell.text.assign(view.textData ? view.textData : "", size_t(view.textBytes));
        cell.wide = view.wide;
        copyAttributes(cell, view);
    }
}

void GridRows::settle() {
    if (staged_ < 0)
        return;
    const int row = staged_;
    staged_ = -1;
    // inputs_ is reused between calls; its text views point into cells_, which store reads before
    // anything changes them.
    std::vector<GridCellInput>& inputs = inputs_;
    inputs.resize(cells_.size());
    for (size_t c = 0; c < cells_.size(); ++c) {
        const GridCellData& cell = cells_[c];
        GridCellInput& in = inputs[c];
        if (cell.wide)
            in.text = QStringView(reinterpret_cast<const char16_t*>(cell.text.data()),
                                  qsizetype(cell.text.size() / sizeof(char16_t)));
        else
            in.text = QLatin1StringView(cell.text.data(), qsizetype(cell.text.size()));
        copyAttributes(in, cell);
    }
    store(row, inputs);
}

void GridRows::setRow(int row, std::span<const GridCellInput> cells) {
    // A staged row that is being replaced drops its pending edits instead of packing them; any
    // other staged row is settled first.
    if (staged_ == row)
        staged_ = -1;
    else
        settle();
    store(row, cells);
}

void GridRows::store(int row, std::span<const GridCellInput> cells) {
    // The cells up to the last that holds anything.
    size_t count = cells.size();
    const auto empty = [](const GridCellInput& c) {
        return c.text.isEmpty() && c.format == 0 && c.image < 0 && c.font < 0 && c.itemData == 0 &&
               c.backColor == -1 && c.foreColor == -1 && c.indent == 0;
    };
    // Trailing empty cells are not stored: five cells whose last two hold nothing pack as three,
    // and decode reports the rest as empty.
    while (count > 0 && empty(cells[count - 1]))
        --count;
    Row& r = rows_[size_t(row)];
    // The old record's bytes become dead before the new one is written, so a row left with nothing
    // ends with no record at all.
    if (r.packed)
        arena_->release(r.size);
    r.packed = nullptr;
    r.size = 0;
    if (count == 0)
        return;
    // Packed straight into the arena, in room for the most the cells can take.
    size_t bound = 10;
    for (size_t c = 0; c < count; ++c)
        bound += kCellBound + textBound(cells[c].text);
    char* const begin = arena_->reserve(bound);
    char* out = begin;
    out = putNumber(out, count);
    for (size_t c = 0; c < count; ++c) {
        const GridCellInput& cell = cells[c];
        const bool styled = cell.backColor != -1 || cell.foreColor != -1 || cell.indent != 0;
        quint8 flags = 0;
        flags |= cell.image >= 0 ? kImage : 0;
        flags |= cell.font >= 0 ? kFont : 0;
        flags |= cell.format != 0 ? kFormat : 0;
        flags |= cell.itemData != 0 ? kItemData : 0;
        flags |= styled ? kStyle : 0;
        // The flags byte is reserved ahead of the text because putText reports its flags only
        // after writing.
        char* flagsAt = out++;
        *flagsAt = char(flags | putText(out, cell.text));
        if (flags & kImage)
            out = putNumber(out, quint64(cell.image));
        if (flags & kFont)
            out = putNumber(out, quint64(cell.font));
        if (flags & kFormat)
            out = putNumber(out, quint64(formatIndex(cell.format)));
        if (flags & kItemData)
            out = putSigned(out, cell.itemData);
        if (flags & kStyle) {
            out = putSigned(out, cell.backColor);
            out = putSigned(out, cell.foreColor);
            out = putSigned(out, cell.indent);
        }
    }
    const size_t size = size_t(out - begin);
    arena_->commit(size);
    r.packed = begin;
    r.size = quint32(size);
    // Compaction copies each live record into a fresh arena and drops the old one with its dead
    // bytes, so any GridCellView into a record is stale after store.
    if (arena_->wantsCompaction()) {
        auto fresh = std::make_unique<Arena>();
        for (Row& each : rows_) {
            if (!each.packed)
                continue;
            char* at = fresh->allocate(each.size);
            std::memcpy(at, each.packed, each.size);
            each.packed = at;
        }
        arena_ = std::move(fresh);
    }
}

GridCellView GridRows::decode(const char* at, const char* end, int column, const QList<qint32>& formats) {
    GridCellView view;
    const quint64 count = getNumber(at, end);
    // A column at or past the stored count, such as a trimmed trailing cell, gives an empty view.
    if (column < 0 || quint64(column) >= count)
        return view;
    // Cells before the wanted one are walked only to skip their fields, which are read in the
    // order store wrote them.
    for (int c = 0; c <= column && at < end; ++c) {
        const auto flags = quint8(*at++);
        const bool wanted = c == column;
        if (flags & kText) {
            const auto bytes = qsizetype(getNumber(at, end));
            if (wanted) {
                view.textData = at;
                view.textBytes = bytes;
                view.wide = flags & kWide;
            }
            at += bytes;
        }
        const qint32 image = flags & kImage ? qint32(getNumber(at, end)) : -1;
        const qint32 font = flags & kFont ? qint32(getNumber(at, end)) : -1;
        const auto format = flags & kFormat ? qsizetype(getNumber(at, end)) : -1;
        const qint64 itemData = flags & kItemData ? getSigned(at, end) : 0;
        qint32 style[3] = {-1, -1, 0};
        if (flags & kStyle) {
            for (qint32& part : style)
                part = qint32(getSigned(at, end));
        }
        if (wanted) {
            view.backColor = style[0];
            view.foreColor = style[1];
            view.indent = style[2];
            view.image = image;
            view.font = font;
            // The stored number is an index into formats; an index outside the list gives format
            // 0.
            view.format = format >= 0 && format < formats.size() ? formats[format] : 0;
            view.itemData = itemData;
        }
    }
    return view;
}

GridCellView GridRows::cell(int row, int column) const {
    if (row < 0 || row >= size() || column < 0)
        return GridCellView();
    // The staged row's record is out of date until settle, so it is read from cells_. Views point
    // into cells_ or the arena and last only until the next change.
    if (row == staged_) {
        if (size_t(column) >= cells_.size())
            return GridCellView();
        const GridCellData& c = cells_[size_t(column)];
        GridCellView view;
        view.textData = c.text.data();
        view.textBytes = qsizetype(c.text.size());
        view.wide = c.wide;
        copyAttributes(view, c);
        return view;
    }
    const Row& r = rows_[size_t(row)];
    return r.packed ? decode(r.packed, r.packed + r.size, column, formats_) : GridCellView();
}

void GridRows::reorder(const std::vector<int>& order) {
    // order lists, for each new position, the old index of the row placed there; {2, 0, 1} puts
    // row 2 first.
    settle();
    std::vector<Row> sorted;
    sorted.reserve(rows_.size());
    for (const int from : order)
        sorted.push_back(rows_[size_t(from)]);
    rows_ = std::move(sorted);
}

void GridRows::remove(int first, int last) {
    settle();
    // Both ends are removed: remove(2, 4) drops three rows.
    for (int r = first; r <= last; ++r) {
        if (rows_[size_t(r)].packed)
            arena_->release(rows_[size_t(r)].size);
    }
    rows_.erase(rows_.begin() + first, rows_.begin() + last + 1);
}

void GridRows::removeMany(const QList<int>& rows) {
    settle();
    std::vector<Row> kept;
    kept.reserve(rows_.size() - size_t(rows.size()));
    qsizetype next = 0;
    for (size_t r = 0; r < rows_.size(); ++r) {
        // rows must be ascending without repeats, since the walk matches only the next entry; an
        // entry out of order is never matched, and its row is kept.
        if (next < rows.size() && rows[next] == int(r)) {
            ++next;
            if (rows_[r].packed)
                arena_->release(rows_[r].size);
            continue;
        }
        kept.push_back(rows_[r]);
    }
    rows_ = std::move(kept);
}

void GridRows::shareFormats(const GridRows& from) {
    formats_ = from.formats_;
    // Indices cached for the old list may name different formats in the new one.
    lastFormatIndex_ = -1;
}

void GridRows::append(GridRows&& other) {
    other.settle();
    settle();
    // When this list is a prefix of other's, every index in either grid's records names the same
    // format in other's list. The records are then adopted unchanged, and formats_ takes the
    // longer list.
    const bool sameFormats = other.formats_.size() >= formats_.size() &&
                             std::equal(formats_.begin(), formats_.end(), other.formats_.begin());
    if (sameFormats) {
        formats_ = other.formats_;
        lastFormatIndex_ = -1;
        arena_->adopt(std::move(*other.arena_));
        rows_.insert(rows_.end(), other.rows_.begin(), other.rows_.end());
    } else {
        // Each row packed again, its formats interned here.
        const int first = size();
        grow(first + other.size());
        std::vector<GridCellInput> inputs;
        for (int r = 0; r < other.size(); ++r) {
            const Row& row = other.rows_[size_t(r)];
            inputs.clear();
            if (row.packed) {
                const char* at = row.packed;
                const quint64 count = getNumber(at, row.packed + row.size);
                for (int c = 0; c < int(count); ++c) {
                    // other.cell decodes against other's list into real format values, which store
                    // interns here; the text views point into other's arena, which is cleared only
                    // after the loop.
                    const GridCellView v = other.cell(r, c);
                    const QAnyStringView text =
                        v.wide ? QAnyStringView(QStringView(reinterpret_cast<const char16_t*>(v.textData),
                                                            v.textBytes / qsizetype(sizeof(char16_t))))
                               : QAnyStringView(v.latin1());
                    GridCellInput& in = inputs.emplace_back();
                    in.text = text;
                    copyAttributes(in, v);
                }
            }
            store(first + r, inputs);
            // Height is copied after store, which changes only a row's record pointer and size.
            rows_[size_t(first + r)].height = row.height;
        }
    }
    other.rows_.clear();
    other.arena_->clear();
}

int GridRows::formatIndex(qint32 format) {
    // A one-entry cache skips the linear search when consecutive cells share a format;
    // lastFormatIndex_ of -1 marks it empty. Formats are only appended, so a given index keeps its
    // meaning until shareFormats replaces the list.
    if (lastFormatIndex_ >= 0 && lastFormat_ == format)
        return lastFormatIndex_;
    qsizetype at = formats_.indexOf(format);
    if (at < 0) {
        formats_.append(format);
        at = formats_.size() - 1;
    }
    lastFormat_ = format;
    lastFormatIndex_ = int(at);
    return lastFormatIndex_;
}

} // namespace zolt::desktop
