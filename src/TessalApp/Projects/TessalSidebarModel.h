#pragma once

// The sidebar's organisation of projects, folders and chats and every change to it: it
// loads (or migrates) the organisation at start, applies each change to a copy that is
// saved before it is published, and reports a failure once in the error line. Main
// thread only.

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Uuid.h"
#include "TessalApp/Projects/TessalSidebarHost.h"
#include "TessalCore/Organisation/SidebarOrganization.h"

namespace tessal {

class MainExecutor;
class TessalSidebarState;
class TessalStatusLines;
class TessalWorkspaceState;

class TessalSidebarModel : public QObject {
    Q_OBJECT
public:
    struct Collaborators {
        std::shared_ptr<MainExecutor> executor;
        TessalSidebarState* state = nullptr;
        TessalWorkspaceState* workspace = nullptr;
        TessalStatusLines* statusLines = nullptr;
        TessalSidebarHost* host = nullptr;
    };

    explicit TessalSidebarModel(Collaborators collaborators, QObject* parent = nullptr);

    // Reads the saved organisation, or migrates one from the recent projects and the
    // chats when there is none; a store that cannot be read shows a migrated one unsaved.
    void loadSidebarOrganization();
    // Applies `change` to a copy of the organisation, saves a changed copy and publishes
    // it; a failure goes to the error line and changes nothing. True when applied.
    bool changeSidebar(const std::function<void(SidebarOrganization&)>& change);
    std::optional<Uuid> createSidebarFolder(const std::string& name, const std::optional<Uuid>& parentID);
    bool renameSidebarFolder(const Uuid& id, const std::string& name);
    bool removeSidebarFolder(const Uuid& id);
    bool moveSidebarFolder(const Uuid& id, const std::optional<Uuid>& parentID);
    bool moveSidebarItem(const SidebarItem& item, const std::optional<Uuid>& folderID);
    void toggleSidebarPin(const SidebarItem& item);
    void setSidebarFolderExpanded(const Uuid& id, bool expanded);
    void setSidebarProjectExpanded(const std::string& path, bool expanded);
    // A new chat joins the organisation; a project chat's project is shown expanded.
    void registerSidebarConversation(const Uuid& id);
    void removeSidebarConversation(const Uuid& id);
    bool renameConversation(const Uuid& id, const std::string& title);
    // Expands every folder above `folderID`.
    static void expandSidebarAncestors(const std::optional<Uuid>& folderID, SidebarOrganization& organization);

private:
    void reportSidebarError(const std::string& message);
    void clearSidebarError();
    SidebarOrganization migratedSidebarOrganization();
    void placeSidebarConversation(const Uuid& id, SidebarOrganization& organization);
    const Conversation* chat(const Uuid& id) const;

    std::shared_ptr<MainExecutor> executor_;
    TessalSidebarState* state_;
    TessalWorkspaceState* workspace_;
    TessalStatusLines* statusLines_;
    TessalSidebarHost& host_;
    // The last sidebar failure this model put into the error line.
    std::optional<std::string> lastSidebarError_;
};

}  // namespace tessal
