#pragma once

// The base of every error the system reports, and cancellation. Each concern derives its
// own error class with its kinds; a failed system call of the file toolkit is
// SafeFile.h's SafeFileError, and an error with a C library's domain and code is
// CodedError.h's. Never throw std::runtime_error or std::system_error.

#include <exception>
#include <string>

namespace tessal {

// Base of every error the system reports. `message()` is the complete sentence a
// user (or a model) is shown.
class Error : public std::exception {
public:
    Error() = default;
    explicit Error(std::string message) : message_(std::move(message)) {}

    virtual std::string message() const { return message_; }
    const char* what() const noexcept override;

protected:
    std::string message_;

private:
    mutable std::string whatCache_;
};

// Thrown when the current task was cancelled.
class CancellationError : public Error {
public:
    CancellationError() : Error("The operation was cancelled.") {}
};

// The sentence a caught error shows: `Error::message()`, else `what()`; empty for no
// error or one that is neither.
std::string errorSentence(const std::exception_ptr& error);

// Whether a caught error is a CancellationError.
bool isCancellation(const std::exception_ptr& error);

}  // namespace tessal
