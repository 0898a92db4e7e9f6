#pragma once

namespace tessal {

// The latest result of the application's native tool-calling check of a model.
enum class TessalNativeToolVerification {
    unverified,   // no check has run
    verified,     // native tool calls work
    unsupported,  // the model does not call tools natively
    failed,       // the check did not finish
};

}  // namespace tessal
