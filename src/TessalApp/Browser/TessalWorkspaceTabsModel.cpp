/*
 * Keeps the tabs in one vector and the selection as an identifier beside it. The constructor puts
 * the conversation tab in first and close refuses it, so the vector is never empty. The opening,
 * closing and navigating methods check their input first, then change the vector, emit
 * tabsChanged, move the selection where needed and clear the error last. A refusal leaves tabs and
 * selection alone; only the tab limit sets an error message.
 */
#include "TessalApp/Browser/TessalWorkspaceTabsModel.h"

#include <algorithm>

#include "Platform/BidiIsolation.h"
#include "Platform/Text.h"
#include "Platform/URLComponents.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Browser/TessalWorkspaceAddress.h"

namespace tessal {
namespace {

constexpr const char* kConversationKey = "browserConversation";
constexpr const char* kNewTabKey = "browserNewTab";
constexpr const char* kUntitledPageKey = "toolsUntitledPage";

// A page's own title, else the keyed "Untitled page".
void setPageTitle(TessalWorkspaceTab& tab, const TessalWorkspacePage& page) {
    // A title of nothing but white space counts as untitled. The key is cleared for a titled page,
    // or shownTitle would go on showing the keyed text.
    const bool untitled = text::trimmed(page.title).empty();
    tab.title = untitled ? "Untitled page" : page.displayTitle();
    tab.titleKey = untitled ? kUntitledPageKey : "";
}

TessalWorkspaceTab conversationTab(const Uuid& id) {
    return {id, {TessalWorkspaceTabLocation::Kind::conversation, {}, {}}, "Conversation", kConversationKey};
}

// Empty when the address does not parse or has no host.
std::string hostName(const std::string& url) {
    const auto components = URLComponents::parse(url);
    return components && components->host ? *components->host : std::string();
}

}  // namespace

// The key is looked up on each call, so the result follows the language without a change to the
// tab.
std::string TessalWorkspaceTab::shownTitle() const {
    // The chat's title or the page's, on one line in its chip.
    return titleKey.empty() ? text::oneLine(title) : TessalAppText::string(titleKey, title);
}

TessalWorkspaceTabsModel::TessalWorkspaceTabsModel(QObject* parent) : QObject(parent) {
    conversationTabID_ = Uuid::random();
    selectedID_ = conversationTabID_;
    tabs_.push_back(conversationTab(conversationTabID_));
}

// Returns a copy, which stays valid when the tabs change.
TessalWorkspaceTab TessalWorkspaceTabsModel::selectedTab() const {
    if (const auto* found = tab(selectedID_)) return *found;
    return conversationTab(conversationTabID_);
}

// The pointer leads into the vector: opening or closing a tab can invalidate it, so don't keep it
// across such a call.
const TessalWorkspaceTab* TessalWorkspaceTabsModel::tab(const Uuid& id) const {
    auto found = std::find_if(tabs_.begin(), tabs_.end(), [&](const auto& tab) { return tab.id == id; });
    return found == tabs_.end() ? nullptr : &*found;
}

void TessalWorkspaceTabsModel::setErrorMessage(std::optional<TessalShownText> message) {
    // Clearing an absent message is silent, which lets each successful action clear without a
    // check. Setting the same message again does emit.
    if (!errorMessage_ && !message) return;
    errorMessage_ = std::move(message);
    emit errorMessageChanged();
}

void TessalWorkspaceTabsModel::languageChanged() {
    // The tabs themselves are unchanged; the signal makes listeners read shownTitle again.
    emit tabsChanged();
    if (errorMessage_) emit errorMessageChanged();
}

// Emits even when id is already selected, and does not check that the tab exists; callers do that.
void TessalWorkspaceTabsModel::setSelected(const Uuid& id) {
    selectedID_ = id;
    emit selectionChanged();
}

bool TessalWorkspaceTabsModel::refuseAtLimit() {
    // The conversation tab counts: with it and 23 others the size is 24 and the next tab is
    // refused.
    if (tabs_.size() < maximumTabs) return false;
    setErrorMessage(TessalShownText::key("browserTabLimit", "Close a tab before opening another."));
    return true;
}

std::optional<Uuid> TessalWorkspaceTabsModel::newTab() {
    if (refuseAtLimit()) return std::nullopt;
    const Uuid id = Uuid::random();
    tabs_.push_back({id, {TessalWorkspaceTabLocation::Kind::home, {}, {}}, "New tab", kNewTabKey});
    emit tabsChanged();
    setSelected(id);
    setErrorMessage(std::nullopt);
    return id;
}

bool TessalWorkspaceTabsModel::select(const Uuid& id) {
    if (!tab(id)) return false;
    setSelected(id);
    setErrorMessage(std::nullopt);
    return true;
}

bool TessalWorkspaceTabsModel::close(const Uuid& id) {
    auto found = std::find_if(tabs_.begin(), tabs_.end(), [&](const auto& tab) { return tab.id == id; });
    if (found == tabs_.end() || found->location.kind == TessalWorkspaceTabLocation::Kind::conversation) return false;
    const auto index = static_cast<std::size_t>(found - tabs_.begin());
    tabs_.erase(found);
    emit tabsChanged();
    // The tab that slid into the gap is selected, or the new last one. Of three tabs, closing
    // index 1 selects the former index 2; closing index 2 gives min(2, 1) = 1. The subtraction
    // can't wrap, because the conversation tab remains.
    if (selectedID_ == id) setSelected(tabs_[std::min(index, tabs_.size() - 1)].id);
    setErrorMessage(std::nullopt);
    return true;
}

std::optional<Uuid> TessalWorkspaceTabsModel::openWebsite(const std::string& url, bool selectTab) {
    // A refused address returns without an error message; wording one is left to the caller.
    if (!TessalWorkspaceAddress::isAllowedWebsite(url)) return std::nullopt;
    if (refuseAtLimit()) return std::nullopt;
    const Uuid id = Uuid::random();
    tabs_.push_back({id, {TessalWorkspaceTabLocation::Kind::website, url, {}}, hostName(url)});
    emit tabsChanged();
    if (selectTab) setSelected(id);
    setErrorMessage(std::nullopt);
    return id;
}

bool TessalWorkspaceTabsModel::navigate(const std::string& url, const Uuid& id) {
    if (!TessalWorkspaceAddress::isAllowedWebsite(url)) return false;
    auto found = std::find_if(tabs_.begin(), tabs_.end(), [&](const auto& tab) { return tab.id == id; });
    if (found == tabs_.end()) return false;
    // Website and home tabs may navigate. A home tab becomes a website tab under the same
    // identifier, so what is filed under that identifier still belongs to it.
    if (found->location.kind == TessalWorkspaceTabLocation::Kind::page ||
        found->location.kind == TessalWorkspaceTabLocation::Kind::conversation)
        return false;
    found->location = {TessalWorkspaceTabLocation::Kind::website, url, {}};
    found->title = hostName(url);
    // Needed for a former home tab, whose "New tab" key would otherwise hide the host name.
    found->titleKey.clear();
    emit tabsChanged();
    setErrorMessage(std::nullopt);
    return true;
}

std::optional<Uuid> TessalWorkspaceTabsModel::openPage(const TessalWorkspacePage& page) {
    auto found = std::find_if(tabs_.begin(), tabs_.end(), [&](const auto& tab) {
        return tab.location.kind == TessalWorkspaceTabLocation::Kind::page && tab.location.pageID == page.id;
    });
    // A page has at most one tab. This comes before the limit check, so a page already open can be
    // shown again with all 24 tabs in use.
    if (found != tabs_.end()) {
        setPageTitle(*found, page);
        // Copied before the signal, since a listener that changes the tabs would invalidate the
        // iterator.
        const Uuid id = found->id;
        emit tabsChanged();
        setSelected(id);
        setErrorMessage(std::nullopt);
        return id;
    }
    if (refuseAtLimit()) return std::nullopt;
    const Uuid id = Uuid::random();
    TessalWorkspaceTab opened{id, {TessalWorkspaceTabLocation::Kind::page, {}, page.id}, {}, {}};
    setPageTitle(opened, page);
    tabs_.push_back(std::move(opened));
    emit tabsChanged();
    setSelected(id);
    setErrorMessage(std::nullopt);
    return id;
}

// Takes over where a website tab has arrived. Unlike navigate it refuses a home tab, and it leaves
// the selection and the error message as they are.
bool TessalWorkspaceTabsModel::updateWebsiteLocation(const TessalWorkspaceWebsiteUpdate& update) {
    if (!TessalWorkspaceAddress::isAllowedWebsite(update.url)) return false;
    auto found = std::find_if(tabs_.begin(), tabs_.end(), [&](const auto& tab) { return tab.id == update.tabID; });
    if (found == tabs_.end() || found->location.kind != TessalWorkspaceTabLocation::Kind::website) return false;
    found->location.url = update.url;
    const std::string title = text::trimmed(update.title.value_or(""));
    // A missing or blank title falls back to the host; a longer one is cut at 160 graphemes, so no
    // visible character is split.
    found->title = title.empty() ? hostName(update.url) : text::graphemePrefix(title, 160);
    emit tabsChanged();
    return true;
}

void TessalWorkspaceTabsModel::updatePageTitle(const TessalWorkspacePage& page) {
    bool changedAny = false;
    for (auto& tab : tabs_)
        if (tab.location.kind == TessalWorkspaceTabLocation::Kind::page && tab.location.pageID == page.id) {
            setPageTitle(tab, page);
            changedAny = true;
        }
    if (changedAny) emit tabsChanged();
}

// An empty title brings back the keyed "Conversation"; any other is stored without a key and so is
// not translated.
void TessalWorkspaceTabsModel::updateConversationTitle(const std::string& title) {
    for (auto& tab : tabs_)
        if (tab.id == conversationTabID_)
            tab = title.empty() ? conversationTab(tab.id) : TessalWorkspaceTab{tab.id, tab.location, title, {}};
    emit tabsChanged();
}

}  // namespace tessal
