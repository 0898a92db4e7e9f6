// Decodes arbitrary bytes as a file-operation journal record and validates it as the
// journal does when it loads one. Nothing may crash; a record that passes must write
// and read back to an equal record that passes again, and one that fails must fail
// again the same way, so that the stored form never turns a refused record into an
// accepted one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Development/Basics/DevelopmentError.h"
#include "Development/FileOperations/TessalProjectFileJournalRecord.h"
#include "Platform/JsonCoding.h"

namespace {

// The validation message, or "" when the record is valid.
std::string verdict(const tessal::TessalProjectFileJournalRecord& record) {
    try {
        tessal::TessalProjectFileJournalRecord::validate(record);
    } catch (const tessal::DevelopmentError& error) {
        return error.message();
    }
    return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tessal::TessalProjectFileJournalRecord record;
    try {
        record = tessal::json::decode<tessal::TessalProjectFileJournalRecord>(
            tessal::json::parse(std::string_view(reinterpret_cast<const char*>(data), size)));
    } catch (const tessal::DecodingError&) {
        return 0;
    }
    const std::string first = verdict(record);
    const std::string stored = tessal::json::writeCompact(tessal::Json(record));
    tessal::TessalProjectFileJournalRecord again;
    try {
        again = tessal::json::decode<tessal::TessalProjectFileJournalRecord>(tessal::json::parse(stored));
    } catch (const tessal::DecodingError&) {
        std::abort();  // what we write must read back
    }
    if (!(again == record)) std::abort();
    if (verdict(again) != first) std::abort();
    return 0;
}
