/*
 * Turns errors into text and answers what kind they are, by rethrowing a held exception and
 * sorting it by its catch clauses.
 */
#include "Platform/Error.h"

namespace tessal {

const char* Error::what() const noexcept {
    try {
        // The returned pointer reads this cache, so another call on the same object can invalidate
        // it.
        whatCache_ = message();
    } catch (...) {
        return "error";
    }
    return whatCache_.c_str();
}

std::string errorSentence(const std::exception_ptr& error) {
    if (!error) return {};
    try {
        std::rethrow_exception(error);
    } catch (const Error& failure) {
        return failure.message();
    } catch (const std::exception& failure) {
        return failure.what();
    } catch (...) {
        return {};
    }
}

bool isCancellation(const std::exception_ptr& error) {
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace tessal
