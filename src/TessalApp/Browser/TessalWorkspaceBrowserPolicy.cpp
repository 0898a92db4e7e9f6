/*
 * Decides from the address alone whether a navigation may go on: an allowed website passes in any
 * frame, the main frame gets nothing else, and a subframe may also show certain about, data and
 * blob documents.
 */
#include "TessalApp/Browser/TessalWorkspaceBrowserPolicy.h"

#include "Platform/Text.h"
#include "Platform/URLComponents.h"
#include "TessalApp/Browser/TessalWorkspaceAddress.h"

namespace tessal::TessalWorkspaceBrowserPolicy {

bool allowsNavigation(std::string_view url, bool isMainFrame) {
    if (TessalWorkspaceAddress::isAllowedWebsite(url)) return true;
    if (isMainFrame) return false;
    const auto components = URLComponents::parse(url);
    if (!components || !components->scheme) return false;
    const std::string scheme = text::lowercased(*components->scheme);
    if (scheme == "about") {
        if (components->host || components->percentEncodedQuery) return false;
        const std::string path = text::lowercased(components->percentEncodedPath);
        return path == "blank" || path == "srcdoc";
    }
    if (scheme == "data") return true;
    if (scheme == "blob") {
        const std::string_view rest = url.substr(5);
        if (text::startsWith(rest, "null/")) return true;
        return TessalWorkspaceAddress::isAllowedWebsite(rest);
    }
    return false;
}

}  // namespace tessal::TessalWorkspaceBrowserPolicy
