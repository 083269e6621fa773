#pragma once

#include <cstddef>
#include <vector>

namespace zolt {

// Memory for many small pieces that live and go together (the rows of a
// listing, the calls a recent-calls read keeps): taken from the system in
// chunks that grow to 2 MiB and given back to it as a whole, so a large
// listing leaves nothing behind when it goes. Pieces never move.
class ChunkArena {
public:
    ChunkArena() = default;
    ~ChunkArena();
    ChunkArena(ChunkArena&& other) noexcept;
    ChunkArena& operator=(ChunkArena&& other) noexcept;
    ChunkArena(const ChunkArena&) = delete;
    ChunkArena& operator=(const ChunkArena&) = delete;

    // Room for up to bytes at the end; commit() takes what was used of it.
    char* reserve(std::size_t bytes);
    void commit(std::size_t bytes);
    char* allocate(std::size_t bytes) {
        char* at = reserve(bytes);
        commit(bytes);
        return at;
    }
    void clear();
    // Takes other's chunks (what they hold stays where it is); other is left empty.
    void adopt(ChunkArena&& other);

private:
    struct Chunk {
        char* data;
        std::size_t size;
    };
    std::vector<Chunk> chunks_;
    char* next_ = nullptr;
    std::size_t free_ = 0;
    std::size_t nextSize_ = 0;
};

} // namespace zolt
