#pragma once

#include "platform/wave/Wave.h"
#include "tests/platform/wave/FakeLineAudio.h"

#include <gtest/gtest.h>

namespace zolt::wave::fixtures {

// A call on the line with wave id Id for the length of a test: the fake line
// stands registered under that id beside the wave layer under test. Each test
// file takes an id of its own.
template <int Id> class LineCall : public testing::Test {
protected:
    void SetUp() override { telephony::registerLineAudio(Id, &line); }
    void TearDown() override { telephony::unregisterLineAudio(Id); }

    FakeLineAudio line;
    Wave wave;
};

} // namespace zolt::wave::fixtures
