#include "common/UniqueFd.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using zolt::UniqueFd;

namespace {

// A pipe whose reader tells whether the writing end is still open anywhere.
class Pipe {
public:
    Pipe() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
            reader_ = fds[0];
            writer_ = fds[1];
        }
    }
    ~Pipe() {
        if (reader_ >= 0)
            ::close(reader_);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    int writer() const { return writer_; }
    // End of file only once every descriptor of the writing end is closed.
    bool writerClosed() const {
        char c;
        return ::read(reader_, &c, 1) == 0;
    }
    // One byte that was written, or -1.
    int take() const {
        char c;
        return ::read(reader_, &c, 1) == 1 ? c : -1;
    }
    // The writing end was left open: close it so nothing leaks.
    void closeWriter() const { ::close(writer_); }

private:
    int reader_ = -1;
    int writer_ = -1;
};

TEST(UniqueFd, DroppingItClosesTheDescriptor) {
    Pipe pipe;
    ASSERT_GE(pipe.writer(), 0);
    {
        UniqueFd fd(pipe.writer());
        EXPECT_TRUE(fd.valid());
        EXPECT_EQ(fd.get(), pipe.writer());
        EXPECT_FALSE(pipe.writerClosed());
    }
    EXPECT_TRUE(pipe.writerClosed());
}

TEST(UniqueFd, AMoveHandsTheDescriptorOverAndClosesWhatTheTargetHeld) {
    Pipe first;
    Pipe second;
    UniqueFd a(first.writer());
    UniqueFd b(std::move(a));
    EXPECT_FALSE(a.valid());
    EXPECT_EQ(b.get(), first.writer());
    EXPECT_FALSE(first.writerClosed());
    EXPECT_EQ(::write(b.get(), "x", 1), 1);
    EXPECT_EQ(first.take(), 'x');

    UniqueFd c(second.writer());
    c = std::move(b);
    EXPECT_FALSE(b.valid());
    EXPECT_EQ(c.get(), first.writer());
    EXPECT_TRUE(second.writerClosed());
    EXPECT_FALSE(first.writerClosed());

    c.reset();
    EXPECT_FALSE(c.valid());
    EXPECT_TRUE(first.writerClosed());
}

TEST(UniqueFd, ReleaseGivesItUpAndResetSwapsInAnother) {
    Pipe first;
    Pipe second;
    UniqueFd fd(first.writer());
    EXPECT_EQ(fd.release(), first.writer());
    EXPECT_FALSE(fd.valid());
    EXPECT_FALSE(first.writerClosed());
    first.closeWriter();

    fd.reset(second.writer());
    fd.reset(second.writer()); // the same one again is kept, not closed
    EXPECT_FALSE(second.writerClosed());
    fd.reset();
    EXPECT_TRUE(second.writerClosed());
}

} // namespace
