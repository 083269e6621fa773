/*
 * Hands out memory from anonymous mmap chunks that live until clear or destruction. reserve points
 * at free room at the end of the current chunk, mapping a new one when too little is left. commit
 * then moves past the bytes actually used. Room left in a chunk is abandoned once a new chunk is
 * mapped.
 */
#include "common/ChunkArena.h"

#include <algorithm>
#include <new>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>

namespace zolt {

namespace {

constexpr std::size_t kFirstChunk = 64 * 1024;
constexpr std::size_t kLargestChunk = 2 * 1024 * 1024;

std::size_t pageRounded(std::size_t bytes) {
    const auto page = std::size_t(::sysconf(_SC_PAGESIZE));
    // Rounds up to whole pages: with 4096-byte pages, 70000 becomes 73728.
    return (bytes + page - 1) / page * page;
}

} // namespace

ChunkArena::~ChunkArena() {
    clear();
}

ChunkArena::ChunkArena(ChunkArena&& other) noexcept
    : chunks_(std::exchange(other.chunks_, {})), next_(std::exchange(other.next_, nullptr)),
      free_(std::exchange(other.free_, 0)), nextSize_(std::exchange(other.nextSize_, 0)) {}

ChunkArena& ChunkArena::operator=(ChunkArena&& other) noexcept {
    if (this != &other) {
        // Our own chunks are unmapped before other's are taken, or they would leak.
        clear();
        chunks_ = std::exchange(other.chunks_, {});
        next_ = std::exchange(other.next_, nullptr);
        free_ = std::exchange(other.free_, 0);
        nextSize_ = std::exchange(other.nextSize_, 0);
    }
    return *this;
}

char* ChunkArena::reserve(std::size_t bytes) {
    if (free_ >= bytes)
        return next_;
    // Each chunk twice the last, up to the largest; a piece larger than that
    // gets a chunk of its own size.
    nextSize_ = nextSize_ == 0 ? kFirstChunk : std::min(nextSize_ * 2, kLargestChunk);
    const std::size_t size = pageRounded(std::max(nextSize_, bytes));
    void* data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (data == MAP_FAILED)
        throw std::bad_alloc();
    chunks_.push_back({static_cast<char*>(data), size});
    next_ = static_cast<char*>(data);
    free_ = size;
    return next_;
}

void ChunkArena::commit(std::size_t bytes) {
    // Capped at the free room, so committing more than was reserved never runs past the chunk.
    bytes = std::min(bytes, free_);
    next_ += bytes;
    free_ -= bytes;
}

void ChunkArena::adopt(ChunkArena&& other) {
    if (this == &other)
        return;
    // Ours go on filling their last chunk; other's are kept behind it.
    chunks_.insert(chunks_.begin(), other.chunks_.begin(), other.chunks_.end());
    // other is reset so that its clear or destructor unmaps nothing now owned here.
    other.chunks_.clear();
    other.next_ = nullptr;
    other.free_ = 0;
    other.nextSize_ = 0;
}

void ChunkArena::clear() {
    for (const Chunk& chunk : chunks_)
        ::munmap(chunk.data, chunk.size);
    chunks_.clear();
    next_ = nullptr;
    free_ = 0;
    nextSize_ = 0;
}

} // namespace zolt
