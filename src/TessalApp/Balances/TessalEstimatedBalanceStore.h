#pragma once

// The file `estimated-balances.json` in the storage root: one estimated-balance ledger
// per dashboard-only connection, read and written as a whole and refused as a whole
// when any part breaks its limits. Its only user is TessalEstimatedBalancesModel.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Platform/Date.h"
#include "Platform/Decimal.h"
#include "Platform/Error.h"
#include "Platform/Uuid.h"

namespace tessal {

struct TessalEstimatedBalanceState {
    Decimal remainingUSD;
    Date updatedAt;
    bool hasUntrackedUsage = false;

    bool operator==(const TessalEstimatedBalanceState&) const = default;
};

struct TessalEstimatedBalanceLedger {
    TessalEstimatedBalanceState state;
    Date baseline;
    std::vector<std::string> receipts;

    bool operator==(const TessalEstimatedBalanceLedger&) const = default;
};

using TessalEstimatedBalanceLedgers = std::map<Uuid, TessalEstimatedBalanceLedger>;

// The file breaks a limit (size, version, count, a repeated connection, a ledger rule).
class TessalEstimatedBalanceError : public Error {
public:
    enum class Kind { invalidAmount, unavailable, invalidStorage };
    explicit TessalEstimatedBalanceError(Kind kind) : Error("invalidStorage"), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

class TessalEstimatedBalanceStore {
public:
    static constexpr std::size_t maximumFileBytes = 4'194'304;
    static constexpr std::size_t maximumRecords = 100;
    static constexpr std::size_t maximumReceipts = 4096;
    static constexpr std::size_t maximumReceiptBytes = 600;

    explicit TessalEstimatedBalanceStore(std::filesystem::path fileURL) : fileURL_(std::move(fileURL)) {}
    const std::filesystem::path& fileURL() const { return fileURL_; }

    // An empty map when there is no file. Throws TessalEstimatedBalanceError
    // (invalidStorage), DecodingError, WalkError or SafeFileError; never changes the file.
    TessalEstimatedBalanceLedgers load() const;
    // Replaces the file at once (0600; missing folders 0700). Throws
    // TessalEstimatedBalanceError before anything is written, or a file-system error with
    // the old file whole.
    void save(const TessalEstimatedBalanceLedgers& ledgers) const;

    // The ledger rules that both directions apply.
    static bool isValid(const TessalEstimatedBalanceLedger& ledger);

private:
    std::filesystem::path fileURL_;
};

}  // namespace tessal
