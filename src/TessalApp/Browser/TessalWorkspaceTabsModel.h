#pragma once

// The workspace's tabs and the selection among them: the conversation tab, which never
// closes, and at most 23 website, page and home tabs beside it. Holds identities,
// locations and titles only; the browsers and page sessions belong to the tabs
// presentation. Main thread only.

#include <QObject>
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Uuid.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Browser/TessalWorkspaceLibrary.h"

namespace tessal {

struct TessalWorkspaceTabLocation {
    enum class Kind { website, page, conversation, home };
    Kind kind = Kind::home;
    std::string url;  // website
    Uuid pageID;      // page

    bool operator==(const TessalWorkspaceTabLocation&) const = default;
};

struct TessalWorkspaceTab {
    Uuid id;
    TessalWorkspaceTabLocation location;
    std::string title;
    // The table key of a title the tab does not own ("Conversation", "New tab", "Untitled
    // page"), empty for a page's or a site's own; `title` is then its English fallback.
    std::string titleKey;

    // The title as it reads now: a keyed one in the interface language of this moment.
    std::string shownTitle() const;

    bool operator==(const TessalWorkspaceTab&) const = default;
};

struct TessalWorkspaceWebsiteUpdate {
    Uuid tabID;
    std::string url;
    std::optional<std::string> title;
};

class TessalWorkspaceTabsModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY tabsChanged)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY errorMessageChanged)
public:
    static constexpr std::size_t maximumTabs = 24;

    explicit TessalWorkspaceTabsModel(QObject* parent = nullptr);

    const std::vector<TessalWorkspaceTab>& tabs() const { return tabs_; }
    const Uuid& selectedID() const { return selectedID_; }
    const Uuid& conversationTabID() const { return conversationTabID_; }
    std::optional<std::string> errorMessage() const {
        return errorMessage_ ? std::optional(errorMessage_->text()) : std::nullopt;
    }
    // After a change of the interface language: the titles and the error are read again.
    void languageChanged();
    TessalWorkspaceTab selectedTab() const;
    const TessalWorkspaceTab* tab(const Uuid& id) const;

    std::optional<Uuid> newTab();
    bool select(const Uuid& id);
    bool close(const Uuid& id);
    std::optional<Uuid> openWebsite(const std::string& url, bool select);
    bool navigate(const std::string& url, const Uuid& id);
    std::optional<Uuid> openPage(const TessalWorkspacePage& page);
    bool updateWebsiteLocation(const TessalWorkspaceWebsiteUpdate& update);
    void updatePageTitle(const TessalWorkspacePage& page);
    void updateConversationTitle(const std::string& title);

    int count() const { return static_cast<int>(tabs_.size()); }
    QString errorMessageText() const {
        return errorMessage_ ? QString::fromStdString(errorMessage_->text()) : QString();
    }

signals:
    void tabsChanged();
    void selectionChanged();
    void errorMessageChanged();

private:
    void setErrorMessage(std::optional<TessalShownText> message);
    void setSelected(const Uuid& id);
    bool refuseAtLimit();

    std::vector<TessalWorkspaceTab> tabs_;
    Uuid selectedID_;
    Uuid conversationTabID_;
    std::optional<TessalShownText> errorMessage_;
};

}  // namespace tessal
