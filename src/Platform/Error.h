#pragma once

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

}  // namespace tessal
