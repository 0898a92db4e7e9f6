#pragma once

// The records of the workspace library (local pages, saved website links and recently
// opened items) and the whole library as one value, as library.json holds it.

#include <string>
#include <vector>

#include "Platform/Date.h"
#include "Platform/Uuid.h"

namespace tessal {

struct TessalWorkspacePage {
    Uuid id;
    std::string title;
    std::string body;
    Date updatedAt;

    // The trimmed title, or "Untitled page" in the interface language.
    std::string displayTitle() const;
    bool operator==(const TessalWorkspacePage&) const = default;
};

struct TessalWorkspaceLink {
    Uuid id;
    std::string title;
    std::string url;

    bool operator==(const TessalWorkspaceLink&) const = default;
};

enum class TessalWorkspaceRecentKind { page, file, link };

struct TessalWorkspaceRecentReference {
    TessalWorkspaceRecentKind kind = TessalWorkspaceRecentKind::page;
    std::string id;  // "page:", "file:" or "link:" and the item's key
    std::string title;
    std::string url;

    bool operator==(const TessalWorkspaceRecentReference&) const = default;
};

struct TessalWorkspaceRecentItem {
    TessalWorkspaceRecentReference reference;
    Date openedAt;

    const std::string& id() const { return reference.id; }
    bool operator==(const TessalWorkspaceRecentItem&) const = default;
};

struct TessalWorkspaceLibrarySnapshot {
    int version = 1;
    std::vector<TessalWorkspacePage> pages;
    std::vector<TessalWorkspaceLink> links;
    std::vector<TessalWorkspaceRecentItem> recents;  // newest first, at most 20

    bool operator==(const TessalWorkspaceLibrarySnapshot&) const = default;
};

}  // namespace tessal
