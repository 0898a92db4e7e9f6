#pragma once

// The sidebar's organisation of projects, folders and chats as the views see it, with
// the store that keeps it in sidebar.json, and the sidebar's search text. The
// sidebar model changes the organisation only through changeSidebar, which has the store
// writer save each change and takes back one whose save failed, so the published
// organisation is what is on disk once the writes end; the search text is never saved.

#include <QObject>
#include <QString>
#include <filesystem>
#include <optional>
#include <string>

#include "TessalCore/Organisation/SidebarOrganization.h"
#include "TessalCore/Organisation/SidebarOrganizationStore.h"

namespace tessal {

class TessalSidebarState : public QObject {
    Q_OBJECT
    // The search field's text as typed, untrimmed.
    Q_PROPERTY(QString sidebarSearchText READ sidebarSearchTextValue WRITE setSidebarSearchTextValue NOTIFY
                   sidebarSearchTextChanged)
    // Changes with every published organisation, for bindings that read it.
    Q_PROPERTY(int organizationRevision READ organizationRevision NOTIFY changed)
public:
    // Without a file, the store's default place under the storage root.
    explicit TessalSidebarState(std::optional<std::filesystem::path> file = std::nullopt, QObject* parent = nullptr)
        : QObject(parent), sidebarStore(std::move(file)) {}

    const SidebarOrganization& sidebarOrganization() const { return sidebarOrganization_; }
    void setSidebarOrganization(SidebarOrganization organization) {
        sidebarOrganization_ = std::move(organization);
        ++organizationRevision_;
        emit changed();
    }
    // Adds a chat to the published organisation in place, as its registerConversation does
    // to a copy: the organisation holds every chat, too many to copy for one new one.
    void registerConversation(const Uuid& id) {
        if (!sidebarOrganization_.registerConversation(id)) return;
        ++organizationRevision_;
        emit changed();
    }
    int organizationRevision() const { return organizationRevision_; }

    const std::string& sidebarSearchText() const { return sidebarSearchText_; }
    void setSidebarSearchText(std::string text) {
        if (text == sidebarSearchText_) return;
        sidebarSearchText_ = std::move(text);
        emit sidebarSearchTextChanged();
    }
    QString sidebarSearchTextValue() const { return QString::fromStdString(sidebarSearchText_); }
    void setSidebarSearchTextValue(const QString& text) { setSidebarSearchText(text.toStdString()); }

    SidebarOrganizationStore sidebarStore;

signals:
    void changed();
    void sidebarSearchTextChanged();

private:
    SidebarOrganization sidebarOrganization_;
    std::string sidebarSearchText_;
    int organizationRevision_ = 0;
};

}  // namespace tessal
