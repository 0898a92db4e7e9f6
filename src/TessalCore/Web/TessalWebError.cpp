/*
 * Maps each error kind to one fixed sentence, which the constructor hands to the Error base while
 * keeping the kind itself for comparison.
 */
#include "TessalCore/Web/TessalWebError.h"

namespace tessal {

TessalWebError::TessalWebError(Kind kind) : Error(description(kind)), kind_(kind) {}

std::string TessalWebError::description(Kind kind) {
    switch (kind) {
        case Kind::invalidQuery:
            // The figure is written out by hand, so it has to change together with
            // TessalWebLimits::maximumQueryBytes.
            return "Enter a web search using at most 2,000 bytes.";
        case Kind::unsafeURL:
            return "Web access requires a public HTTPS website without credentials or a custom port.";
        case Kind::unavailable:
            return "The website could not be reached. Check your internet connection or try again later.";
        case Kind::unsupportedContent:
            return "This website did not return readable web text.";
        case Kind::responseTooLarge:
            return "The web response exceeded the reading limit.";
        case Kind::noResults:
            return "The search service returned no readable results. Try a different search.";
        case Kind::verificationRequired:
            return "This website requires human verification before it can be read.";
    }
    // Reached only by a value outside the enumerators, since every named kind returns above.
    return {};
}

}  // namespace tessal
