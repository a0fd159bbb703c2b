// Budgets counted on each node and reconciled in batches: what one node let in is taken
// off the others' buckets once they hear of it; a node ignores its own messages and
// anything malformed; keys travel only as digests.

#include <gtest/gtest.h>

#include "server/ClusterBudgets.h"

namespace fb::service {
namespace {

TEST(ClusterBudgets, WhatOneNodeLetInIsTakenOffTheOthers) {
    const ServiceLimits limits{3, 600, 20};
    ClusterBudgets a(limits, "node-a"), b(limits, "node-b");
    EXPECT_FALSE(a.Take("token", "secret-token", 3));
    EXPECT_FALSE(a.Take("token", "secret-token", 3));
    const std::vector<std::string> messages = a.Outgoing();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].find("secret-token"), std::string::npos) << messages[0];
    EXPECT_TRUE(a.Outgoing().empty()) << "each use is told once";
    for (const std::string& m : messages) {
        a.Incoming(m);  // its own: not counted twice
        b.Incoming(m);
        b.Incoming("node-c t" + std::string(32, 'z') + "=oops a=1 =2 junk");  // malformed: ignored
    }
    EXPECT_FALSE(b.Take("token", "secret-token", 3));
    const auto refused = b.Take("token", "secret-token", 3);
    ASSERT_TRUE(refused);
    EXPECT_GE(*refused, 1);
    EXPECT_FALSE(a.Take("token", "secret-token", 3)) << "a heard nothing from b yet";
    // Other keys and other kinds keep their own budgets.
    EXPECT_FALSE(b.Take("token", "another-token", 3));
    EXPECT_FALSE(b.Take("address", "secret-token", 600));
}

TEST(ClusterBudgets, ManyKeysTravelInMessagesOfBoundedSize) {
    ClusterBudgets a(ServiceLimits{100, 600, 20}, "node-a"), b(ServiceLimits{100, 600, 20}, "node-b");
    for (int i = 0; i < 1000; ++i) a.Take("address", "10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250), 600);
    const auto messages = a.Outgoing();
    EXPECT_GT(messages.size(), 1u);
    for (const auto& m : messages) {
        EXPECT_LT(m.size(), 8000u);
        b.Incoming(m);
    }
    // A whole minute's budget spent elsewhere for one key: refused here too.
    ClusterBudgets c(ServiceLimits{100, 5, 20}, "node-c"), d(ServiceLimits{100, 5, 20}, "node-d");
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(c.Take("address", "192.0.2.1", 5));
    for (const auto& m : c.Outgoing()) d.Incoming(m);
    EXPECT_TRUE(d.Take("address", "192.0.2.1", 5));
}

}  // namespace
}  // namespace fb::service
