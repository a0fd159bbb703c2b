#pragma once
// A fixture that captures the log for the test's length and keeps it off the terminal.
// What was logged is in `logged` once TearDown has run; a test reads it earlier with
// fb::Log::TakeCaptured.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/Log.h"

namespace fbtest {

class QuietLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        fb::Log::StartCapture();
        fb::Log::SetQuiet(true);
    }
    void TearDown() override {
        fb::Log::SetQuiet(false);
        logged = fb::Log::TakeCaptured();
    }

    std::vector<std::string> logged;
};

}  // namespace fbtest
