#pragma once

// The one object behind the workspace tabs: it owns the tabs model and the library, keeps
// a browser model per website tab and a page session per page tab, and carries out what
// the user and the agent ask of the tabs (open a website or a page, submit an address,
// close, save and delete pages, read a website in a tab the user can watch). Main thread
// only; a read reports its page through a callback, never by waiting.

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TessalApp/Browser/TessalWorkspaceBrowserModel.h"
#include "TessalApp/Browser/TessalWorkspaceLibraryModel.h"
#include "TessalApp/Browser/TessalWorkspaceTabsModel.h"

namespace tessal {

// The editing state of one page tab.
struct TessalWorkspacePageSession {
    TessalWorkspacePage draft;
    TessalWorkspacePage saved;
    bool isSaved = false;

    bool hasChanges() const { return draft.title != saved.title || draft.body != saved.body; }
};

class TessalWorkspaceTabsPresentation : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString addressError READ addressErrorText NOTIFY addressErrorChanged)
    Q_PROPERTY(QObject* tabs READ tabsObject CONSTANT)
    Q_PROPERTY(QObject* library READ libraryObject CONSTANT)
public:
    using ReaderFactory = std::function<std::shared_ptr<TessalRenderedPageReader>()>;
    using ReadResult = TessalWorkspaceBrowserModel::ReadResult;

    // `library` is owned by the presentation; `makeReader` makes the page reader of each
    // reading tab.
    TessalWorkspaceTabsPresentation(std::unique_ptr<TessalWorkspaceLibraryModel> library, ReaderFactory makeReader,
                                    QObject* parent = nullptr);
    ~TessalWorkspaceTabsPresentation() override;

    TessalWorkspaceTabsModel& tabs() { return *tabs_; }
    TessalWorkspaceLibraryModel& library() { return *library_; }
    TessalWorkspaceBrowserModel* browser(const Uuid& tabID) const;
    TessalWorkspaceBrowserModel* selectedBrowser() const { return browser(tabs_->selectedID()); }
    const std::map<Uuid, TessalWorkspacePageSession>& pageSessions() const { return pageSessions_; }
    TessalWorkspacePageSession* pageSession(const Uuid& tabID);
    const std::optional<Uuid>& pendingCloseID() const { return pendingCloseID_; }
    void setPendingCloseID(std::optional<Uuid> id) { pendingCloseID_ = id; }
    const std::optional<std::string>& addressError() const { return addressError_; }
    void setAddressError(std::optional<std::string> error);

    // Reads `url` in a website tab for the response `responseKey`; `done` gets the page
    // or the error on the main thread. The response's earlier reading tab is reused
    // when it is idle (and at the tab limit even when it is not), so a long task never
    // runs out of tabs. Returns the reading tab, or none when the read was refused
    // (`done` has then been called).
    std::optional<Uuid> readWebsite(const std::string& url, bool selectTab, const std::string& responseKey,
                                    std::function<void(ReadResult)> done);
    // Ends the reading in `tabID` as its caller's cancellation (the caller has gone).
    void cancelReading(const Uuid& tabID);

    std::optional<Uuid> openWebsite(const std::string& url);
    std::optional<Uuid> openPage(const TessalWorkspacePage& page);
    bool submitAddress(const std::string& text);
    void requestClose(const Uuid& id);
    void close(const Uuid& id);
    void savePendingClose(const Uuid& id);
    bool savePage(const Uuid& tabID);
    bool canDeletePage(const TessalWorkspacePage& page) const;
    void deletePage(const TessalWorkspacePage& page);

    QString addressErrorText() const { return addressError_ ? QString::fromStdString(*addressError_) : QString(); }
    QObject* tabsObject() const { return tabs_; }
    QObject* libraryObject() const { return library_.get(); }

signals:
    void addressErrorChanged();
    void browsersChanged();
    void pageSessionsChanged();
    // The page reader's live picture of a reading tab changed.
    void readingTabsChanged();

private:
    std::optional<Uuid> readingTabFor(const std::string& responseKey);
    void setBrowser(const Uuid& tabID, std::unique_ptr<TessalWorkspaceBrowserModel> browser);

    TessalWorkspaceTabsModel* tabs_;
    std::unique_ptr<TessalWorkspaceLibraryModel> library_;
    ReaderFactory makeReader_;
    std::map<Uuid, std::unique_ptr<TessalWorkspaceBrowserModel>> browsers_;
    std::map<Uuid, TessalWorkspacePageSession> pageSessions_;
    std::optional<Uuid> pendingCloseID_;
    std::optional<std::string> addressError_;
    // The reading tabs each response opened, oldest first.
    std::map<std::string, std::vector<Uuid>> readingTabs_;
    // Reads whose caller has gone: they end as cancellations, not as the user's stop.
    std::map<Uuid, bool> cancelledByCaller_;
};

}  // namespace tessal
