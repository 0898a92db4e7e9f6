#pragma once

// The one object behind the workspace tabs: it owns the tabs model and the library, keeps
// a browser model per website tab and a page session per page tab, and carries out what
// the user and the agent ask of the tabs (open a website or a page, submit an address,
// close, save and delete pages, read a website in a tab the user can watch). Main thread
// only; a read reports its page through a callback, never by waiting.

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TessalApp/Browser/TessalWorkspaceBrowserModel.h"
#include "TessalApp/Browser/TessalWorkspaceLibraryModel.h"
#include "TessalApp/Browser/TessalWorkspaceTabRows.h"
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
    // What the views read: the tabs in strip order as rows that change in place
    // (TessalWorkspaceTabRows: tabID, kind, title, url), and as plain values the selection,
    // the website tabs that hold a browser ({id, browser}), the page tabs that hold a
    // session, and the library's links, pages and recents.
    Q_PROPERTY(QObject* tabRows READ tabRowsObject CONSTANT)
    Q_PROPERTY(QString selectedTabID READ selectedTabID NOTIFY tabItemsChanged)
    Q_PROPERTY(QString selectedKind READ selectedKind NOTIFY tabItemsChanged)
    Q_PROPERTY(QString conversationTabID READ conversationTabID CONSTANT)
    Q_PROPERTY(QObject* selectedBrowser READ selectedBrowserObject NOTIFY tabItemsChanged)
    Q_PROPERTY(QVariantList websiteTabs READ websiteTabs NOTIFY tabItemsChanged)
    Q_PROPERTY(QString pendingCloseTabID READ pendingCloseTabID NOTIFY pendingCloseIDChanged)
    Q_PROPERTY(QVariantList linkItems READ linkItems NOTIFY libraryItemsChanged)
    Q_PROPERTY(QVariantList pageItems READ pageItems NOTIFY libraryItemsChanged)
    Q_PROPERTY(QVariantList recentItems READ recentItems NOTIFY libraryItemsChanged)
    // Counts the page sessions' changes, for views that read pageDraft().
    Q_PROPERTY(int pageRevision READ pageRevision NOTIFY pageSessionsChanged)
