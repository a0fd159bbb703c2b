#pragma once
// The fixture engine tests start from: a fresh folder, the engine under test, and the
// log kept quiet (QuietLogTest). TearDown removes the engine first, while its folder is
// still there.

#include <memory>

#include "platform/core/Engine.h"
#include "tests/support/QuietLogTest.h"
#include "tests/support/TempDir.h"

namespace fbtest {

class EngineFixture : public QuietLogTest {
protected:
    void TearDown() override {
        engine.reset();
        QuietLogTest::TearDown();
    }

    TempDir dir;
    std::unique_ptr<fb::Engine> engine;
};

}  // namespace fbtest
