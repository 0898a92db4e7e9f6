#pragma once

namespace tessal {

// What a connection offers for balance checks.
enum class TessalConnectionBalanceSupport { local, unsupported, dashboardOnly, openRouter, deepSeek };

// True for openRouter and deepSeek.
constexpr bool canFetch(TessalConnectionBalanceSupport support) {
    return support == TessalConnectionBalanceSupport::openRouter || support == TessalConnectionBalanceSupport::deepSeek;
}

}  // namespace tessal
