/*
 * Loads the local skills on a worker and turns the resulting inventory into rows and detail for
 * the view. show and refresh lead to load, whose worker posts its result through the executor to
 * finishLoad; that stores the inventory and calls publish, which rebuilds the rows and signals the
 * change. The search and filter setters go straight to publish. A counter, generation_, ties the
 * steps together: load, hide and setInventory raise it, and a result carrying an older number is
 * dropped.
 */
#include "TessalApp/Integrations/TessalSkillsPresentation.h"

#include <QPointer>
#include <algorithm>

#include "Platform/Error.h"
#include "Platform/MainExecutor.h"
#include "Platform/Text.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalCore/Skills/TessalSkillDiscovery.h"
#include "TessalCore/Skills/TessalSkillDiscoveryLimits.h"

namespace tessal {

// Leaves the executor empty, so load returns at once and an inventory can arrive through
// setInventory alone.
TessalSkillsPresentation::TessalSkillsPresentation(QObject* parent)
    : TessalSkillsPresentation(Collaborators{}, parent) {}

TessalSkillsPresentation::TessalSkillsPresentation(Collaborators collaborators, QObject* parent)
    : QObject(parent),
      executor_(std::move(collaborators.executor)),
      homeDirectory_(std::move(collaborators.homeDirectory)),
      loader_(collaborators.loader ? std::move(collaborators.loader) : Loader(&TessalSkillsPresentation::discover)),
      reveal_(std::move(collaborators.reveal)),
      rows_(new TessalSkillRows(this)) {}

// Asks the worker to stop but does not wait for it. The worker holds its own copies of the loader,
// roots and executor, and its posted result checks a QPointer before touching this object.
TessalSkillsPresentation::~TessalSkillsPresentation() {
    if (loadStop_) loadStop_->request_stop();
}

TessalSkillInventory TessalSkillsPresentation::discover(const std::vector<TessalSkillRoot>& roots) {
    return TessalSkillDiscovery(TessalSkillDiscoveryLimits::standard()).discover(roots);
}

// When two roots name the same folder, the first one stays, together with its source and scope.
std::vector<TessalSkillRoot> TessalSkillsPresentation::roots(
    const std::optional<std::filesystem::path>& projectDirectory) const {
    std::vector<TessalSkillRoot> unique;
    for (auto& root : TessalSkillRoot::local(homeDirectory_, projectDirectory))
        if (std::none_of(unique.begin(), unique.end(),
                         [&](const TessalSkillRoot& taken) { return taken.directoryURL == root.directoryURL; }))
            unique.push_back(std::move(root));
    return unique;
}

// A changed query clears the selection even if that skill would still be listed. Setting the same
// text again returns early and so keeps it.
void TessalSkillsPresentation::setSearchQuery(const QString& query) {
    auto text = query.toStdString();
    if (text == searchQuery_) return;
    searchQuery_ = std::move(text);
    selectedSkillID_.reset();
    publish();
}

void TessalSkillsPresentation::setFilter(TessalSkillFilter filter) {
    if (filter == filter_) return;
    filter_ = filter;
    selectedSkillID_.reset();
    publish();
}

// Looks the index up in allSkillFilters, while filterIndex returns the enum's own value; the two
// orders must agree for the property to read back what was written.
void TessalSkillsPresentation::setFilterIndex(int index) {
    if (index < 0 || index >= static_cast<int>(allSkillFilters.size())) return;
    setFilter(allSkillFilters[static_cast<std::size_t>(index)]);
}

void TessalSkillsPresentation::selectSkill(std::optional<std::string> id) {
    if (id == selectedSkillID_) return;
    selectedSkillID_ = std::move(id);
    emit changed();
}

// The empty string stands for no selection, matching what selectedSkillIDView returns.
void TessalSkillsPresentation::setSelectedSkillID(const QString& id) {
    selectSkill(id.isEmpty() ? std::nullopt : std::optional(id.toStdString()));
}

std::vector<TessalLocalSkill> TessalSkillsPresentation::visibleSkills() const {
    std::vector<TessalLocalSkill> visible;
    if (!inventory_) return visible;
    const auto query = text::trimmed(searchQuery_);
    for (const auto& skill : inventory_->skills) {
        if (!TessalSkillLabels::admits(filter_, skill.root.source)) continue;
        // A skill stays if any one of name, description or path contains the query; a query of
        // blanks trims to nothing and excludes none.
        if (!query.empty() && !text::containsIgnoringCaseAndAccents(skill.metadata.name, query) &&
            !text::containsIgnoringCaseAndAccents(skill.metadata.description, query) &&
            !text::containsIgnoringCaseAndAccents(skill.fileURL.string(), query))
            continue;
        visible.push_back(skill);
    }
    // Numeric order puts "skill 2" before "skill 10". Paths are normalised for the tie so that
    // composed and decomposed accents sort alike.
    std::stable_sort(visible.begin(), visible.end(), [](const TessalLocalSkill& a, const TessalLocalSkill& b) {
        const int order = text::compareNumeric(a.metadata.name, b.metadata.name);
        if (order != 0) return order < 0;
        return text::nfc(a.fileURL.string()) < text::nfc(b.fileURL.string());
    });
    return visible;
}

std::optional<TessalLocalSkill> TessalSkillsPresentation::selectedSkill() const {
    if (!inventory_ || !selectedSkillID_) return std::nullopt;
    for (const auto& skill : inventory_->skills)
        if (skill.id() == *selectedSkillID_) return skill;
    return std::nullopt;
}

// The rows are replaced before the signal, since emptyTitle and emptyBody read the row count when
// the view asks again.
void TessalSkillsPresentation::publish() {
    // Sections in scope order, each in the sort order of the visible skills.
    auto visible = visibleSkills();
    std::vector<TessalLocalSkill> grouped;
    grouped.reserve(visible.size());
    for (const auto scope : {TessalSkillScope::personal, TessalSkillScope::project, TessalSkillScope::plugin})
        for (auto& skill : visible)
            if (skill.root.scope == scope) grouped.push_back(std::move(skill));
    rows_->setSkills(std::move(grouped));
    emit changed();
}

void TessalSkillsPresentation::show(const QString& projectDirectory) {
    shown_ = true;
    shownProject_ = projectDirectory.isEmpty() ? std::nullopt
                                               : std::optional(std::filesystem::path(projectDirectory.toStdString()));
    const LoadKey key{shownProject_, refreshID_};
    // Calling show twice for one folder starts one load. refresh changes the identity and hide
    // clears the key, so either makes the next call load again.
    if (startedKey_ == key) return;
    startedKey_ = key;
    load(shownProject_);
}

void TessalSkillsPresentation::hide() {
    shown_ = false;
    startedKey_.reset();
    if (loadStop_) loadStop_->request_stop();
    if (loading_) {
        // The cancelled load publishes nothing; the screen keeps what it had.
        ++generation_;
        // Reset here because finishLoad will ignore the outdated generation and never reach its
        // own reset.
        loading_ = false;
        emit changed();
    }
}

void TessalSkillsPresentation::refresh() {
    refreshID_ = Uuid::random();
    emit changed();
    // While hidden, the new identity is just stored.
    if (shown_) show(shownProject_ ? QString::fromStdString(shownProject_->string()) : QString());
}

void TessalSkillsPresentation::load(const std::optional<std::filesystem::path>& projectDirectory) {
    if (!executor_) return;
    if (loadStop_) loadStop_->request_stop();
    // A stop source cannot be reset once stopped, so each load gets a fresh one.
    loadStop_ = std::make_shared<std::stop_source>();
    const auto generation = ++generation_;
    loading_ = true;
    loadFailed_ = false;
    // hasLoaded_ tells "nothing loaded yet" from "loaded without a project", as loadedProject_ is
    // empty in both cases. Another folder's skills must not stay on screen under the new one.
    if (!(hasLoaded_ && loadedProject_ == projectDirectory)) {
        inventory_.reset();
        selectedSkillID_.reset();
    }
    publish();
    // The roots are worked out before the worker starts, so it reads no member of this object; the
    // weak pointer is followed in the posted closure alone.
    startDetachedWork(
        loadStop_->get_token(), [weak = QPointer<TessalSkillsPresentation>(this), executor = executor_,
                                 loader = loader_, roots = roots(projectDirectory), projectDirectory, generation] {
            Loaded loaded;
            try {
                // Cancellation ends the work without a post, so it has to be caught ahead of the
                // general handler. Any other exception leaves the inventory empty, which
                // finishLoad takes as a failure, and the folder list is still delivered.
                loaded.inventory = loader(roots);
            } catch (const CancellationError&) {
                return;
            } catch (...) {
            }
            for (const auto& root : roots) {
                // With an error code, exists reports false for a folder it cannot examine instead
                // of throwing.
                std::error_code error;
                loaded.folders.append(QVariantMap{{"path", QString::fromStdString(root.directoryURL.string())},
                                                  {"exists", std::filesystem::exists(root.directoryURL, error)}});
            }
            executor->post([weak, generation, projectDirectory, loaded = std::move(loaded)]() mutable {
                if (weak) weak->finishLoad(generation, projectDirectory, std::move(loaded));
            });
        });
}

void TessalSkillsPresentation::finishLoad(std::uint64_t generation,
                                          std::optional<std::filesystem::path> projectDirectory, Loaded loaded) {
    // If load 4 is running and hide raises the counter to 5, the late result 4 stops here.
    if (generation != generation_) return;
    loading_ = false;
    folders_ = std::move(loaded.folders);
    // A failed load leaves inventory_ and loadedProject_ alone, so after a failed reload of the
    // same folder the old list remains beside the error flag.
    if (!loaded.inventory) {
        loadFailed_ = true;
        emit changed();
        return;
    }
    inventory_ = std::move(loaded.inventory);
    loadedProject_ = std::move(projectDirectory);
    hasLoaded_ = true;
    // The selection survives a reload of the same folder as long as its skill is still in the new
    // inventory.
    if (selectedSkillID_ && !selectedSkill()) selectedSkillID_.reset();
    publish();
}

void TessalSkillsPresentation::setInventory(TessalSkillInventory inventory) {
    // Outdates a running load; passing the new number on lets this inventory through the check in
    // finishLoad. The folder list is handed back unchanged.
    ++generation_;
    loading_ = false;
    finishLoad(generation_, std::nullopt, Loaded{std::move(inventory), folders_});
}

void TessalSkillsPresentation::reveal(const QString& path) {
    if (reveal_ && !path.isEmpty()) reveal_({path.toStdString()});
}

QVariantList TessalSkillsPresentation::filtersView() const {
    QVariantList filters;
    // Keeps the order of allSkillFilters, so an item's position is the index setFilterIndex
    // expects.
    for (const auto filter : allSkillFilters)
        filters.append(QVariantMap{{"title", QString::fromStdString(TessalSkillLabels::filterTitle(filter))},
                                   {"selected", filter == filter_}});
    return filters;
}

QString TessalSkillsPresentation::emptyTitle() const {
    if (rows_->count() > 0) return {};
    if (loadFailed_ && !inventory_) return {};
    // Tested before the inventory, so a reload whose old list is filtered down to nothing says it
    // is loading, not that nothing matched.
    if (loading_) return QString::fromStdString(TessalAppText::string("skillsLoading", "Looking for local skills…"));
    if (inventory_ && !inventory_->skills.empty())
        return QString::fromStdString(TessalAppText::string("skillsNoResults", "No matching skills"));
    return QString::fromStdString(TessalAppText::string("skillsEmptyTitle", "No local skills found"));
}

QString TessalSkillsPresentation::emptyBody() const {
    // Rules out each case in which emptyTitle gives another answer, so the hint appears just with
    // "No local skills found". A new case there needs one here.
    if (rows_->count() > 0 || (loadFailed_ && !inventory_) || loading_ || (inventory_ && !inventory_->skills.empty()))
        return {};
    return QString::fromStdString(TessalAppText::string(
        "skillsEmptyBody", "Add a SKILL.md inside a Claude or Codex skills folder, then refresh."));
}

QVariantMap TessalSkillsPresentation::selectedSkillView() const {
    const auto skill = selectedSkill();
    if (!skill) return {};
    return {{"name", QString::fromStdString(skill->metadata.name)},
            {"source", QString::fromStdString(TessalSkillLabels::source(skill->root.source))},
            {"scope", QString::fromStdString(TessalSkillLabels::scope(skill->root.scope))},
            {"path", QString::fromStdString(skill->fileURL.string())},
            {"preview", QString::fromStdString(skill->content())},
            {"truncated", skill->isContentTruncated()}};
}

}  // namespace tessal
