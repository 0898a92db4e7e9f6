/*
 * Turns an arbitrary exception into a comparable record: the domain and code of the error itself,
 * then the same pair for a bounded number of causes below it. fromError unwraps the exception
 * pointer and passes a std::exception to the constructor, which describes the error through
 * diagnostic and lets causes walk down the chain. The exception objects are not kept, only copied
 * strings and numbers.
 */
#include "ModelDomain/Images/TessalImageTextRecognitionFailure.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "ModelDomain/Images/TessalImageTextLimits.h"
#include "Platform/CodedError.h"
#include "TessalLocalization/TessalModelDomainText.h"

namespace tessal {
namespace {

// Gives the dynamic type, since typeid looks through a reference to a polymorphic class. If
// demangling fails, the mangled name is used instead.
std::string typeName(const std::exception& error) {
    const char* mangled = typeid(error).name();
    int status = 0;
    // __cxa_demangle allocates its result with malloc, so it must be released with free, not
    // delete.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    return status == 0 && demangled ? std::string(demangled.get()) : std::string(mangled);
}

TessalImageTextFailureDiagnostic diagnostic(const std::exception& error) {
    if (const auto* coded = dynamic_cast<const CodedError*>(&error)) {
        return {coded->domain(), coded->code()};
    }
    return {typeName(error), 0};
}

std::exception_ptr cause(const std::exception& error) {
    if (const auto* coded = dynamic_cast<const CodedError*>(&error)) return coded->underlying();
    return nullptr;
}

// The chain below `error`, at most `limit` links; it ends at a link that is absent or
// not an exception.
std::vector<TessalImageTextFailureDiagnostic> causes(const std::exception& error, std::size_t limit) {
    std::vector<TessalImageTextFailureDiagnostic> result;
    std::exception_ptr next = cause(error);
    // The limit also ends a chain that loops back on itself.
    while (next && result.size() < limit) {
        try {
            std::rethrow_exception(next);
        } catch (const std::exception& link) {
            result.push_back(diagnostic(link));
            // Read inside the handler, because link refers to the exception that the handler keeps
            // alive.
            next = cause(link);
        } catch (...) {
            break;
        }
    }
    return result;
}

}  // namespace

TessalImageTextRecognitionFailure::TessalImageTextRecognitionFailure(
    std::string domain, long long code, std::vector<TessalImageTextFailureDiagnostic> underlying)
    : domain_(std::move(domain)), code_(code), underlying_(std::move(underlying)) {}

TessalImageTextRecognitionFailure::TessalImageTextRecognitionFailure(const std::exception& error) {
    const auto own = diagnostic(error);
    domain_ = own.domain;
    code_ = own.code;
    // The error itself takes one of the four places, which leaves three for its causes.
    underlying_ = causes(error, TessalImageTextLimits::maximumFailureDiagnosticCount - 1);
}

TessalImageTextRecognitionFailure TessalImageTextRecognitionFailure::fromError(const std::exception_ptr& error) {
    // Handled first because rethrowing a null pointer is undefined behaviour.
    if (!error) return TessalImageTextRecognitionFailure("unknown", 0);
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return TessalImageTextRecognitionFailure(e);
    } catch (...) {
        return TessalImageTextRecognitionFailure("unknown", 0);
    }
}

std::string TessalImageTextRecognitionFailure::message() const { return TessalModelDomainText::ocrRecognitionFailed(); }

}  // namespace tessal
