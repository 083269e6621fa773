#include "common/ChunkArena.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace zolt;

namespace {

// Pieces of every size, a few larger than any chunk, written and read back
// after all were taken: none moved, none overlaps another.
TEST(ChunkArenaTest, PiecesStayWhereTheyWereGiven) {
    ChunkArena arena;
    struct Piece {
        char* at;
        std::size_t size;
        char fill;
    };
    std::vector<Piece> pieces;
    for (int i = 0; i < 5000; ++i) {
        const std::size_t size = i % 997 == 0 ? 3 * 1024 * 1024 : std::size_t(1 + i % 613);
        // Room for more than is used, as a packer asks for it.
        char* at = arena.reserve(size + 100);
        std::memset(at, char(i), size + 100);
        arena.commit(size);
        pieces.push_back({at, size, char(i)});
    }
    for (const Piece& p : pieces) {
        for (std::size_t k = 0; k < p.size; k += 97)
            ASSERT_EQ(p.at[k], p.fill);
        ASSERT_EQ(p.at[p.size - 1], p.fill);
    }
    arena.clear();
    char* again = arena.allocate(10);
    std::memset(again, 1, 10);
    ChunkArena moved = std::move(arena);
    EXPECT_EQ(again[9], 1);
}

} // namespace
