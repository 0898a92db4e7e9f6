/*
 * Ties the tabs model, its rows and the page library to the browser or page session each tab
 * shows. Browsers and sessions are held in maps keyed by tab identifier, so a tab is opened in the
 * model first and its content filed under the identifier that comes back; closing goes the same
 * way round. Web reads for a response reuse that response's tabs, and report through a callback
 * that may outlive this object. Signals from the model, the library and the language are passed on
 * as changes of the items shown.
 */
#include "TessalApp/Browser/TessalWorkspaceTabsPresentation.h"

#include <QPointer>
#include <algorithm>

#include "Platform/Error.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalLanguageChanges.h"
#include "TessalApp/Browser/TessalWorkspaceAddress.h"
#include "TessalApp/Browser/TessalWorkspaceBrowserReadError.h"

namespace tessal {
namespace {

TessalShownText invalidAddressText() {
    return TessalShownText::key("browserInvalidAddress",
                                "Enter a website address or search query. Only http and https websites are supported.");
}

}  // namespace

TessalWorkspaceTabsPresentation::TessalWorkspaceTabsPresentation(std::unique_ptr<TessalWorkspaceLibraryModel> library,
                                                                 ReaderFactory makeReader, QObject* parent)
    : QObject(parent),
      tabs_(new TessalWorkspaceTabsModel(this)),
      tabRows_(new TessalWorkspaceTabRows(this)),
      library_(std::move(library)),
      makeReader_(std::move(makeReader)) {
    tabRows_->synchronize(tabs_->tabs());
    // Connected before tabItemsChanged: Qt calls slots in the order of connection, so the rows are
    // up to date when listeners of the items hear of a change.
    connect(tabs_, &TessalWorkspaceTabsModel::tabsChanged, this, [this] { tabRows_->synchronize(tabs_->tabs()); });
    connect(tabs_, &TessalWorkspaceTabsModel::tabsChanged, this, &TessalWorkspaceTabsPresentation::tabItemsChanged);
    connect(tabs_, &TessalWorkspaceTabsModel::selectionChanged, this,
            &TessalWorkspaceTabsPresentation::tabItemsChanged);
    connect(this, &TessalWorkspaceTabsPresentation::browsersChanged, this,
            &TessalWorkspaceTabsPresentation::tabItemsChanged);
    connect(this, &TessalWorkspaceTabsPresentation::pageSessionsChanged, this, [this] { ++pageRevision_; });
    connect(library_.get(), &TessalWorkspaceLibraryModel::libraryChanged, this,
            &TessalWorkspaceTabsPresentation::libraryItemsChanged);
    connect(&TessalLanguageChanges::instance(), &TessalLanguageChanges::languageChanged, this,
            &TessalWorkspaceTabsPresentation::languageChanged);
}

TessalWorkspaceTabsPresentation::~TessalWorkspaceTabsPresentation() {
    // Stops running loads while the members that their callbacks may use still exist.
    for (auto& [id, browser] : browsers_) browser->stop();
}

void TessalWorkspaceTabsPresentation::languageChanged() {
    tabs_->languageChanged();
    // The model's tabsChanged has already synchronized the rows, but without the language flag, so
    // equal tabs were skipped; this second pass makes the keyed titles again.
    tabRows_->synchronize(tabs_->tabs(), true);
    for (const auto& [id, browser] : browsers_) browser->languageChanged();
    if (addressError_) emit addressErrorChanged();
}

TessalWorkspaceBrowserModel* TessalWorkspaceTabsPresentation::browser(const Uuid& tabID) const {
    auto found = browsers_.find(tabID);
    return found == browsers_.end() ? nullptr : found->second.get();
}

TessalWorkspacePageSession* TessalWorkspaceTabsPresentation::pageSession(const Uuid& tabID) {
    auto found = pageSessions_.find(tabID);
    return found == pageSessions_.end() ? nullptr : &found->second;
}

std::optional<std::string> TessalWorkspaceTabsPresentation::addressError() const {
    return addressError_ ? std::optional(addressError_->text()) : std::nullopt;
}

void TessalWorkspaceTabsPresentation::setAddressError(std::optional<TessalShownText> error) {
    // Compares the texts as shown, before the old one is replaced. The new value is stored even
    // when they match, as only the signal is spared.
    const bool same = error ? addressError() == error->text() : !addressError_;
    addressError_ = std::move(error);
    if (!same) emit addressErrorChanged();
}

void TessalWorkspaceTabsPresentation::setPendingCloseID(std::optional<Uuid> id) {
    if (pendingCloseID_ == id) return;
    pendingCloseID_ = id;
    emit pendingCloseIDChanged();
}

void TessalWorkspaceTabsPresentation::setBrowser(const Uuid& tabID,
                                                 std::unique_ptr<TessalWorkspaceBrowserModel> browser) {
    // Creates an empty slot for a new tab. A browser already there is stopped before the
    // assignment destroys it.
    auto& slot = browsers_[tabID];
    if (slot) slot->stop();
    slot = std::move(browser);
    emit browsersChanged();
}

// Finds a tab the response can read in again, or nothing when a new one should be opened. An idle
// tab comes first; a busy one is taken over only when all 24 places are in use.
std::optional<Uuid> TessalWorkspaceTabsPresentation::readingTabFor(const std::string& responseKey) {
    auto found = readingTabs_.find(responseKey);
    if (found == readingTabs_.end()) return std::nullopt;
    auto& list = found->second;
    // Forgets tabs that were closed or whose browser is no longer driven by a reader. What remains
    // has a browser, which the loop below relies on when it dereferences without a check.
    std::erase_if(list, [this](const Uuid& id) {
        const auto* reading = browser(id);
        return !tabs_->tab(id) || !reading || !reading->isReaderDriven();
    });
    for (const auto& id : list)
        if (!browser(id)->renderedReader()->activeID()) return id;
    if (!list.empty() && tabs_->tabs().size() >= TessalWorkspaceTabsModel::maximumTabs) return list.front();
    return std::nullopt;
}

// Opens or reuses a tab, starts the read and returns the tab. When it returns nothing, done has
// already been called with the error.
std::optional<Uuid> TessalWorkspaceTabsPresentation::readWebsite(const std::string& url, bool selectTab,
                                                                 const std::string& responseKey,
                                                                 std::function<void(ReadResult)> done) {
    if (!TessalWorkspaceAddress::isAllowedWebsite(url)) {
        done(std::make_exception_ptr(TessalWorkspaceBrowserReadError(invalidAddressText().text())));
        return std::nullopt;
    }
    // The tab comes forward only if the conversation is in view, so a read does not pull the user
    // away from another tab.
    const bool show = selectTab && tabs_->selectedID() == tabs_->conversationTabID();
    std::shared_ptr<TessalRenderedPageReader> reader;
    auto tabID = readingTabFor(responseKey);
    if (tabID) {
        // The reader keeps its browser process warm for the response's next page.
        reader = browser(*tabID)->renderedReader();
        tabs_->navigate(url, *tabID);
        if (show) tabs_->select(*tabID);
    } else {
        tabID = tabs_->openWebsite(url, show);
        if (!tabID) {
            done(std::make_exception_ptr(TessalWorkspaceBrowserReadError(
                TessalAppText::string("browserTabLimit", "Close a tab before opening another."))));
            return std::nullopt;
        }
        // Filed under the response, so that its next read finds this tab through readingTabFor.
        readingTabs_[responseKey].push_back(*tabID);
        reader = makeReader_();
    }
    auto model = std::make_unique<TessalWorkspaceBrowserModel>(url, reader);
    auto* reading = model.get();
    setBrowser(*tabID, std::move(model));
    setAddressError(std::nullopt);
    auto callerGone = std::make_shared<bool>(false);
    // Starts each read unmarked, so an earlier cancelReading on a reused tab does not count
    // against this one.
    cancelledByCaller_[*tabID] = false;
    // Becomes null when this object is destroyed; the callback then skips the tab work and still
    // hands the result to done.
    QPointer<TessalWorkspaceTabsPresentation> weak(this);
    const Uuid readingTab = *tabID;
    reading->readRenderedPage([weak, readingTab, show, done = std::move(done)](ReadResult result) {
        if (weak) {
            // Goes back to the conversation only if this read brought the tab forward and it is
            // still selected; a user who has switched tabs stays there.
            if (show && weak->tabs_->selectedID() == readingTab) weak->tabs_->select(weak->tabs_->conversationTabID());
            auto* error = std::get_if<std::exception_ptr>(&result);
            if (error && isCancellation(*error)) {
                // Tells two cancellations apart. After cancelReading the flag is true and the
                // cancellation passes through unchanged; without it, as when the tab is closed,
                // the caller gets a userCancelled failure instead.
                const auto flag = weak->cancelledByCaller_.find(readingTab);
                const bool byCaller = flag != weak->cancelledByCaller_.end() && flag->second;
                if (!byCaller)
                    result = std::make_exception_ptr(TessalWebReadFailure(TessalWebReadFailure::Kind::userCancelled));
            }
            weak->cancelledByCaller_.erase(readingTab);
        }
        done(std::move(result));
    });
    return tabID;
}

void TessalWorkspaceTabsPresentation::cancelReading(const Uuid& tabID) {
    auto* reading = browser(tabID);
    if (!reading || !reading->renderedReader()) return;
    // Marked before stop, since the callback that reads the mark may run during that call.
    cancelledByCaller_[tabID] = true;
    reading->stop();
}

std::optional<Uuid> TessalWorkspaceTabsPresentation::openWebsite(const std::string& url, const std::string& openedBy) {
    // A refusal, for the address or the limit, creates no browser and leaves the address error
    // untouched.
    const auto tabID = tabs_->openWebsite(url, true);
    if (!tabID) return std::nullopt;
    setBrowser(*tabID, std::make_unique<TessalWorkspaceBrowserModel>(url, nullptr, nullptr, openedBy));
    setAddressError(std::nullopt);
    return tabID;
}

std::optional<Uuid> TessalWorkspaceTabsPresentation::openPage(const TessalWorkspacePage& page) {
    const auto tabID = tabs_->openPage(page);
    if (!tabID) return std::nullopt;
    const auto& stored = library_->pages();
    const bool inLibrary =
        std::any_of(stored.begin(), stored.end(), [&](const auto& held) { return held.id == page.id; });
    // A tab that already has a session keeps it, so opening the same page again does not discard
    // unsaved edits.
    if (!pageSessions_.contains(*tabID)) {
        pageSessions_[*tabID] = {page, page, inLibrary};
        emit pageSessionsChanged();
    }
    // The model has just titled the tab from the passed page; this puts back the draft's title,
    // which differs if the user has edited it.
    tabs_->updatePageTitle(pageSessions_[*tabID].draft);
    if (inLibrary) library_->recordPage(page);
    setAddressError(std::nullopt);
    return tabID;
}

bool TessalWorkspaceTabsPresentation::submitAddress(const std::string& text) {
    const auto resolution = TessalWorkspaceAddress::resolve(text);
    if (resolution.isInvalid()) {
        setAddressError(invalidAddressText());
        return false;
    }
    const std::string& url = resolution.website->url;
    const auto selected = tabs_->selectedTab();
    // Website and home tabs load the address in place. From a page or the conversation it opens in
    // a new tab, since navigate refuses those kinds.
    if (selected.location.kind == TessalWorkspaceTabLocation::Kind::website ||
        selected.location.kind == TessalWorkspaceTabLocation::Kind::home) {
        if (!tabs_->navigate(url, selected.id)) return false;
        // A home tab has no browser until its first address; a website tab's existing one is kept
        // and sent on.
        if (auto* existing = browser(selected.id))
            existing->navigate(url);
        else
            setBrowser(selected.id, std::make_unique<TessalWorkspaceBrowserModel>(url, nullptr));
        setAddressError(std::nullopt);
        return true;
    }
    return openWebsite(url).has_value();
}

// Closes at once unless the page has unsaved changes; then the tab stays open and its identifier
// waits in pendingCloseID_ for a decision.
void TessalWorkspaceTabsPresentation::requestClose(const Uuid& id) {
    if (id == tabs_->conversationTabID()) return;
    if (auto* session = pageSession(id); session && session->hasChanges()) {
        setPendingCloseID(id);
        return;
    }
    close(id);
}

void TessalWorkspaceTabsPresentation::close(const Uuid& id) {
    // The model decides first: for the conversation tab or an unknown one it returns false, and no
    // content is dropped.
    if (!tabs_->close(id)) return;
    if (auto found = browsers_.find(id); found != browsers_.end()) {
        found->second->stop();
        browsers_.erase(found);
        emit browsersChanged();
    }
    if (pageSessions_.erase(id)) emit pageSessionsChanged();
    setAddressError(std::nullopt);
}

void TessalWorkspaceTabsPresentation::savePendingClose(const Uuid& id) {
    // A failed save keeps the tab with its draft and shows the library's message. The pending
    // close ends either way.
    if (savePage(id))
        close(id);
    else
        setAddressError(library_->shownErrorMessage());
    setPendingCloseID(std::nullopt);
}

bool TessalWorkspaceTabsPresentation::savePage(const Uuid& tabID) {
    auto* session = pageSession(tabID);
    if (!session || !library_->savePage(session->draft)) return false;
    const auto& pages = library_->pages();
    auto stored =
        std::find_if(pages.begin(), pages.end(), [&](const auto& page) { return page.id == session->draft.id; });
    // Fails if the library does not list the page after saving, as there would be no stored copy
    // to take over.
    if (stored == pages.end()) return false;
    // Takes back the page as the library holds it, for draft and saved alike, so the session has
    // no changes left even if saving altered something.
    session->draft = *stored;
    session->saved = *stored;
    session->isSaved = true;
    emit pageSessionsChanged();
    tabs_->updatePageTitle(*stored);
    return true;
}

// False while an open session holds unsaved edits of this page; a page without a session may be
// deleted.
bool TessalWorkspaceTabsPresentation::canDeletePage(const TessalWorkspacePage& page) const {
    return std::none_of(pageSessions_.begin(), pageSessions_.end(), [&](const auto& entry) {
        return entry.second.draft.id == page.id && entry.second.hasChanges();
    });
}

void TessalWorkspaceTabsPresentation::deletePage(const TessalWorkspacePage& page) {
    // The page leaves the library first; if that fails, its tabs stay open.
    if (!canDeletePage(page) || !library_->removePage(page.id)) return;
    // Collected beforehand, because close erases from pageSessions_ and would invalidate the
    // iterator of a loop over it. close can be called directly, as canDeletePage has ruled out
    // unsaved changes.
    std::vector<Uuid> showing;
    for (const auto& [tabID, session] : pageSessions_)
        if (session.draft.id == page.id) showing.push_back(tabID);
    for (const auto& tabID : showing) close(tabID);
}

}  // namespace tessal
