#pragma once

// The sidebar's organisation of projects, folders and chats as the views see it, with
// the store that keeps it in sidebar.json. The application model changes it only
// through changeSidebar, so the published organisation is always what is on disk.

#include <QObject>
#include <filesystem>
#include <optional>
#include <string>

#include "TessalCore/Organisation/SidebarOrganization.h"
#include "TessalCore/Organisation/SidebarOrganizationStore.h"

namespace tessal {

class TessalSidebarState : public QObject {
    Q_OBJECT
public:
    // Without a file, the store's default place under the storage root.
    explicit TessalSidebarState(std::optional<std::filesystem::path> file = std::nullopt, QObject* parent = nullptr)
        : QObject(parent), sidebarStore(std::move(file)) {}

    const SidebarOrganization& sidebarOrganization() const { return sidebarOrganization_; }
    void setSidebarOrganization(SidebarOrganization organization) {
        sidebarOrganization_ = std::move(organization);
        emit changed();
    }

    SidebarOrganizationStore sidebarStore;
    // The last sidebar failure this model put into the error banner.
    std::optional<std::string> lastSidebarError;

signals:
    void changed();

private:
    SidebarOrganization sidebarOrganization_;
};

}  // namespace tessal
