#pragma once

// The one error of the sidebar organisation, its operations, its validation and its
// store: ten cases, each with a fixed English message.

#include <string>

#include "Platform/Error.h"

namespace tessal {

class SidebarOrganizationError : public Error {
public:
    enum class Kind {
        invalidOrganization,  // detail
        unreadableStore,      // detail
        writeFailed,          // detail
        invalidFolderName,
        invalidProjectName,
        invalidSourceFolders,
        duplicateFolderName,
        folderNotFound,
        folderCycle,
        invalidProjectPath,
    };

    static SidebarOrganizationError invalidOrganization(std::string detail);
    static SidebarOrganizationError unreadableStore(std::string detail);
    static SidebarOrganizationError writeFailed(std::string detail);
    static SidebarOrganizationError invalidFolderName() { return SidebarOrganizationError(Kind::invalidFolderName); }
    static SidebarOrganizationError invalidProjectName() { return SidebarOrganizationError(Kind::invalidProjectName); }
    static SidebarOrganizationError invalidSourceFolders() {
        return SidebarOrganizationError(Kind::invalidSourceFolders);
    }
    static SidebarOrganizationError duplicateFolderName() {
        return SidebarOrganizationError(Kind::duplicateFolderName);
    }
    static SidebarOrganizationError folderNotFound() { return SidebarOrganizationError(Kind::folderNotFound); }
    static SidebarOrganizationError folderCycle() { return SidebarOrganizationError(Kind::folderCycle); }
    static SidebarOrganizationError invalidProjectPath() { return SidebarOrganizationError(Kind::invalidProjectPath); }

    Kind kind() const { return kind_; }
    // The detail of the three text cases; empty for the others.
    const std::string& detail() const { return detail_; }
    // The fixed message; for the text cases its prefix followed by the detail.
    std::string errorDescription() const { return message(); }

    friend bool operator==(const SidebarOrganizationError& a, const SidebarOrganizationError& b) {
        return a.kind_ == b.kind_ && a.detail_ == b.detail_;
    }

private:
    explicit SidebarOrganizationError(Kind kind, std::string detail = {});

    Kind kind_;
    std::string detail_;
};

}  // namespace tessal
