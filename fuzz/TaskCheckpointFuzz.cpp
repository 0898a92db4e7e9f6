// Decodes arbitrary bytes as a task checkpoint and validates it as the store does when
// it loads one. Nothing may crash; a checkpoint that passes must write and read back to
// an equal checkpoint that passes again, and the store's own bytes of a refused one
// must never read back as accepted. The checkpoint is read through simdjson's tree, so
// that tree must be the strict parser's for every text simdjson accepts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "Platform/Json.h"
#include "Platform/JsonReader.h"
#include "TessalCore/TaskState/TessalDevelopmentTaskState.h"
#include "TessalCore/TaskState/TessalDevelopmentTaskStateError.h"

namespace {

// The validation message, or "" when the checkpoint is valid.
std::string verdict(const tessal::TessalDevelopmentTaskState& task) {
    try {
        task.validate(task.identity.projectPath);
    } catch (const tessal::TessalDevelopmentTaskStateError& error) {
        return error.message();
    }
    return {};
}

// Both parsers read the same value, down to the number types.
void compareTrees(std::string_view bytes) {
    static tessal::JsonReader reader;
    tessal::Json tree;
    try {
        tree = reader.parse(bytes).tree();
    } catch (const tessal::DecodingError&) {
        return;
    }
    tessal::Json strict;
    try {
        strict = tessal::json::parse(bytes);
    } catch (const tessal::DecodingError&) {
        std::abort();
    }
    if (tree != strict || tree.dump() != strict.dump()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    compareTrees(std::string_view(reinterpret_cast<const char*>(data), size));
    tessal::TessalDevelopmentTaskArchive archive;
    try {
        archive =
            tessal::TessalDevelopmentTaskArchive::decode(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const tessal::DecodingError&) {
        return 0;
    }
    const bool accepted = verdict(archive.task).empty();
    const std::string stored = tessal::TessalDevelopmentTaskArchive::encode(archive.task);
    tessal::TessalDevelopmentTaskArchive again;
    try {
        again = tessal::TessalDevelopmentTaskArchive::decode(stored);
    } catch (const tessal::DecodingError&) {
        if (accepted) std::abort();  // what we write of a valid checkpoint must read back
        return 0;
    }
    if (accepted && !(again.task == archive.task)) std::abort();
    if (verdict(again.task).empty() != accepted) std::abort();
    return 0;
}
