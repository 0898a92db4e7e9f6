/*
 * Holds the state of the plugin pages (section, search, filter, selection, and the profiles being
 * edited or removed) and derives from it the rows and maps the views read. Setters store a value
 * and signal only real changes; the search, filter and selection signals, like those of the
 * connections model, lead to updateRows, which rebuilds everything derived. Requests arrive as id
 * texts and are resolved against the saved profiles or parsed before the model is called. Calls
 * that connect, change, remove or refresh go out only while canManage allows them.
 */
#include "TessalApp/Integrations/TessalPluginsPresentation.h"

#include <algorithm>
#include <functional>

#include "Platform/Collation.h"
#include "Platform/Immortal.h"
#include "Platform/Text.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalLanguageChanges.h"
#include "TessalApp/Integrations/MCPConnectionsModel.h"
#include "TessalApp/Integrations/TessalCatalogPresets.h"
#include "TessalApp/Integrations/TessalKeyedRowsModel.h"
#include "TessalApp/Integrations/TessalPluginItem.h"
#include "TessalApp/Workspace/TessalWorkspaceState.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgePaths.h"
#include "TessalLocalization/TessalResourceLanguage.h"

namespace tessal {

namespace {

std::string pluginsString(std::string_view key, std::string_view fallback) {
    return TessalAppText::string(key, fallback);
}
QString pluginsText(std::string_view key, std::string_view fallback) {
    return QString::fromStdString(pluginsString(key, fallback));
}

std::string pluginsLanguage() { return std::string(toRaw(resolved(tessalResourceLanguageSelection()))); }

// The interface language's collator at `strength`, made again only when the language
// changes: making one costs far more than a comparison.
const locale::Collation& pluginsCollation(locale::Collation::Strength strength) {
    static auto& search = immortal<std::optional<locale::Collation>>();
    static auto& order = immortal<std::optional<locale::Collation>>();
    // Each strength in use has its own slot, so searching and sorting in turn do not evict each
    // other. Only the language is compared below, so a third strength would need a slot of its
    // own. The slots are shared and not locked, so call this from one thread.
    auto& kept = strength == locale::Collation::Strength::tertiary ? search : order;
    const std::string language = pluginsLanguage();
    if (!kept || kept->language() != language) kept.emplace(language, strength);
    return *kept;
}

// For texts on display only; ids go to the views unchanged because they come back as arguments.
QString shown(const std::string& text) { return QString::fromStdString(MCPConnectionsModel::displayName(text)); }

// The id becomes the key in catalogMatches. The name and summary are fallbacks for their keys, and
// the search reads both in the interface language.
struct CatalogEntry {
    const char* id;
    const char* nameKey;
    const char* name;
    const char* summaryKey;
    const char* summary;
};

constexpr CatalogEntry kCatalog[] = {
    {"penpot", "pluginsPenpotName", "Penpot", "pluginsPenpotSummary", "Read and update your designs"},
    {"custom", "pluginsCustomName", "Custom MCP server", "pluginsCustomSummary", "Connect your own tools and services"},
    {"codex", "pluginsCodexName", "Codex plugins", "pluginsCodexSummary",
     "Browse this computer’s Codex plugin cache and prepare compatible connections. Requires Python 3."},
    {"agent", "pluginsAgentBridgeName", "Claude & Codex bridge", "pluginsAgentBridgeSummary",
     "Bring local skills and cached plugins into your agent tasks"},
};

}  // namespace

// The names listed for each model must agree with the keys of the maps that updateRows and
// updateTools build for it.
TessalPluginsPresentation::TessalPluginsPresentation(QObject* parent)
    : QObject(parent),
      installedRows_(new TessalKeyedRowsModel(
          {"id", "name", "status", "busy", "connected", "enabled", "isPenpot", "detail"}, this)),
      sidebarRows_(new TessalKeyedRowsModel({"id", "name", "isPenpot", "connected"}, this)),
      tools_(new TessalKeyedRowsModel({"id", "name", "description", "hasDescription", "readOnly", "access"}, this)) {
    // The editor window hands this object to MCPConnectionEditorState::beginWith.
    qRegisterMetaType<TessalPluginsPresentation*>();
    // These connections are why the setters only store and signal: the rows are already rebuilt
    // when the signal returns.
    connect(this, &TessalPluginsPresentation::searchChanged, this, &TessalPluginsPresentation::updateRows);
    connect(this, &TessalPluginsPresentation::filterChanged, this, &TessalPluginsPresentation::updateRows);
    connect(this, &TessalPluginsPresentation::selectionChanged, this, &TessalPluginsPresentation::updateRows);
    connect(this, &TessalPluginsPresentation::catalogErrorChanged, this, &TessalPluginsPresentation::messagesChanged);
    // The error is kept as a shown text and turned into words when read, so after a language
    // change it only has to be announced again. That signal also raises messagesChanged.
    connect(&TessalLanguageChanges::instance(), &TessalLanguageChanges::languageChanged, this, [this] {
        if (catalogError_) emit catalogErrorChanged();
    });
    // Runs once without a model, so that the catalogue matches are filled before a view first
    // reads them.
    updateRows();
}

TessalPluginsPresentation::~TessalPluginsPresentation() = default;

MCPConnectionsModel* TessalPluginsPresentation::connections() const { return connections_; }

void TessalPluginsPresentation::setConnections(MCPConnectionsModel* connections) {
    if (connections_ == connections) return;
    // Drops every connection from the old model to this object; otherwise its signals would go on
    // rebuilding rows for a model no longer shown.
    if (connections_) disconnect(connections_, nullptr, this, nullptr);
    connections_ = connections;
    if (connections_) {
        connect(connections_, &MCPConnectionsModel::profilesChanged, this, [this] {
            // Runs before the rebuild so that a deleted profile does not stay selected. If it
            // clears the selection, that signal has already rebuilt the rows; the call below is
            // for when the selection stays.
            if (connections_) reconcileSelection(connections_->profiles());
            updateRows();
        });
        connect(connections_, &MCPConnectionsModel::statusesChanged, this, &TessalPluginsPresentation::updateRows);
        connect(connections_, &MCPConnectionsModel::toolsChanged, this, &TessalPluginsPresentation::updateRows);
        connect(connections_, &MCPConnectionsModel::errorChanged, this, &TessalPluginsPresentation::messagesChanged);
    }
    // Rebuilt before the signals, so that listeners read rows of the new model.
    updateRows();
    emit connectionsChanged();
    emit messagesChanged();
}

TessalWorkspaceState* TessalPluginsPresentation::workspace() const { return workspace_; }

void TessalPluginsPresentation::setWorkspace(TessalWorkspaceState* workspace) {
    if (workspace_ == workspace) return;
    // Only stored: addAgentCatalog reads the project directory when it is called, so a later
    // change of directory needs no signal here.
    workspace_ = workspace;
    emit connectionsChanged();
}

// True without a model as well, so methods that go on to use connections_ must test it separately.
bool TessalPluginsPresentation::canManage() const { return !connections_ || connections_->canManage(); }

void TessalPluginsPresentation::setSection(TessalCustomizeSection section) {
    if (section_ == section) return;
    section_ = section;
    emit sectionChanged();
}

void TessalPluginsPresentation::setSectionIndex(int index) {
    // Only 1 means skills; any other index, -1 included, gives plugins.
    setSection(index == 1 ? TessalCustomizeSection::skills : TessalCustomizeSection::plugins);
}

void TessalPluginsPresentation::setSearchQuery(const QString& query) {
    if (searchQuery_ == query) return;
    // Stored before the selection is cleared, because that signal rebuilds the rows at once and
    // reads this query.
    searchQuery_ = query;
    // Typing a search returns from a detail page to the list.
    setSelected(std::nullopt);
    emit searchChanged();
    // Needed even when updateRows finds the matches unchanged: going from "" to " " still matches
    // everything after trimming, but showsEmptyBody tests the untrimmed text and turns false.
    emit catalogChanged();
}

void TessalPluginsPresentation::setFilter(TessalPluginFilter filter) {
    if (filter_ == filter) return;
    filter_ = filter;
    emit filterChanged();
    // Going from installed to connected leaves every catalogue match false, so updateRows
    // announces nothing and this is the only catalogChanged.
    emit catalogChanged();
}

void TessalPluginsPresentation::setFilterIndex(int index) {
    setFilter(index == 1   ? TessalPluginFilter::installed
              : index == 2 ? TessalPluginFilter::connected
                           : TessalPluginFilter::all);
}

void TessalPluginsPresentation::setSelected(std::optional<Uuid> id) {
    if (selected_ == id) return;
    selected_ = id;
    emit selectionChanged();
}

void TessalPluginsPresentation::setCatalogError(std::optional<TessalShownText> error) {
    // Compares the words shown, not the keys, and must come before the move, which takes the
    // content of `error`. An error with the same words replaces the old one silently.
    const bool same = error ? catalogError() == error->text() : !catalogError_;
    catalogError_ = std::move(error);
    if (!same) emit catalogErrorChanged();
}

void TessalPluginsPresentation::select(const Uuid& id) {
    setSection(TessalCustomizeSection::plugins);
    // An error left by a failed catalogue action would otherwise stay above the plugin just
    // opened.
    setCatalogError(std::nullopt);
    setSelected(id);
}

void TessalPluginsPresentation::select(const QString& id) {
    // A text that is not an id is ignored and the selection stays as it is.
    if (const auto parsed = Uuid::parse(id.toStdString())) select(*parsed);
}

void TessalPluginsPresentation::showAll() {
    setSection(TessalCustomizeSection::plugins);
    setCatalogError(std::nullopt);
    // Not left to setSearchQuery, which returns early when the query is already empty and then
    // would not clear the selection.
    setSelected(std::nullopt);
    setFilter(TessalPluginFilter::all);
    setSearchQuery(QString());
}

void TessalPluginsPresentation::edit(std::optional<MCPConnectionProfile> profile) {
    // Whole profiles are compared, so opening the editor again on an identical profile sends no
    // signal, and neither does closing a closed editor.
    if (editing_ == profile) return;
    editing_ = std::move(profile);
    emit editingChanged();
}

void TessalPluginsPresentation::addConnection() {
    setCatalogError(std::nullopt);
    MCPConnectionProfile profile;
    // The new profile exists only in the editing state at this point; the connections model is not
    // touched.
    profile.id = Uuid::random();
    edit(profile);
}

void TessalPluginsPresentation::addPenpot() {
    setCatalogError(std::nullopt);
    edit(MCPConnectionProfile::penpot());
}

void TessalPluginsPresentation::addCodexCatalog(const std::optional<std::filesystem::path>& scriptURL) {
    auto profile = TessalCodexCatalogPreset::makeProfile(scriptURL);
    // On failure only the error changes: the editor does not open, and a profile already being
    // edited stays.
    if (!profile) {
        return setCatalogError(TessalShownText::key(
            "pluginsCodexUnavailable",
            "The Codex catalog helper or a trusted python3 is missing. Reinstall Tessal with its helper scripts."));
    }
    setCatalogError(std::nullopt);
    edit(profile);
}

void TessalPluginsPresentation::addAgentCatalog(const std::optional<std::filesystem::path>& projectDirectory,
                                                const std::optional<std::filesystem::path>& scriptURL) {
    auto profile = TessalAgentCatalogPreset::makeProfile(scriptURL, TessalChromeBridgePaths::home(), projectDirectory);
    if (!profile) {
        return setCatalogError(TessalShownText::key(
            "pluginsAgentBridgeUnavailable",
            "The Claude & Codex bridge or a trusted python3 is missing. Reinstall Tessal with its helper scripts."));
    }
    setCatalogError(std::nullopt);
    edit(profile);
}

void TessalPluginsPresentation::addCodexCatalog() { addCodexCatalog(TessalCodexCatalogPreset::bundledScriptURL()); }

void TessalPluginsPresentation::addAgentCatalog() {
    std::optional<std::filesystem::path> project;
    // Without a workspace the project stays absent, and the preset is asked for a profile without
    // one.
    if (workspace_) project = workspace_->workspaceURL();
    addAgentCatalog(project, TessalAgentCatalogPreset::bundledScriptURL());
}

// Returns a copy, so the editor and the removal question keep their profile even if the model's
// list changes meanwhile. Empty for a malformed id, an unknown id or no model.
std::optional<MCPConnectionProfile> TessalPluginsPresentation::savedProfile(const QString& id) const {
    const auto parsed = Uuid::parse(id.toStdString());
    if (!parsed || !connections_) return std::nullopt;
    for (const auto& profile : connections_->profiles())
        if (profile.id == *parsed) return profile;
    return std::nullopt;
}

void TessalPluginsPresentation::editConnection(const QString& id) {
    if (auto profile = savedProfile(id)) edit(profile);
}

void TessalPluginsPresentation::closeEditor() { edit(std::nullopt); }

void TessalPluginsPresentation::requestRemoval(const QString& id) {
    auto profile = savedProfile(id);
    if (!profile) return;
    // First of two steps: nothing is removed until confirmRemoval, and the copy kept here supplies
    // the name for the question.
    removing_ = profile;
    emit removingChanged();
}

void TessalPluginsPresentation::cancelRemoval() {
    if (!removing_) return;
    removing_.reset();
    emit removingChanged();
}

void TessalPluginsPresentation::confirmRemoval() {
    // The right to manage is tested now, since it may have changed after the question was asked.
    // The question closes in either case, and only after the call, because the id passed belongs
    // to removing_.
    if (removing_ && connections_ && canManage()) connections_->remove(removing_->id);
    cancelRemoval();
}

void TessalPluginsPresentation::refresh() {
    if (!connections_ || !canManage()) return;
    connections_->refreshProfiles();
    // Done here as well, so that dropping a vanished selection does not depend on the refresh
    // sending profilesChanged.
    reconcileSelection(connections_->profiles());
}

void TessalPluginsPresentation::pageClosed() {
    closeEditor();
    cancelRemoval();
}

void TessalPluginsPresentation::connectProfile(const QString& id) {
    if (auto profile = savedProfile(id); profile && canManage()) connections_->connect(*profile);
}

void TessalPluginsPresentation::disconnectProfile(const QString& id) {
    // Needs only a well-formed id, not a saved profile, so a connection can be closed even when
    // its profile has left the list.
    const auto parsed = Uuid::parse(id.toStdString());
    if (parsed && connections_ && canManage()) connections_->disconnect(*parsed);
}

void TessalPluginsPresentation::setProfileEnabled(const QString& id, bool enabled) {
    auto profile = savedProfile(id);
    // A change requested while the connection is busy is dropped, not queued.
    if (!profile || !canManage() || connections_->busy().count(profile->id)) return;
    if (profile->enabled != enabled) connections_->setEnabled(enabled, *profile);
}

bool TessalPluginsPresentation::matchesSearch(const std::string& name, const std::string& detail) const {
    // Outer spaces do not count: " fig " searches for "fig", and spaces alone match everything.
    // The name or the detail is enough for a match.
    const std::string query = searchQuery_.trimmed().toStdString();
    if (query.empty()) return true;
    const auto& collation = pluginsCollation(locale::Collation::Strength::tertiary);
    return collation.contains(name, query) || collation.contains(detail, query);
}

std::vector<MCPConnectionProfile> TessalPluginsPresentation::visibleProfiles(
    const std::vector<MCPConnectionProfile>& profiles, const std::set<Uuid>& connectedIDs) const {
    std::vector<MCPConnectionProfile> kept;
    for (const auto& profile : profiles) {
        // Only the connected filter narrows the list. Installed gives the same rows as all, and
        // differs in that updateRows then hides the catalogue.
        if (filter_ == TessalPluginFilter::connected && !connectedIDs.count(profile.id)) continue;
        if (!matchesSearch(profile.name, TessalPluginItem{profile}.detail())) continue;
        kept.push_back(profile);
    }
    // At secondary strength, names that differ only in case compare equal, and the stable sort
    // then keeps them in their saved order, so such rows do not change places between rebuilds.
    const auto& collation = pluginsCollation(locale::Collation::Strength::secondary);
    std::stable_sort(kept.begin(), kept.end(),
                     [&collation](const auto& a, const auto& b) { return collation.compare(a.name, b.name) < 0; });
    return kept;
}

void TessalPluginsPresentation::reconcileSelection(const std::vector<MCPConnectionProfile>& profiles) {
    if (!selected_) return;
    const bool present =
        std::any_of(profiles.begin(), profiles.end(), [this](const auto& profile) { return profile.id == *selected_; });
    // The signal this sends rebuilds the rows, which closes the detail view.
    if (!present) setSelected(std::nullopt);
}

QString TessalPluginsPresentation::accessDescription(bool readOnly, bool canReviewWrites) {
    // Read-only wins whatever the access. A tool that may write needs review if the connection
    // asks for writes, and is otherwise unavailable.
    if (readOnly) return pluginsText("pluginsServerReadOnly", "Server reports read-only");
    if (canReviewWrites) return pluginsText("pluginsWriteReview", "Review required");
    return pluginsText("pluginsUnavailableReadOnly", "Unavailable with Read only access");
}

// Rebuilds everything derived from the current state, whatever the cause. Several signals may lead
// here for one change; comparing with the kept values before signalling keeps the repeated runs
// quiet.
void TessalPluginsPresentation::updateRows() {
    // Stands in when there is no model. The loops and lambdas below then never run for a profile,
    // which is why they use connections_ without testing it.
    const std::vector<MCPConnectionProfile> none;
    const auto& profiles = connections_ ? connections_->profiles() : none;
    std::set<Uuid> connected;
    for (const auto& profile : profiles)
        if (connections_->isConnected(profile.id)) connected.insert(profile.id);

    auto status = [this](const MCPConnectionProfile& profile) {
        // Being disabled comes before any status the model still holds; with neither, the
        // connection is shown as ready.
        if (!profile.enabled) return pluginsText("pluginsDisabled", "Disabled");
        if (const auto shown = connections_->status(profile.id)) return QString::fromStdString(*shown);
        return pluginsText("pluginsReady", "Ready to connect");
    };
    // Shared by the list and the detail view, which adds its own members, so the two cannot
    // disagree on status or name.
    auto row = [&](const MCPConnectionProfile& profile) {
        const TessalPluginItem item{profile};
        return QVariantMap{{"id", QString::fromStdString(profile.id.text())},
                           {"name", shown(profile.name)},
                           {"status", status(profile)},
                           {"busy", connections_->busy().count(profile.id) > 0},
                           {"connected", connected.count(profile.id) > 0},
                           {"enabled", profile.enabled},
                           {"isPenpot", item.isPenpot()},
                           {"detail", shown(item.detail())}};
    };
    std::vector<QVariantMap> installed;
    for (const auto& profile : visibleProfiles(profiles, connected)) installed.push_back(row(profile));
    installedRows_->synchronize(installed);

    // The sidebar takes every saved profile in saved order, untouched by search and filter.
    std::vector<QVariantMap> sidebar;
    for (const auto& profile : profiles)
        sidebar.push_back(QVariantMap{{"id", QString::fromStdString(profile.id.text())},
                                      {"name", shown(profile.name)},
                                      {"isPenpot", TessalPluginItem{profile}.isPenpot()},
                                      {"connected", connected.count(profile.id) > 0}});
    sidebarRows_->synchronize(sidebar);

    QVariantMap selectedView;
    // Looked up among all profiles rather than the visible ones, so a filter that hides the
    // selected row does not empty its detail view.
    const auto selected = std::find_if(profiles.begin(), profiles.end(),
                                       [this](const auto& profile) { return selected_ && profile.id == *selected_; });
    if (selected != profiles.end()) {
        const TessalPluginItem item{*selected};
        selectedView = row(*selected);
        QStringList arguments;
        for (const auto& argument : selected->arguments) arguments.push_back(shown(argument));
        selectedView.insert({{"transportTitle", QString::fromStdString(item.transportTitle())},
                             {"permissionTitle", QString::fromStdString(item.permissionTitle())},
                             {"askForWrites", selected->permission == MCPPermission::askForWrites},
                             {"isLocal", selected->transport == MCPTransport::stdio},
                             {"arguments", arguments.join(QStringLiteral("\n"))}});
    }
    if (selectedView != selectedView_) {
        selectedView_ = selectedView;
        emit selectedProfileChanged();
    }
    // Must follow the update of selectedView_, from which updateTools reads whether writes can be
    // reviewed.
    updateTools();

    // Every entry gets a value, even when it is false: with another filter than all, the four ids
    // are present and none matches.
    QVariantMap matches;
    for (const auto& entry : kCatalog)
        matches.insert(QString::fromUtf8(entry.id), filter_ == TessalPluginFilter::all &&
                                                        matchesSearch(pluginsString(entry.nameKey, entry.name),
                                                                      pluginsString(entry.summaryKey, entry.summary)));
    // A status change alone leaves the catalogue as it is: nothing to announce.
    const int count = static_cast<int>(profiles.size());
    if (matches == matches_ && count == catalogCount_) return;
    // Both are stored before the signal, so that a listener reads the new values.
    matches_ = matches;
    catalogCount_ = count;
    emit catalogChanged();
}

void TessalPluginsPresentation::updateTools() {
    const QVariantList leftOut = connections_ && selected_
                                     ? connections_->leftOutToolsView(QString::fromStdString(selected_->text()))
                                     : QVariantList();
    if (leftOut != leftOutTools_) {
        leftOutTools_ = leftOut;
        emit leftOutToolsChanged();
    }
    std::vector<QVariantMap> rows;
    // Identifies the list on show. It stays empty when nothing is selected or the model has no
    // tools for the connection, and the table is then emptied once.
    QString key;
    if (connections_ && selected_) {
        const auto found = connections_->tools().find(*selected_);
        // Without a selected view the value is missing and reads as false, so tools that write are
        // shown as unavailable.
        const bool canReview = selectedView_.value("askForWrites").toBool();
        if (found != connections_->tools().end()) {
            rows.reserve(found->second.size());
            for (const auto& tool : found->second) {
                QString description = QString::fromStdString(text::sanitizeUtf8(tool.description.value_or("")));
                // The limit counts UTF-16 units before the ellipsis, so a shortened text is one
                // longer than the limit.
                if (description.size() > maximumDescriptionCharacters)
                    description = description.left(maximumDescriptionCharacters) + QStringLiteral("…");
                // The id keeps the raw tool name, while the name is its display form.
                // hasDescription is also true for a description that is present but empty.
                rows.push_back(QVariantMap{{"id", QString::fromStdString(tool.name)},
                                           {"name", shown(tool.name)},
                                           {"description", description},
                                           {"hasDescription", tool.description.has_value()},
                                           {"readOnly", tool.isReadOnly()},
                                           {"access", accessDescription(tool.isReadOnly(), canReview)}});
            }
            std::size_t names = 0;
            // The order of the names counts: hashes 2 and 3 give 2 * 31 + 3 = 65, but 3 and 2 give
            // 95. Overflow simply wraps, as the type is unsigned.
            for (const auto& tool : found->second) names = names * 31 + std::hash<std::string>{}(tool.name);
            // The last letter is part of the key because the access texts depend on the
            // permission: changing it must replace the rows although the tools are the same. A
            // connection with no tools still has its id here, so its key is not empty.
            key = QString::fromStdString(selected_->text()) + QString::number(names) +
                  (canReview ? QStringLiteral("w") : QStringLiteral("r"));
        }
    }
    // A server's list changes only as a whole (a new connection), so it is replaced
    // whole; a status change of the connection leaves it alone.
    if (key == toolsKey_) return;
    toolsKey_ = key;
    tools_->reset(std::move(rows));
}

QString TessalPluginsPresentation::selectedIDText() const {
    return selected_ ? QString::fromStdString(selected_->text()) : QString();
}
QVariantMap TessalPluginsPresentation::selectedProfileView() const { return selectedView_; }
QString TessalPluginsPresentation::editingIDText() const {
    return editing_ ? QString::fromStdString(editing_->id.text()) : QString();
}
QVariantMap TessalPluginsPresentation::removingView() const {
    if (!removing_) return {};
    return {{"id", QString::fromStdString(removing_->id.text())}, {"name", shown(removing_->name)}};
}
QString TessalPluginsPresentation::catalogErrorText() const {
    return QString::fromStdString(catalogError().value_or(""));
}
void TessalPluginsPresentation::setCatalogErrorText(const QString& text) {
    // An empty text clears the error, mirroring catalogErrorText, which gives an empty text when
    // there is none.
    setCatalogError(text.isEmpty() ? std::nullopt : std::optional<std::string>(text.toStdString()));
}
QString TessalPluginsPresentation::errorMessage() const {
    // The page's own error hides that of the model, which shows again once this one is cleared.
    if (catalogError_) return QString::fromStdString(catalogError_->text());
    return connections_ ? connections_->errorText() : QString();
}
QObject* TessalPluginsPresentation::installedRows() const { return installedRows_; }
QObject* TessalPluginsPresentation::sidebarRows() const { return sidebarRows_; }
QObject* TessalPluginsPresentation::tools() const { return tools_; }
QVariantMap TessalPluginsPresentation::catalogMatches() const { return matches_; }
bool TessalPluginsPresentation::hasMatchingCatalog() const {
    // Always false while a filter other than all is set, since updateRows then marks every entry
    // as not matching.
    return std::any_of(matches_.cbegin(), matches_.cend(), [](const QVariant& value) { return value.toBool(); });
}
// Counts the saved profiles, not the rows left by search and filter.
int TessalPluginsPresentation::profileCount() const {
    return connections_ ? static_cast<int>(connections_->profiles().size()) : 0;
}
QString TessalPluginsPresentation::emptyTitle() const {
    // With no profiles and no search this invites a first connection; with no profiles and "x"
    // typed, it reports that nothing matches.
    if (showsEmptyBody()) return pluginsText("pluginsEmptyTitle", "Connect your first plugin");
    return pluginsText("pluginsNoResults", "No matching plugins");
}
bool TessalPluginsPresentation::showsEmptyBody() const { return profileCount() == 0 && searchQuery_.isEmpty(); }

}  // namespace tessal
