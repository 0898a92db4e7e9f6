#pragma once

// An error that carries one complete sentence for the user: the page reader's own
// failures (a challenge page, a failed status, a download) and those of the tabs and of
// the website analysis. For the web client's fixed cases use TessalWebError.

#include <string>

#include "Platform/Error.h"

namespace tessal {

class TessalWorkspaceBrowserReadError : public Error {
public:
    explicit TessalWorkspaceBrowserReadError(std::string message) : Error(std::move(message)) {}
};

// A URL-loading failure of the reader that has no sentence of its own in the
// application: the page asked for credentials, the read ran out of time, or the user
// ended the reading in its tab.
class TessalWebReadFailure : public Error {
public:
    enum class Kind { userAuthenticationRequired, timedOut, userCancelled };
    explicit TessalWebReadFailure(Kind kind);
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

}  // namespace tessal
