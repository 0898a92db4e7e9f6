/*
 * Turns the draft into a slash query, filters the commands by it and loads the skills behind them
 * in the background. updateDraft() sets the query, and visibleCommands() is computed afresh from
 * it on each call; selection, rows and replacement all build on that list, so they agree. load()
 * scans on a worker and posts the result to the executor, where finishLoad() drops it unless its
 * generation is the newest. The worker uses copies and reaches the model only through that post.
 */
#include "TessalApp/Integrations/TessalComposerSkillsModel.h"

#include <QPointer>

#include "Platform/MainExecutor.h"
#include "Platform/Text.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalCore/Skills/TessalSkillDiscovery.h"
#include "TessalCore/Skills/TessalSkillRoot.h"

namespace tessal {
namespace {

bool isCommandCharacter(char32_t scalar) {
    return text::isLetterOrNumber(scalar) || scalar == U'-' || scalar == U'_' || scalar == U':' || scalar == U'.';
}

// Returned as text, since replacementDraft() puts it back and query() needs its byte length, which
// differs from the character count for white space such as U+3000 (three bytes).
std::string leadingWhitespace(std::string_view draft) {
    std::string leading;
    for (char32_t scalar : text::scalars(draft)) {
        if (!text::isWhitespace(scalar)) break;
        leading += text::fromScalar(scalar);
    }
    return leading;
}

QString scopeLabel(TessalSkillScope scope) {
    switch (scope) {
        case TessalSkillScope::personal:
            return QString::fromStdString(TessalAppText::string("skillsPersonal", "Personal"));
        case TessalSkillScope::project:
            return QString::fromStdString(TessalAppText::string("skillsProject", "Project"));
        case TessalSkillScope::plugin:
            return QString::fromStdString(TessalAppText::string("skillsPlugin", "Plugin cache"));
    }
    return {};
}

}  // namespace

TessalComposerSkillsModel::TessalComposerSkillsModel(QObject* parent) : QObject(parent) {}

TessalComposerSkillsModel::TessalComposerSkillsModel(Collaborators collaborators, QObject* parent)
    : QObject(parent),
      executor_(std::move(collaborators.executor)),
      homeDirectory_(std::move(collaborators.homeDirectory)) {}

TessalComposerSkillsModel::~TessalComposerSkillsModel() {
    if (loadStop_) loadStop_->request_stop();
}

// Two spaces and "/com" give "com". A lone "/" gives an empty string, which is still a query and
// shows compact. "/com x" and "/a/b" give none, since a space or a second slash is no command
// character.
std::optional<std::string> TessalComposerSkillsModel::query(std::string_view draft) {
    const auto leading = leadingWhitespace(draft).size();
    const auto rest = draft.substr(leading);
    if (rest.empty() || rest.front() != '/') return std::nullopt;
    const auto typed = rest.substr(1);
    if (!text::isValidUtf8(typed)) return std::nullopt;
    for (char32_t scalar : text::scalars(typed))
        if (!isCommandCharacter(scalar)) return std::nullopt;
    return std::string(typed);
}

std::vector<TessalComposerCommand> TessalComposerSkillsModel::visibleCommands() const {
    std::vector<TessalComposerCommand> visible;
    if (!query_) return visible;
    const auto compact = TessalComposerCommand::compact();
    // The built-in command is also found by its description: with the English text, the query
    // "context" shows it.
    if (query_->empty() || text::containsIgnoringCaseAndAccents(compact.name(), *query_) ||
        text::containsIgnoringCaseAndAccents(compact.detail(), *query_))
        visible.push_back(compact);
    for (auto& command : commands_.matching(*query_)) visible.push_back(TessalComposerCommand{std::move(command)});
    return visible;
}

std::optional<TessalComposerCommand> TessalComposerSkillsModel::selectedCommand() const {
    const auto visible = visibleCommands();
    if (visible.empty()) return std::nullopt;
    // A stored ID may have left the list, for example after a new inventory; the first row then
    // counts as selected.
    if (selectedCommandID_)
        for (const auto& command : visible)
            if (command.id() == *selectedCommandID_) return command;
    return visible.front();
}

std::optional<TessalComposerCommand> TessalComposerSkillsModel::command(const std::string& id) const {
    for (const auto& command : visibleCommands())
        if (command.id() == id) return command;
    return std::nullopt;
}

std::optional<std::string> TessalComposerSkillsModel::replacementDraft(const TessalComposerCommand& chosen,
                                                                       std::string_view draft) const {
    // The given draft is tested itself, because it may differ from the one the model last
    // received. The command must still be visible as well.
    if (!isPresented() || !query(draft) || !command(chosen.id())) return std::nullopt;
    // The closing space ends the query: once the new draft comes back through updateDraft(),
    // query() gives none and the picker hides.
    return leadingWhitespace(draft) + chosen.invocation() + " ";
}

void TessalComposerSkillsModel::updateDraft(const QString& draftText) {
    const std::string draft = draftText.toStdString();
    // The same text again must not undo a dismissal or a moved selection; only a real change
    // resets both.
    if (draft == currentDraft_) return;
    currentDraft_ = draft;
    query_ = query(draft);
    dismissed_ = false;
    selectedCommandID_.reset();
    emit changed();
}

void TessalComposerSkillsModel::moveSelection(int offset) {
    const auto visible = visibleCommands();
    if (!isPresented() || visible.empty()) return;
    const auto selected = selectedCommand();
    long index = 0;
    for (std::size_t position = 0; position < visible.size(); ++position)
        if (visible[position].id() == selected->id()) index = static_cast<long>(position);
    // Movement stops at the ends instead of wrapping: with three rows and index 2, an offset of 1
    // gives 3, clamped to 2.
    index = std::clamp(index + offset, 0L, static_cast<long>(visible.size()) - 1);
    selectedCommandID_ = visible[static_cast<std::size_t>(index)].id();
    emit changed();
}

void TessalComposerSkillsModel::setDismissed(bool dismissed) {
    if (dismissed_ == dismissed) return;
    dismissed_ = dismissed;
    emit changed();
}

QVariant TessalComposerSkillsModel::replacement(const QVariant& commandID, const QString& draft) const {
    if (!commandID.isValid() || commandID.isNull()) return {};
    const auto replaced = replacementFor(commandID.toString(), draft);
    // An empty result means that the command could not be taken; a real replacement is never
    // empty, as it ends in a space.
    return replaced.isEmpty() ? QVariant() : QVariant(replaced);
}

QVariant TessalComposerSkillsModel::selectedCommandView() const {
    const auto selected = selectedCommand();
    return selected ? QVariant(QString::fromStdString(selected->id())) : QVariant();
}

QString TessalComposerSkillsModel::replacementFor(const QString& id, const QString& draft) const {
    const auto chosen = command(id.toStdString());
    if (!chosen) return {};
    const auto replaced = replacementDraft(*chosen, draft.toStdString());
    return replaced ? QString::fromStdString(*replaced) : QString();
}

void TessalComposerSkillsModel::setInventory(std::optional<TessalSkillInventory> inventory) {
    inventory_ = std::move(inventory);
    commands_ = TessalSkillCommands(inventory_ ? inventory_->skills : std::vector<TessalLocalSkill>{});
    emit changed();
}

void TessalComposerSkillsModel::setProjectDirectory(const QString& folder) {
    std::optional<std::filesystem::path> project;
    if (!folder.isEmpty()) project = std::filesystem::path(folder.toStdString());
    // The first call has to load even for no folder, which equals the initial value; projectKnown_
    // tells the two cases apart.
    if (projectKnown_ && project == projectDirectory_) return;
    // Commands of the former folder must not stay visible while the new one loads.
    if (projectKnown_) setInventory(std::nullopt);
    projectKnown_ = true;
    projectDirectory_ = std::move(project);
    load();
}

// Marks the folder as known, so a later setProjectDirectory() with the same folder does not load
// again.
void TessalComposerSkillsModel::refresh() {
    projectKnown_ = true;
    load();
}

void TessalComposerSkillsModel::load() {
    if (!executor_) return;
    if (loadStop_) loadStop_->request_stop();
    loadStop_ = std::make_shared<std::stop_source>();
    // Stopping is only a request, and an old result may already be posted, so the generation is
    // what rejects late answers.
    const auto generation = ++generation_;
    loading_ = true;
    loadFailed_ = false;
    emit changed();
    const auto roots = TessalSkillRoot::local(homeDirectory_, projectDirectory_);
    startDetachedWork(loadStop_->get_token(),
                      [weak = QPointer<TessalComposerSkillsModel>(this), executor = executor_, roots, generation] {
                          std::optional<TessalSkillInventory> inventory;
                          try {
                              inventory = TessalSkillDiscovery(TessalSkillDiscoveryLimits::standard()).discover(roots);
                          } catch (const CancellationError&) {
                              // A cancelled load posts nothing: a newer load has taken over
                              // loading_, or the model is being destroyed.
                              return;
                          } catch (...) {
                          }
                          // The model may be gone by the time this runs, so the guard is tested
                          // inside the posted function and not on the worker.
                          executor->post([weak, generation, inventory = std::move(inventory)]() mutable {
                              if (weak) weak->finishLoad(generation, std::move(inventory));
                          });
                      });
}

void TessalComposerSkillsModel::finishLoad(std::uint64_t generation, std::optional<TessalSkillInventory> inventory) {
    // With loads 4 and 5 started, the answer of 4 is dropped and loading_ stays true until 5
    // reports.
    if (generation != generation_) return;
    loading_ = false;
    loadFailed_ = !inventory;
    // A failed load keeps the commands of the last one for this folder.
    if (inventory)
        setInventory(std::move(inventory));
    else
        emit changed();
}

QVariantList TessalComposerSkillsModel::rowsView() const {
    QVariantList rows;
    if (!isPresented()) return rows;
    for (const auto& command : visibleCommands()) {
        const bool builtin = !command.skill;
        rows.push_back(QVariantMap{
            {"id", QString::fromStdString(command.id())},
            {"invocation", QString::fromStdString(text::sanitizeUtf8(command.invocation()))},
            {"detail", QString::fromStdString(text::sanitizeUtf8(command.detail()))},
            {"label", builtin ? QString::fromStdString(TessalAppText::string("skillsCommandLabel", "Command"))
                              : scopeLabel(command.skill->skill.scope())},
            {"toolTip", QString::fromStdString(text::sanitizeUtf8(builtin ? command.detail() : command.id()))},
        });
    }
    return rows;
}

int TessalComposerSkillsModel::selectedIndex() const {
    const auto visible = visibleCommands();
    const auto selected = selectedCommand();
    if (!selected) return -1;
    for (std::size_t index = 0; index < visible.size(); ++index)
        if (visible[index].id() == selected->id()) return static_cast<int>(index);
    return -1;
}

QString TessalComposerSkillsModel::emptyText() const {
    // While loading or after a failure nothing is claimed about the skills; the loading and
    // loadFailed properties carry that state.
    if (loading_ || loadFailed_) return {};
    if (inventory_ && !inventory_->skills.empty())
        return QString::fromStdString(TessalAppText::string("skillsNoResults", "No matching skills"));
    return QString::fromStdString(TessalAppText::string("skillsEmptyTitle", "No local skills found"));
}

QString TessalComposerSkillsModel::warningText() const {
    if (!inventory_) return {};
    // Reaching the limit outranks skipped files, so only one warning shows when both apply.
    if (inventory_->didReachLimit)
        return QString::fromStdString(
            TessalAppText::string("skillsScanLimit", "The scan reached its limit. Some skills may be missing."));
    if (!inventory_->issues.empty())
        return QString::fromStdString(TessalAppText::string(
            "skillsScanWarning", "Some skill files or links were skipped. Other results are shown."));
    return {};
}

}  // namespace tessal
