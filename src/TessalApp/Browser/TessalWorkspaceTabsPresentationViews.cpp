// The tabs presentation as the views reach it: plain values of the tabs and the library,
// and the actions by identifier text.

#include <QFileInfo>
#include <QJSEngine>
#include <QUrl>
#include <algorithm>

#include "Platform/BidiIsolation.h"
#include "Platform/DateLabels.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Browser/TessalWorkspaceRecentRows.h"
#include "TessalApp/Browser/TessalWorkspaceTabStripLayout.h"
#include "TessalApp/Browser/TessalWorkspaceTabsPresentation.h"

namespace tessal {
namespace {

QString viewText(const std::string& value) { return QString::fromStdString(value); }

// Text that is not a UUID gives an empty result, which the callers below turn into false, null, an
// empty value or no action.
std::optional<Uuid> viewUuid(const QString& value) { return Uuid::parse(value.toStdString()); }

// Every kind is listed and there is no default, so a compiler can warn when a new kind is added.
// The return after the switch serves links and any value outside the enum.
QString recentKindName(TessalWorkspaceRecentKind kind) {
    switch (kind) {
        case TessalWorkspaceRecentKind::page:
            return QStringLiteral("page");
        case TessalWorkspaceRecentKind::file:
            return QStringLiteral("file");
        case TessalWorkspaceRecentKind::link:
            break;
    }
    return QStringLiteral("link");
}

// A text from a page, a link, a file's or a site's name or address, as the one plain line
// every view shows of it.
QString shownLine(const std::string& value) { return viewText(text::oneLine(value)); }
QString shownLine(const QString& value) { return shownLine(value.toStdString()); }

// "Page"; a file's extension in capitals, else "File"; a website's host, else "Website".
QString recentKindLabel(const TessalWorkspaceRecentReference& reference) {
    // Handled before the address is parsed, because a page's label does not depend on its url.
    if (reference.kind == TessalWorkspaceRecentKind::page)
        return viewText(TessalAppText::string("toolsPageKind", "Page"));
    const QUrl url(viewText(reference.url));
    if (reference.kind == TessalWorkspaceRecentKind::file) {
        const QString suffix = shownLine(QFileInfo(url.path()).suffix());
        return suffix.isEmpty() ? viewText(TessalAppText::string("toolsFileKind", "File")) : suffix.toUpper();
    }
    // The host is empty when the address has no scheme: "example.com/a" parses as a relative path,
    // so it gets the general label.
    return url.host().isEmpty() ? viewText(TessalAppText::string("toolsWebsiteKind", "Website"))
                                : shownLine(url.host());
}

// A page's title; the path of a file's or website's address, else the whole address.
QString recentHelp(const TessalWorkspaceRecentReference& reference) {
    if (reference.kind == TessalWorkspaceRecentKind::page) return shownLine(reference.title);
    const QString path = QUrl(viewText(reference.url)).path();
    return shownLine(path.isEmpty() ? viewText(reference.url) : path);
}

// The result points into the library's own vector and holds only until that list changes. Callers
// that go on to open or delete something therefore copy the item first. Null means that the text
// is no UUID or that no item has it.
template <typename Item>
const Item* itemWithID(const std::vector<Item>& items, const QString& id) {
    const auto wanted = viewUuid(id);
    if (!wanted) return nullptr;
    auto found = std::find_if(items.begin(), items.end(), [&](const Item& item) { return item.id == *wanted; });
    return found == items.end() ? nullptr : &*found;
}

}  // namespace

QString TessalWorkspaceTabsPresentation::selectedTabID() const { return viewText(tabs_->selectedID().text()); }

// Uses the same naming function as the tab rows, so a view can compare this text with a row's
// kind.
QString TessalWorkspaceTabsPresentation::selectedKind() const {
    return TessalWorkspaceTabRows::kindName(tabs_->selectedTab().location.kind);
}

QString TessalWorkspaceTabsPresentation::conversationTabID() const {
    return viewText(tabs_->conversationTabID().text());
}

// Follows the order of the tabs model and leaves out a website tab that has no browser model yet.
// The browser is a plain pointer that this object keeps owning, so views must read the list again
// on tabItemsChanged and not hold on to an old one.
QVariantList TessalWorkspaceTabsPresentation::websiteTabs() const {
    QVariantList items;
    for (const auto& tab : tabs_->tabs())
        if (tab.location.kind == TessalWorkspaceTabLocation::Kind::website)
            if (auto* model = browser(tab.id))
                items.push_back(
                    QVariantMap{{"id", viewText(tab.id.text())}, {"browser", QVariant::fromValue<QObject*>(model)}});
    return items;
}

QString TessalWorkspaceTabsPresentation::pendingCloseTabID() const {
    return pendingCloseID_ ? viewText(pendingCloseID_->text()) : QString();
}

// Title and url are flattened for display only. Opening goes by id through openLinkByID(), which
// takes the address from the library and not from this text.
QVariantList TessalWorkspaceTabsPresentation::linkItems() const {
    QVariantList items;
    for (const auto& link : library_->links())
        items.push_back(QVariantMap{
            {"id", viewText(link.id.text())}, {"title", shownLine(link.title)}, {"url", shownLine(link.url)}});
    return items;
}

QVariantList TessalWorkspaceTabsPresentation::pageItems() const {
    QVariantList items;
    for (const auto& page : library_->pages())
        items.push_back(QVariantMap{{"id", viewText(page.id.text())},
                                    {"title", shownLine(page.displayTitle())},
                                    {"updatedAt", page.updatedAt.unixSeconds() * 1000.0}});
    return items;
}

// Unlike the titles, the url goes out as stored. The id is the library's own text for the entry
// and is compared as text later, never parsed as a UUID.
QVariantList TessalWorkspaceTabsPresentation::recentItems() const {
    QVariantList items;
    for (const auto& item : library_->recents())
        items.push_back(QVariantMap{{"id", viewText(item.id())},
                                    {"kind", recentKindName(item.reference.kind)},
                                    {"title", shownLine(item.reference.title)},
                                    {"url", viewText(item.reference.url)},
                                    {"kindLabel", recentKindLabel(item.reference)},
                                    {"help", recentHelp(item.reference)}});
    return items;
}

// Qt hands an object without a parent that an invokable method returns to the JavaScript engine,
// which may then delete it. The ownership is therefore set on each call, before the pointer
// leaves. An unreadable id and a tab without a browser both give null.
QObject* TessalWorkspaceTabsPresentation::browserFor(const QString& tabID) const {
    const auto id = viewUuid(tabID);
    auto* model = id ? browser(*id) : nullptr;
    // The presentation owns its browsers; a view's reference must never collect one.
    if (model) QJSEngine::setObjectOwnership(model, QJSEngine::CppOwnership);
    return model;
}

// False stands both for an unreadable id and for a selection that the tabs model refused.
bool TessalWorkspaceTabsPresentation::selectTab(const QString& tabID) {
    const auto id = viewUuid(tabID);
    return id && tabs_->select(*id);
}

void TessalWorkspaceTabsPresentation::newTab() {
    setAddressError(std::nullopt);
    tabs_->newTab();
}

void TessalWorkspaceTabsPresentation::requestCloseTab(const QString& tabID) {
    if (const auto id = viewUuid(tabID)) requestClose(*id);
}

void TessalWorkspaceTabsPresentation::closeTab(const QString& tabID) {
    if (const auto id = viewUuid(tabID)) close(*id);
}

// With a readable id, clearing the question is left to savePendingClose(). An unreadable one can
// save nothing, so the question is cleared here and does not stay open.
void TessalWorkspaceTabsPresentation::savePendingCloseTab(const QString& tabID) {
    if (const auto id = viewUuid(tabID))
        savePendingClose(*id);
    else
        setPendingCloseID(std::nullopt);
}

// Goes to close() and not to requestClose(), since the user has already answered. The pending id
// is cleared afterwards whether or not the text named a tab.
void TessalWorkspaceTabsPresentation::discardPendingCloseTab(const QString& tabID) {
    if (const auto id = viewUuid(tabID)) close(*id);
    setPendingCloseID(std::nullopt);
}

void TessalWorkspaceTabsPresentation::cancelPendingClose() { setPendingCloseID(std::nullopt); }

bool TessalWorkspaceTabsPresentation::submitAddressText(const QString& text) {
    return submitAddress(text.toStdString());
}

// A copy of the session at this moment, so a view has to call again after pageSessionsChanged.
// hasChanges compares texts and does not remember edits: typing a letter and deleting it again
// gives false.
QVariantMap TessalWorkspaceTabsPresentation::pageDraft(const QString& tabID) const {
    const auto id = viewUuid(tabID);
    if (!id) return {};
    auto found = pageSessions_.find(*id);
    if (found == pageSessions_.end()) return {};
    const auto& session = found->second;
    return {{"title", viewText(session.draft.title)},
            {"body", viewText(session.draft.body)},
            {"isSaved", session.isSaved},
            {"hasChanges", session.hasChanges()}};
}

void TessalWorkspaceTabsPresentation::setPageDraftTitle(const QString& tabID, const QString& title) {
    const auto id = viewUuid(tabID);
    auto* session = id ? pageSession(*id) : nullptr;
    // An unchanged title ends here without a signal, so a text field that writes back the value it
    // has just been given does not start a loop of updates.
    if (!session || session->draft.title == title.toStdString()) return;
    session->draft.title = title.toStdString();
    emit pageSessionsChanged();
    // The tab shows the page's title, so it has to follow the draft while the user types, before
    // anything is saved. The draft is already updated at this point.
    tabs_->updatePageTitle(session->draft);
}

// Works like setPageDraftTitle(), except that the tabs model is not told, because a tab row
// carries no body text.
void TessalWorkspaceTabsPresentation::setPageDraftBody(const QString& tabID, const QString& body) {
    const auto id = viewUuid(tabID);
    auto* session = id ? pageSession(*id) : nullptr;
    if (!session || session->draft.body == body.toStdString()) return;
    session->draft.body = body.toStdString();
    emit pageSessionsChanged();
}

bool TessalWorkspaceTabsPresentation::savePageTab(const QString& tabID) {
    const auto id = viewUuid(tabID);
    return id && savePage(*id);
}

// The random id keeps the new page from matching one in the library. Title and body keep their
// defaults, and nothing is written to the library here.
void TessalWorkspaceTabsPresentation::openNewPage() {
    TessalWorkspacePage page;
    page.id = Uuid::random();
    page.updatedAt = Date::now();
    openPage(page);
}

void TessalWorkspaceTabsPresentation::openLinkByID(const QString& linkID) {
    const auto* found = itemWithID(library_->links(), linkID);
    if (!found) return;
    // A copy, because the pointer leads into the library's list and must not be relied on once
    // opening and recording are under way.
    const TessalWorkspaceLink link = *found;
    // Only a link whose tab was really opened is recorded; a refused opening leaves the recents
    // alone.
    if (openWebsite(link.url)) library_->recordLink(link);
}

void TessalWorkspaceTabsPresentation::openPageByID(const QString& pageID) {
    // The page is copied before the call, so openPage() does not work on a reference into the
    // library's list.
    if (const auto* page = itemWithID(library_->pages(), pageID)) openPage(TessalWorkspacePage(*page));
}

bool TessalWorkspaceTabsPresentation::canDeletePageByID(const QString& pageID) const {
    const auto* page = itemWithID(library_->pages(), pageID);
    return page && canDeletePage(*page);
}

void TessalWorkspaceTabsPresentation::deletePageByID(const QString& pageID) {
    // The copy matters here: deleting changes the list that the pointer leads into, and
    // deletePage() takes its page by reference.
    if (const auto* page = itemWithID(library_->pages(), pageID)) deletePage(TessalWorkspacePage(*page));
}

bool TessalWorkspaceTabsPresentation::addLinkText(const QString& title, const QString& address) {
    return library_->addLink(title.toStdString(), address.toStdString());
}

void TessalWorkspaceTabsPresentation::removeLinkByID(const QString& linkID) {
    if (const auto id = viewUuid(linkID)) library_->removeLink(*id);
}

// The text is passed on unparsed, since a recent item's id need not be a bare UUID.
void TessalWorkspaceTabsPresentation::removeRecentByID(const QString& recentID) {
    library_->removeRecent(recentID.toStdString());
}

void TessalWorkspaceTabsPresentation::reloadLibrary() { library_->reload(); }

QString TessalWorkspaceTabsPresentation::openRecent(const QString& recentID) {
    const auto& recents = library_->recents();
    auto item = std::find_if(recents.begin(), recents.end(),
                             [&](const auto& recent) { return recent.id() == recentID.toStdString(); });
    // An id that is no longer among the recents gives an empty text and sets no error. The error
    // below is for an entry that is still listed while its page or link has left the library.
    if (item == recents.end()) return {};
    // Copied so that the rest does not depend on the recents list, which opening and recording may
    // change.
    const auto reference = item->reference;
    const auto openFailed = [this] {
        library_->setErrorMessage(TessalShownText::key("toolsOpenFailed", "Could not open this item."));
    };
    switch (reference.kind) {
        case TessalWorkspaceRecentKind::page: {
            const auto& pages = library_->pages();
            // A reference id is the kind, a colon and the UUID, so a page's UUID is matched as
            // "page:" plus its text. The library's current page is opened, not the title kept in
            // the recent entry.
            auto page = std::find_if(pages.begin(), pages.end(),
                                     [&](const auto& held) { return "page:" + held.id.text() == reference.id; });
            if (page == pages.end())
                openFailed();
            else
                openPage(TessalWorkspacePage(*page));
            return {};
        }
        case TessalWorkspaceRecentKind::link: {
            const auto& links = library_->links();
            auto link = std::find_if(links.begin(), links.end(),
                                     [&](const auto& held) { return "link:" + held.id.text() == reference.id; });
            if (link == links.end()) {
                openFailed();
                return {};
            }
            // Copied for the same reason as in openLinkByID(), and recorded only once the tab is
            // open.
            const TessalWorkspaceLink chosen = *link;
            if (openWebsite(chosen.url)) library_->recordLink(chosen);
            return {};
        }
        // Files open no tab here. The stored address goes back to the caller, without a check that
        // the file still exists.
        case TessalWorkspaceRecentKind::file:
            break;
    }
    return viewText(reference.url);
}

void TessalWorkspaceTabsPresentation::recordOpenedFile(const QString& fileURL) {
    library_->recordFile(fileURL.toStdString());
}

// The key and the fallback are stored together instead of a finished sentence, so the text can be
// looked up when it is shown.
void TessalWorkspaceTabsPresentation::setLibraryError(const QString& key, const QString& fallback) {
    library_->setErrorMessage(
        key.isEmpty() ? std::nullopt : std::optional(TessalShownText::key(key.toStdString(), fallback.toStdString())));
}

// The labels are built from the language given in the call, so a view gets new text by calling
// again with another language. An unknown id gives an empty text.
QString TessalWorkspaceTabsPresentation::recentTime(const QString& recentID, const QString& language) const {
    for (const auto& item : library_->recents())
        if (item.id() == recentID.toStdString())
            return viewText(locale::DateLabels(language.toStdString()).shortTime(item.openedAt));
    return {};
}

// Counts every tab in the model. No signal belongs to the result, so a view has to ask again when
// its width or the number of tabs changes.
QVariantMap TessalWorkspaceTabsPresentation::stripLayout(double width) const {
    const auto layout = TessalWorkspaceTabStripLayout::make(width, static_cast<int>(tabs_->tabs().size()));
    return {{"chipWidth", layout.chipWidth}, {"scrolls", layout.scrolls}};
}

// Depends on the two arguments alone; the caller supplies the count and keeps the state of the
// toggle.
QVariantMap TessalWorkspaceTabsPresentation::recentRows(int count, bool showsAll) const {
    const auto rows = TessalWorkspaceRecentRows::make(count, showsAll);
    return {{"shown", rows.shown}, {"offersToggle", rows.offersToggle}};
}

}  // namespace tessal
