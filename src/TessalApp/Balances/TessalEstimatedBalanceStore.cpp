/*
 * Reads and writes the estimated-balance ledgers as one JSON document, with the same ledger check
 * on both paths. Loading checks the file's kind and size, decodes the records, then applies the
 * limits; a failure on the way throws, so a caller gets the full map or none. Amounts bypass the
 * JSON tree in both directions: loading parses the digits as they stand in the bytes, saving
 * prints the decimal's own text. Nothing is kept between calls but the path.
 */
#include "TessalApp/Balances/TessalEstimatedBalanceStore.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <nlohmann/json.hpp>
#include <set>

#include "Platform/AtomicFile.h"
#include "Platform/Json.h"
#include "Platform/SafeFile.h"
#include "Platform/Text.h"
#include "TessalModelData/Balances/TessalJSONNumberTexts.h"

namespace tessal {
namespace {

// Broken limits throw this one kind, while a wrong JSON shape throws DecodingError.
[[noreturn]] void refuse() { throw TessalEstimatedBalanceError(TessalEstimatedBalanceError::Kind::invalidStorage); }

const Decimal& lowest() {
    static const Decimal value = *Decimal::parse("-1000000000000");
    return value;
}
const Decimal& highest() {
    static const Decimal value = *Decimal::parse("1000000000");
    return value;
}

// Needed before dates are compared: a comparison with NaN is false, so such a date would slip past
// the order check in isValid.
bool finite(const Date& date) { return std::isfinite(date.unixSeconds()); }

// A double as a JSON number that reads back to the same value.
std::string numberText(double value) { return Json(value).dump(); }

const Json& member(const Json& object, std::string_view key, std::string_view path) {
    return json::requiredValue(object, key, path);
}

double requiredNumber(const Json& object, std::string_view key, std::string_view path) {
    const Json& value = member(object, key, path);
    if (!value.is_number()) throw DecodingError(std::string(path) + "." + std::string(key), "Expected a number.");
    return value.get<double>();
}

}  // namespace

bool TessalEstimatedBalanceStore::isValid(const TessalEstimatedBalanceLedger& ledger) {
    const auto& state = ledger.state;
    // NaN is refused on its own first, so the range check below need not order it.
    if (state.remainingUSD.isNaN()) return false;
    if (state.remainingUSD < lowest() || state.remainingUSD > highest()) return false;
    if (!finite(ledger.baseline) || !finite(state.updatedAt)) return false;
    if (state.updatedAt < ledger.baseline) return false;
    if (ledger.receipts.size() > maximumReceipts) return false;
    std::set<std::string> seen;
    for (const auto& receipt : ledger.receipts) {
        // Counts bytes of the spelling as stored, not characters: 300 two-byte letters make 600
        // bytes and pass, one more letter fails.
        if (receipt.empty() || receipt.size() > maximumReceiptBytes) return false;
        // Canonical equivalence: the composed form stands for both spellings.
        if (!seen.insert(text::nfc(receipt)).second) return false;
    }
    return true;
}

TessalEstimatedBalanceLedgers TessalEstimatedBalanceStore::load() const {
    safe_file::WalkedFolder folder;
    try {
        folder = safe_file::walk(fileURL_.parent_path());
    } catch (const WalkError& error) {
        // No folder, no file; a link on the way is refused as it is.
        if (error.missing()) return {};
        throw;
    }
    const std::string name = fileURL_.filename().string();
    const auto status = safe_file::statAt(folder.folder.get(), name);
    if (!status) return {};
    if (!S_ISREG(status->st_mode)) throw SafeFileError("open " + name, ELOOP);
    // Tested before the open, so a file that is too large is turned away without opening it.
    if (status->st_size < 0 || static_cast<std::uintmax_t>(status->st_size) > maximumFileBytes) refuse();
    auto opened = safe_file::openForReadingAt(folder.folder.get(), name);
    // The entry may have been replaced since statAt, so kind and size are checked again on the
    // opened descriptor itself.
    if (!S_ISREG(opened.status.st_mode)) throw SafeFileError("open " + name, EINVAL);
    if (static_cast<std::uintmax_t>(opened.status.st_size) > maximumFileBytes) refuse();
    // Asks for one byte over the limit, 4,194,305, so a file that grew after the size check is
    // seen as too large and not cut short unnoticed.
    const std::string bytes = safe_file::readUpTo(opened.descriptor.get(), maximumFileBytes + 1,
                                                  static_cast<std::size_t>(opened.status.st_size));
    if (bytes.size() > maximumFileBytes) refuse();

    const Json document = json::parse(bytes);
    json::requireObject(document);
    const Json& version = member(document, "version", "");
    if (!version.is_number_integer()) throw DecodingError("version", "Expected an integer.");
    const Json& records = json::requireArray(member(document, "records", ""), "records");
    // A second pass over the same bytes collects the numbers as written; the parsed tree holds a
    // fraction as a double, which may have lost digits.
    const auto numbers = jsonNumberTexts(bytes);
    if (!numbers) throw DecodingError("", "The data is not valid JSON.");
    // Decoded in full before the limits, as the file's shape comes first.
    TessalEstimatedBalanceLedgers ledgers;
    std::vector<std::pair<Uuid, TessalEstimatedBalanceLedger>> decoded;
    for (std::size_t index = 0; index < records.size(); ++index) {
        const std::string path = "records[" + std::to_string(index) + "]";
        const Json& record = json::requireObject(records[index], path);
        const Uuid id = json::requiredUuid(record, "connectionID", path);
        const Json& ledger = json::requireObject(member(record, "ledger", path), path + ".ledger");
        const Json& state = json::requireObject(member(ledger, "state", path + ".ledger"), path + ".ledger.state");
        TessalEstimatedBalanceLedger entry;
        entry.baseline = Date::fromReferenceSeconds(requiredNumber(ledger, "baseline", path + ".ledger"));
        const Json& receipts = json::requireArray(member(ledger, "receipts", path + ".ledger"), path + ".receipts");
        for (const auto& receipt : receipts) {
            if (!receipt.is_string()) throw DecodingError(path + ".ledger.receipts", "Expected a string.");
            entry.receipts.push_back(receipt.get<std::string>());
        }
        entry.state.hasUntrackedUsage = json::requiredBool(state, "hasUntrackedUsage", path + ".ledger.state");
        // Called for its check alone: a non-number fails as a decoding error with its path, while
        // the value comes from the text below.
        requiredNumber(state, "remainingUSD", path + ".ledger.state");
        // The texts are keyed by JSON pointer: the first record's amount is under
        // /records/0/ledger/state/remainingUSD.
        const auto written = numbers->find("/records/" + std::to_string(index) + "/ledger/state/remainingUSD");
        const auto amount = written == numbers->end() ? std::nullopt : Decimal::parse(written->second);
        // A valid JSON number that Decimal::parse does not accept counts as a broken limit, not as
        // a wrong shape.
        if (!amount) refuse();
        entry.state.remainingUSD = *amount;
        entry.state.updatedAt = Date::fromReferenceSeconds(requiredNumber(state, "updatedAt", path + ".ledger.state"));
        decoded.emplace_back(id, std::move(entry));
    }
    // Tested after decoding, so a file with another version number and a wrong shape is reported
    // for its shape.
    if (version.get<std::int64_t>() != 1 || decoded.size() > maximumRecords) refuse();
    for (auto& [id, ledger] : decoded) {
        // Checked by hand, since emplace would keep the first ledger and drop the repeat without a
        // word.
        if (ledgers.count(id)) refuse();
        if (!isValid(ledger)) refuse();
        ledgers.emplace(id, std::move(ledger));
    }
    return ledgers;
}

void TessalEstimatedBalanceStore::save(const TessalEstimatedBalanceLedgers& ledgers) const {
    if (ledgers.size() > maximumRecords) refuse();
    for (const auto& [id, ledger] : ledgers)
        if (!isValid(ledger)) refuse();
    // Ordered by identifier text, so equal ledgers give equal bytes. The pointers refer into the
    // caller's map and are used only during this call.
    std::vector<std::pair<std::string, const TessalEstimatedBalanceLedger*>> sorted;
    for (const auto& [id, ledger] : ledgers) sorted.emplace_back(id.text(), &ledger);
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    // Written by hand: the amount goes out as its own digits, which a JSON tree would
    // turn into a double. Members in key order, one per line.
    std::string out = "{\n  \"records\" : [";
    for (std::size_t index = 0; index < sorted.size(); ++index) {
        const auto& [id, ledger] = sorted[index];
        out += index == 0 ? "\n" : ",\n";
        out += "    {\n      \"connectionID\" : \"" + id + "\",\n      \"ledger\" : {\n";
        out += "        \"baseline\" : " + numberText(ledger->baseline.referenceSeconds()) + ",\n";
        out += "        \"receipts\" : [";
        for (std::size_t receipt = 0; receipt < ledger->receipts.size(); ++receipt) {
            out += receipt == 0 ? "\n" : ",\n";
            out += "          " + Json(ledger->receipts[receipt]).dump();
        }
        out += ledger->receipts.empty() ? "],\n" : "\n        ],\n";
        out += "        \"state\" : {\n";
        out += std::string("          \"hasUntrackedUsage\" : ") +
               (ledger->state.hasUntrackedUsage ? "true" : "false") + ",\n";
        out += "          \"remainingUSD\" : " + ledger->state.remainingUSD.text() + ",\n";
        out += "          \"updatedAt\" : " + numberText(ledger->state.updatedAt.referenceSeconds()) + "\n";
        out += "        }\n      }\n    }";
    }
    out += sorted.empty() ? "],\n" : "\n  ],\n";
    out += "  \"version\" : 1\n}\n";
    // Ledgers within their own limits can still exceed the file's: two with 4096 receipts of 600
    // bytes hold 4,915,200 bytes of receipts alone, above 4,194,304. Refusing here keeps load from
    // meeting a file that save made too large.
    if (out.size() > maximumFileBytes) refuse();

    // The folder is created only once the text is complete and within its limits, so a refused
    // save leaves no new folder behind.
    const auto folder = safe_file::walk(fileURL_.parent_path(), {.create = true, .mode = 0700});
    const std::string name = fileURL_.filename().string();
    // Whatever is not a plain file under the name (a link, say) stays as it is.
    const auto existing = safe_file::statAt(folder.folder.get(), name);
    if (existing && !S_ISREG(existing->st_mode)) throw SafeFileError("replace " + name, ELOOP);
    atomic_file::replaceAt(folder.folder.get(), name, out, {.mode = 0600});
}

}  // namespace tessal
