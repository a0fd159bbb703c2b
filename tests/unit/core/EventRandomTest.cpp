// Events with ordered handlers, and the seeded random source.

#include <gtest/gtest.h>

#include <set>

#include "platform/core/Event.h"
#include "platform/base/Random.h"

namespace {

// An empty type is enough, since the handlers here ignore their sender.
struct Sender {};

TEST(EventTest, HandlersRunInOrderAddedAndMayRemoveThemselves) {
    fb::Event<Sender> event;
    Sender s;
    std::vector<int> calls;
    event.Raise(s, fb::EventArgs{});  // no handlers: nothing happens
    // Declared ahead of the handler, which captures it by reference and reads the number that Add
    // returns later.
    int first = 0;
    first = event.Add([&](Sender&, const fb::EventArgs&) {
        calls.push_back(1);
        // Removed while the event is being raised; the second handler must still run in that same
        // raise. The first raise gives 1, 2 and the second just 2.
        event.Remove(first);
    });
    event.Add([&](Sender&, const fb::EventArgs&) { calls.push_back(2); });
    event.Raise(s, fb::EventArgs{});
    event.Raise(s, fb::EventArgs{});
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 2}));
}

TEST(EventTest, HandlerWithAnExpiredOwnerIsDropped) {
    fb::Event<Sender> event;
    Sender s;
    int calls = 0;
    auto owner = std::make_shared<int>(0);
    event.Add(std::weak_ptr<const void>(owner), [&](Sender&, const fb::EventArgs&) { ++calls; });
    event.Raise(s, fb::EventArgs{});
    owner.reset();
    event.Raise(s, fb::EventArgs{});
    EXPECT_EQ(calls, 1);
    // The expired handler is gone from the event, not merely skipped.
    EXPECT_FALSE(event.HasHandlers());
}

TEST(RandomTest, SameSeedSameSequenceAndRangesHold) {
    fb::Random a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 1000; ++i) {
        uint32_t x = a.NextU32();
        EXPECT_EQ(x, b.NextU32());
        // One difference in the thousand is enough, as two seeds may agree now and then by chance.
        differs |= x != c.NextU32();
    }
    EXPECT_TRUE(differs);

    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        float f = a.Range(-0.3f, 0.3f);
        EXPECT_GE(f, -0.3f);
        EXPECT_LE(f, 0.3f);
        // The upper end is excluded for integers, while the float range above may reach it.
        int n = a.Range(0, 3);
        EXPECT_GE(n, 0);
        EXPECT_LT(n, 3);
        seen.insert(n);
    }
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(a.Range(5, 5), 5);  // empty range
    EXPECT_EQ(a.Range(2.0f, 2.0f), 2.0f);
}

}  // namespace
