// Decodes arbitrary bytes as a task checkpoint and validates it as the store does when
// it loads one. Nothing may crash; a checkpoint that passes must write and read back to
// an equal checkpoint that passes again, and the store's own bytes of a refused one
// must never read back as accepted.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tessal::TessalDevelopmentTaskArchive archive;
    try {
        archive = tessal::TessalDevelopmentTaskArchive::decode(std::string_view(reinterpret_cast<const char*>(data), size));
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
