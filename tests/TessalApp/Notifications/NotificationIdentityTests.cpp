/*
 * Checks what makes two notifications the same: a target and a kind together form the identity.
 * Equality, sort key and hash have to agree on this, because the identities order entries of equal
 * date and serve as keys in unordered sets. The tests compare pairs through all three, spell out
 * the sort keys and fill a set with a repeated identity.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "TessalApp/Notifications/TessalNotificationID.h"

namespace tessal {
namespace {

const Uuid kChat = *Uuid::parse("11111111-2222-3333-4444-555555555555");
// The letters are lower case on purpose, so that the upper-case spelling in the sort key can be
// seen.
const Uuid kReply = *Uuid::parse("aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee");
const Uuid kRequest = *Uuid::parse("00000000-0000-0000-0000-00000000000f");

// The chat comes first and the reply second. Swapping them names another target, which one of the
// rows below relies on.
TessalNotificationTarget reply() { return TessalNotificationTarget::response({kChat, kReply}); }

TEST(NotificationIdentity, TwoIdentitiesAreTheSameNotificationOnlyWhenTargetAndKindMatch) {
    struct Row {
        const char* name;
        TessalNotificationID first;
        TessalNotificationID second;
        bool same;
    };
    const auto other = Uuid::random();
    // Each unequal pair differs in one respect only: the kind, the request, the type of target or
    // the order of the identifiers.
    const Row rows[] = {
        {"same reply, same kind",
         {reply(), TessalNotificationKind::completed()},
         {reply(), TessalNotificationKind::completed()},
         true},
        {"working then completed",
         {reply(), TessalNotificationKind::working()},
         {reply(), TessalNotificationKind::completed()},
         false},
        {"completed and failed",
         {reply(), TessalNotificationKind::completed()},
         {reply(), TessalNotificationKind::failed()},
         false},
        {"two requests on one reply",
         {reply(), TessalNotificationKind::attention({kRequest})},
         {reply(), TessalNotificationKind::attention({other})},
         false},
        {"one request",
         {reply(), TessalNotificationKind::attention({kRequest})},
         {reply(), TessalNotificationKind::attention({kRequest})},
         true},
        {"the same identifiers as a scheduled run",
         {reply(), TessalNotificationKind::completed()},
         {TessalNotificationTarget::scheduledRun({kChat, kReply}), TessalNotificationKind::completed()},
         false},
        {"chat and reply swapped",
         {reply(), TessalNotificationKind::completed()},
         {TessalNotificationTarget::response({kReply, kChat}), TessalNotificationKind::completed()},
         false},
        {"plug-ins",
         {TessalNotificationTarget::plugins(), TessalNotificationKind::attention({kRequest})},
         {TessalNotificationTarget::plugins(), TessalNotificationKind::attention({kRequest})},
         true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.first == row.second, row.same);
        EXPECT_EQ(row.first.sortKey() == row.second.sortKey(), row.same);
        // Hashes are compared for equal identities only, as different ones may share a hash.
        if (row.same)
            EXPECT_EQ(std::hash<TessalNotificationID>()(row.first), std::hash<TessalNotificationID>()(row.second));
    }
}

TEST(NotificationIdentity, SortKeysSpellTheIdentityInUpperCase) {
    const TessalNotificationID completed{reply(), TessalNotificationKind::completed()};
    EXPECT_EQ(completed.sortKey(),
              "response-11111111-2222-3333-4444-555555555555AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE-completed");
    // 9 for the prefix with its hyphen, twice 36 for the identifiers, which follow each other
    // without a separator, and 10 for the hyphen and kind make 91.
    EXPECT_EQ(completed.sortKey().size(), 91u);
    const TessalNotificationID run{TessalNotificationTarget::scheduledRun({kChat, kReply}),
                                   TessalNotificationKind::attention({kRequest})};
    EXPECT_EQ(run.target.sortKey().size(), 82u);
    // The target's key fills positions 0 to 81 and a hyphen stands at 82, so the kind starts at
    // 83.
    EXPECT_EQ(run.sortKey().substr(83), "attention-00000000-0000-0000-0000-00000000000F");
    EXPECT_EQ((TessalNotificationID{TessalNotificationTarget::plugins(), TessalNotificationKind::working()}.sortKey()),
              "plugins-working");
}

TEST(NotificationIdentity, ASetKeepsEveryDistinctIdentityOnce) {
    std::unordered_set<TessalNotificationID> set;
    set.insert({reply(), TessalNotificationKind::attention({kRequest})});
    set.insert({reply(), TessalNotificationKind::attention({Uuid::random()})});
    // Repeats the first identity, so four insertions leave three entries.
    set.insert({reply(), TessalNotificationKind::attention({kRequest})});
    set.insert({TessalNotificationTarget::plugins(), TessalNotificationKind::working()});
    EXPECT_EQ(set.size(), 3u);
    EXPECT_TRUE(set.contains({reply(), TessalNotificationKind::attention({kRequest})}));
}

}  // namespace
}  // namespace tessal