public:
    using ReaderFactory = std::function<std::shared_ptr<TessalRenderedPageReader>()>;
    using ReadResult = TessalWorkspaceBrowserModel::ReadResult;

    // `library` is owned by the presentation; `makeReader` makes the page reader of each
    // reading tab.
    TessalWorkspaceTabsPresentation(std::unique_ptr<TessalWorkspaceLibraryModel> library, ReaderFactory makeReader,
                                    QObject* parent = nullptr);
    ~TessalWorkspaceTabsPresentation() override;

    TessalWorkspaceTabsModel& tabs() { return *tabs_; }
    // After a change of the interface language (TessalLanguageChanges): the tabs' titles,
    // failure sentences and the address error are read again.
    void languageChanged();
    TessalWorkspaceLibraryModel& library() { return *library_; }
    TessalWorkspaceBrowserModel* browser(const Uuid& tabID) const;
    TessalWorkspaceBrowserModel* selectedBrowser() const { return browser(tabs_->selectedID()); }
    const std::map<Uuid, TessalWorkspacePageSession>& pageSessions() const { return pageSessions_; }
    TessalWorkspacePageSession* pageSession(const Uuid& tabID);
    const std::optional<Uuid>& pendingCloseID() const { return pendingCloseID_; }
    void setPendingCloseID(std::optional<Uuid> id);
    // The address error as it reads now; kept as a shown text, so that it follows the language.
    std::optional<std::string> addressError() const;
    void setAddressError(std::optional<TessalShownText> error);

    // Reads `url` in a website tab for the response `responseKey`; `done` gets the page
    // or the error on the main thread. The response's earlier reading tab is reused
    // when it is idle (and at the tab limit even when it is not), so a long task never
    // runs out of tabs. Returns the reading tab, or none when the read was refused
    // (`done` has then been called).
    std::optional<Uuid> readWebsite(const std::string& url, bool selectTab, const std::string& responseKey,
                                    std::function<void(ReadResult)> done);
    // Ends the reading in `tabID` as its caller's cancellation (the caller has gone).
    void cancelReading(const Uuid& tabID);

    // A new website tab, the user's own unless `openedBy` names the page that asked for it.
    std::optional<Uuid> openWebsite(const std::string& url, const std::string& openedBy = {});
    std::optional<Uuid> openPage(const TessalWorkspacePage& page);
    bool submitAddress(const std::string& text);
    void requestClose(const Uuid& id);
    void close(const Uuid& id);
    void savePendingClose(const Uuid& id);
    bool savePage(const Uuid& tabID);
    bool canDeletePage(const TessalWorkspacePage& page) const;
    void deletePage(const TessalWorkspacePage& page);

    // The views' side. Tab and item identifiers are the canonical UUID texts; an unknown
    // identifier does nothing.
    TessalWorkspaceTabRows& tabRows() { return *tabRows_; }
    QObject* tabRowsObject() const { return tabRows_; }
    QString selectedTabID() const;
    QString selectedKind() const;
    QString conversationTabID() const;
    QObject* selectedBrowserObject() const { return selectedBrowser(); }
    QVariantList websiteTabs() const;
    QString pendingCloseTabID() const;
    QVariantList linkItems() const;
    QVariantList pageItems() const;
    QVariantList recentItems() const;
    int pageRevision() const { return pageRevision_; }
    Q_INVOKABLE QObject* browserFor(const QString& tabID) const;
    Q_INVOKABLE bool selectTab(const QString& tabID);
    // New tab: the address error goes first, then the tabs model appends a home tab (or
    // refuses at the limit with its own message).
    Q_INVOKABLE void newTab();
    Q_INVOKABLE void requestCloseTab(const QString& tabID);
    Q_INVOKABLE void closeTab(const QString& tabID);
    // The answers of the unsaved-page question; each clears the pending close.
    Q_INVOKABLE void savePendingCloseTab(const QString& tabID);
    Q_INVOKABLE void discardPendingCloseTab(const QString& tabID);
    Q_INVOKABLE void cancelPendingClose();
    Q_INVOKABLE bool submitAddressText(const QString& text);
    // A page tab's session: {title, body, isSaved, hasChanges}, empty without one.
    Q_INVOKABLE QVariantMap pageDraft(const QString& tabID) const;
    Q_INVOKABLE void setPageDraftTitle(const QString& tabID, const QString& title);
    Q_INVOKABLE void setPageDraftBody(const QString& tabID, const QString& body);
    Q_INVOKABLE bool savePageTab(const QString& tabID);
    // The tools page's actions.
    Q_INVOKABLE void openNewPage();
    Q_INVOKABLE void openLinkByID(const QString& linkID);
    Q_INVOKABLE void openPageByID(const QString& pageID);
    Q_INVOKABLE bool canDeletePageByID(const QString& pageID) const;
    Q_INVOKABLE void deletePageByID(const QString& pageID);
    Q_INVOKABLE bool addLinkText(const QString& title, const QString& address);
    Q_INVOKABLE void removeLinkByID(const QString& linkID);
    Q_INVOKABLE void removeRecentByID(const QString& recentID);
    Q_INVOKABLE void reloadLibrary();
    // A recent page or link opens its tab; for a file the result is the file's address,
    // which the caller opens on the desktop (empty for a page or a link, or when the
    // item is gone, which sets the library's error).
    Q_INVOKABLE QString openRecent(const QString& recentID);
    Q_INVOKABLE void recordOpenedFile(const QString& fileURL);
    // The library's error as the table's text of `key` (else `fallback`), made when shown;
    // an empty key clears it.
    Q_INVOKABLE void setLibraryError(const QString& key, const QString& fallback);
    // The time of day at which a recent item was opened, in `language`.
    Q_INVOKABLE QString recentTime(const QString& recentID, const QString& language) const;
    // The strip's chips: {chipWidth, scrolls} for a strip `width` wide.
    // {shown, offersToggle}: how many of `count` recent rows show (TessalWorkspaceRecentRows).
    Q_INVOKABLE QVariantMap recentRows(int count, bool showsAll) const;
    Q_INVOKABLE QVariantMap stripLayout(double width) const;

    QString addressErrorText() const { return QString::fromStdString(addressError().value_or("")); }
    QObject* tabsObject() const { return tabs_; }
    QObject* libraryObject() const { return library_.get(); }

signals:
    void addressErrorChanged();
    void tabItemsChanged();
    void pendingCloseIDChanged();
    void libraryItemsChanged();
    void browsersChanged();
    void pageSessionsChanged();
    // The page reader's live picture of a reading tab changed.
    void readingTabsChanged();

private:
    std::optional<Uuid> readingTabFor(const std::string& responseKey);
    void setBrowser(const Uuid& tabID, std::unique_ptr<TessalWorkspaceBrowserModel> browser);

    TessalWorkspaceTabsModel* tabs_;
    TessalWorkspaceTabRows* tabRows_;
    std::unique_ptr<TessalWorkspaceLibraryModel> library_;
    ReaderFactory makeReader_;
    std::map<Uuid, std::unique_ptr<TessalWorkspaceBrowserModel>> browsers_;
    std::map<Uuid, TessalWorkspacePageSession> pageSessions_;
    std::optional<Uuid> pendingCloseID_;
    std::optional<TessalShownText> addressError_;
    int pageRevision_ = 0;
    // The reading tabs each response opened, oldest first.
    std::map<std::string, std::vector<Uuid>> readingTabs_;
    // Reads whose caller has gone: they end as cancellations, not as the user's stop.
    std::map<Uuid, bool> cancelledByCaller_;
};

}  // namespace tessal
