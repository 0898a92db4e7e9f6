#pragma once

// Tests that must own a fixed loopback port run in a network namespace of their own:
// ctest starts their program under unshare and says so in TESSAL_TEST_NETWORK_NAMESPACE.

namespace tessal::test {

// True when this process runs in its own network namespace; brings its loopback
// interface up (a new namespace starts with it down). False everywhere else.
bool inPrivateNetworkNamespace();

}  // namespace tessal::test
