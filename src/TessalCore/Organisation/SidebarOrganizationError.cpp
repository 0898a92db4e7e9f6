/*
 * Builds an error's message once, at construction, from its kind and detail, and hands the text to
 * the Error base. Three kinds append the detail to a fixed prefix, and their factories here take
 * it as an argument; the other seven have a complete sentence and ignore it. The constructor is
 * private, so code elsewhere gets its errors from the factories.
 */
#include "TessalCore/Organisation/SidebarOrganizationError.h"

namespace tessal {
namespace {

std::string describe(SidebarOrganizationError::Kind kind, const std::string& detail) {
    using Kind = SidebarOrganizationError::Kind;
    // There is no default label, so a compiler that warns about unhandled enumerators will point
    // at a new Kind without a message.
    switch (kind) {
        case Kind::invalidOrganization:
            return "The sidebar organization is invalid. " + detail;
        case Kind::unreadableStore:
            // What happens next is the application's to say (its string tables).
            return "The saved sidebar could not be read. " + detail;
        case Kind::writeFailed:
            return "The sidebar could not be saved. " + detail;
        case Kind::invalidFolderName:
            return "Use a folder name between 1 and 80 characters without line breaks or control characters.";
        case Kind::invalidProjectName:
            return "Use a project name between 1 and 80 characters without line breaks or control characters.";
        case Kind::invalidSourceFolders:
            return "Choose between 1 and 16 unique source folders with valid absolute local paths.";
        case Kind::duplicateFolderName:
            return "A folder with this name already exists in that location.";
        case Kind::folderNotFound:
            return "The sidebar folder no longer exists.";
        case Kind::folderCycle:
            return "A folder cannot be moved inside itself or one of its children.";
        case Kind::invalidProjectPath:
            return "The project must have a valid absolute local path.";
    }
    // Reached only by a value that none of the cases names.
    return {};
}

}  // namespace

// The base is initialised before the members, so describe() has read the detail by the time
// detail_ takes it by move.
SidebarOrganizationError::SidebarOrganizationError(Kind kind, std::string detail)
    : Error(describe(kind, detail)), kind_(kind), detail_(std::move(detail)) {}

SidebarOrganizationError SidebarOrganizationError::invalidOrganization(std::string detail) {
    return SidebarOrganizationError(Kind::invalidOrganization, std::move(detail));
}

SidebarOrganizationError SidebarOrganizationError::unreadableStore(std::string detail) {
    return SidebarOrganizationError(Kind::unreadableStore, std::move(detail));
}

SidebarOrganizationError SidebarOrganizationError::writeFailed(std::string detail) {
    return SidebarOrganizationError(Kind::writeFailed, std::move(detail));
}

}  // namespace tessal
