#include <gtest/gtest.h>

#include <thread>

#include "TessalApp/AgentTools/TessalInstalledApplicationNames.h"
#include "TessalCore/Web/TessalAssistantRequestPolicy.h"

namespace tessal {
namespace {

// The names a worker read reach the main thread with the classifier's comparisons made, so
// that the session's first send does not make them.
TEST(InstalledApplicationNames, AReadOnAWorkerLeavesTheClassifiersComparisonsMade) {
    TessalDesktopApplicationNames read;
    std::thread([&read] { read = TessalInstalledApplicationNames::read(); }).join();
    const auto known = TessalInstalledApplicationNames::known();
    ASSERT_TRUE(known);
    EXPECT_EQ(known->names, read.names);
    EXPECT_TRUE(TessalAssistantRequestPolicy::isPrepared(*known));
}

}  // namespace
}  // namespace tessal
