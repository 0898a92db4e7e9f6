/*
 * Turns an exception pointer into message text by rethrowing it and reading what its type offers.
 */
#include "TessalApp/Sending/TessalScreenshotErrorPresentation.h"

#include "Platform/Error.h"
#include "TessalApp/Core/TessalAppText.h"

namespace tessal::TessalScreenshotErrorPresentation {

std::string description(const std::exception_ptr& error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const Error& failure) {
        return failure.message();
    } catch (const std::exception& failure) {
        return failure.what();
    } catch (...) {
    }
    // Reached for a null pointer, which must not be rethrown, and for thrown values of other
    // types.
    return TessalAppText::string("statusUnknownFailure", "The operation could not be completed.");
}

}  // namespace tessal::TessalScreenshotErrorPresentation
