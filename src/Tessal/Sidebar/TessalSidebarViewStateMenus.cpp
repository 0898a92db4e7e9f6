// The sidebar's menus and sheets: the name editor's requests and their save, the folder
// and project menus, the project popover and the archived chats. Every stored name they
// show (a chat's title, a project's, a folder's) is drawn on one line (text::oneLine).

#include <QDir>

#include "Platform/BidiIsolation.h"
#include "Platform/Collation.h"
#include "Platform/DateLabels.h"
#include "Platform/Text.h"
#include "Tessal/Sidebar/TessalSheetRefusal.h"
#include "Tessal/Sidebar/TessalSidebarViewState.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalSidebarState.h"
#include "TessalApp/Sidebar/TessalSidebarEntries.h"
#include "TessalLocalization/TessalResourceLanguage.h"

namespace tessal {
namespace {

QString qt(const std::string& text) { return QString::fromStdString(text); }

std::string sidebarLanguage() { return std::string(toRaw(resolved(tessalResourceLanguageSelection()))); }

// An empty id gives nullopt without parsing. The menus rely on this, because an empty id is how
// they say "no folder" or "top level".
std::optional<Uuid> uuid(const QString& text) {
    return text.isEmpty() ? std::nullopt : Uuid::parse(text.toStdString());
}

// The title's key goes along, so that the sheet makes its heading when shown.
QVariantMap makeNameRequest(const QString& operation, const QString& target, const char* titleKey, const char* title,
                            const QString& initial) {
    // Each request gets a fresh random id, so asking twice for the same name still gives two
    // different maps. saveName later reads "operation" and "targetID" back out of this map, so
    // those keys and the operation names must stay the same in both places.
    return {{QStringLiteral("id"), qt(Uuid::random().text())},
            {QStringLiteral("operation"), operation},
            {QStringLiteral("targetID"), target},
            {QStringLiteral("title"), qt(TessalAppText::string(titleKey, title))},
            {QStringLiteral("titleKey"), QString::fromLatin1(titleKey)},
            {QStringLiteral("initialValue"), initial}};
}

// Makes one checkable menu entry. Its id comes back as text when the entry is chosen, and an empty
// id stands for no folder.
QVariantMap section(const QString& id, const std::string& title, bool checked) {
    return {{QStringLiteral("id"), id},
            {QStringLiteral("title"), qt(text::oneLine(title))},
            {QStringLiteral("checked"), checked}};
}

// Returns null for an unknown id. The pointer leads into the organisation's own list, so use it
// before anything changes the folders.
const SidebarFolder* findFolder(const SidebarOrganization& organization, const Uuid& id) {
    for (const auto& folder : organization.folders())
        if (folder.id == id) return &folder;
    return nullptr;
}

// A chat's path in the archive: its project, else its workspace.
std::optional<std::string> archivedChatPath(const Conversation& conversation) {
    return conversation.projectPath ? conversation.projectPath : conversation.workspacePath;
}

}  // namespace

void TessalSidebarViewState::requestNewFolder(const QString& parentID) {
    // A parent counts if its id parses; whether that folder still exists is not looked up here.
    // Anything else turns the request into one for a top-level folder with an empty target.
    const bool nested = uuid(parentID).has_value();
    setNameRequest(makeNameRequest(QStringLiteral("newFolder"), nested ? parentID : QString(),
                                   nested ? "sidebarSubfolderNameTitle" : "sidebarFolderNameTitle",
                                   nested ? "New subfolder" : "New sidebar folder", {}));
}

void TessalSidebarViewState::requestRenameFolder(const QString& folderID) {
    const auto id = uuid(folderID);
    if (!model_ || !id) return;
    // A folder that is no longer there still opens the editor, with an empty field. The stored
    // name goes in as it is, not through text::oneLine, because the user edits the real name and
    // not its one-line form.
    const auto* folder = findFolder(model_->sidebar()->state()->sidebarOrganization(), *id);
    setNameRequest(makeNameRequest(QStringLiteral("renameFolder"), folderID, "sidebarRenameFolderTitle",
                                   "Rename folder", folder ? qt(folder->name) : QString()));
}

void TessalSidebarViewState::requestRenameChat(const QString& chatID) {
    const auto id = uuid(chatID);
    // The availability lookup does two jobs: it tells whether the chat can be renamed at all and
    // supplies its present title. No model, a bad id and an unknown chat all end as nullopt, and
    // then no editor is requested.
    const auto availability = model_ && id ? model_->conversations()->actions()->availability(*id) : std::nullopt;
    if (!availability) return;
    setNameRequest(makeNameRequest(QStringLiteral("renameChat"), chatID, "headerRenameTitle", "Rename chat",
                                   qt(availability->title)));
}

// Stores the outcome of a sheet's action and hands it back to the caller. A nullopt clears the
// failure left by an earlier try, and the invalid QVariant returned for it means success. The
// member is set before the signal goes out, so a listener that reads it back sees the new value.
QVariant TessalSidebarViewState::keepFailure(std::optional<TessalShownText>& kept,
                                             std::optional<TessalShownText> failure) {
    kept = std::move(failure);
    emit sheetFailuresChanged();
    return kept ? QVariant(QString::fromStdString(kept->text())) : QVariant();
}

// Carries out a request built by makeNameRequest. An invalid QVariant means the name was saved,
// otherwise the text says why not, and nameFailure_ keeps the same outcome.
QVariant TessalSidebarViewState::saveName(const QString& name, const QVariantMap& request) {
    // Taken before any change is tried, so that takeShownSheetRefusal can compare the model's
    // error with the one that already stood there.
    const auto before = model_ ? model_->workspaceError() : std::nullopt;
    const TessalShownText unsaved = TessalShownText::key("sidebarSaveFailure", "The name could not be saved.");
    // Call this after the step that failed: it prefers the refusal the model gives for that step
    // and falls back to the general text when there is none, or no model.
    const auto failure = [this, &before, &unsaved]() -> std::optional<TessalShownText> {
        if (model_)
            if (auto refusal = takeShownSheetRefusal(*model_, before)) return refusal;
        return unsaved;
    };
    // Wrapped in a lambda so that each early return below still passes through the single
    // keepFailure call at the end.
    const auto outcome = [&]() -> std::optional<TessalShownText> {
        if (!model_) return failure();
        const QString operation = request.value(QStringLiteral("operation")).toString();
        const auto target = uuid(request.value(QStringLiteral("targetID")).toString());
        const std::string typed = name.toStdString();
        if (operation == QLatin1String("newFolder")) {
            // A target that does not parse reaches the model as nullopt, which asks for a
            // top-level folder. The search and the folder states are touched after the folder has
            // been made, so a refused name leaves the sidebar as it was.
            if (!model_->sidebar()->createSidebarFolder(typed, target)) return failure();
            // With a search text still set, the new folder could be filtered out of view; a closed
            // parent would hide it too, hence the expanding below.
            model_->sidebar()->state()->setSidebarSearchText({});
            if (target) model_->sidebar()->setSidebarFolderExpanded(*target, true);
            return std::nullopt;
        }
        if (operation == QLatin1String("renameFolder")) {
            // Nothing has been asked of the model yet, so there is no refusal to fetch and the
            // general text is used directly.
            if (!target) return unsaved;
            return model_->sidebar()->renameSidebarFolder(*target, typed) ? std::nullopt : failure();
        }
        if (operation == QLatin1String("renameChat")) {
            if (!target) return unsaved;
            // The chat may have gone while the editor was open, so it is looked up again before
            // the rename.
            if (!model_->conversations()->actions()->availability(*target)) return failure();
            return model_->sidebar()->renameConversation(*target, typed) ? std::nullopt : failure();
        }
        // An operation that matches none of the names above counts as not saved, so a new kind of
        // request needs its own branch here.
        return failure();
    };
    return keepFailure(nameFailure_, outcome());
}

QVariantMap TessalSidebarViewState::folderMenu(const QString& folderID) const {
    const auto id = uuid(folderID);
    if (!model_ || !id) return {};
    const auto& organization = model_->sidebar()->state()->sidebarOrganization();
    const auto* folder = findFolder(organization, *id);
    if (!folder) return {};
    QVariantList targets;
    // The targets come sorted for the sidebar's language and carry their whole breadcrumb, which
    // tells apart folders of the same name under different parents. An empty parentID equals no
    // target's id, so a top-level folder has no target checked and topLevelChecked is true
    // instead.
    for (const auto& target : TessalSidebarEntriesBuilder::sortedMoveTargets(organization, *id, sidebarLanguage()))
        targets.append(section(qt(target.id.text()),
                               TessalSidebarEntriesBuilder::folderBreadcrumb(organization, target.id),
                               folder->parentID == target.id));
    return {{QStringLiteral("name"), qt(text::oneLine(folder->name))},
            {QStringLiteral("topLevelChecked"), !folder->parentID.has_value()},
            {QStringLiteral("targets"), targets}};
}

void TessalSidebarViewState::moveFolder(const QString& folderID, const QString& parentID) {
    // An empty parentID becomes nullopt, which is also what parentID holds for a folder at the top
    // level.
    if (const auto id = uuid(folderID); model_ && id) model_->sidebar()->moveSidebarFolder(*id, uuid(parentID));
}

void TessalSidebarViewState::removeFolder(const QString& folderID) {
    if (const auto id = uuid(folderID); model_ && id) model_->sidebar()->removeSidebarFolder(*id);
}

QVariantMap TessalSidebarViewState::projectMenu(const QString& path) const {
    if (!model_) return {};
    const auto& organization = model_->sidebar()->state()->sidebarOrganization();
    const auto item = SidebarItem::project(path.toStdString());
    const auto current = organization.folderID(item);
    QVariantList sections;
    // The first entry has neither id nor title and stands for "in no folder"; it is checked when
    // the project lies in none. Choosing it sends the empty id to moveProject, where it turns into
    // nullopt.
    sections.append(section({}, {}, !current.has_value()));
    for (const auto& folder : model_->conversations()->actions()->chatSectionFolders())
        sections.append(section(qt(folder.id.text()), model_->conversations()->actions()->chatSectionName(folder.id),
                                current == folder.id));
    return {{QStringLiteral("pinned"), organization.isPinned(item)},
            {QStringLiteral("canArchive"), model_->sidebar()->canArchiveSidebarProject(path.toStdString())},
            {QStringLiteral("canRemove"), model_->sidebar()->canRemoveSidebarProject(path.toStdString())},
            {QStringLiteral("sections"), sections}};
}

void TessalSidebarViewState::toggleProjectPin(const QString& path) {
    if (model_) model_->sidebar()->toggleSidebarPin(SidebarItem::project(path.toStdString()));
}

void TessalSidebarViewState::moveProject(const QString& path, const QString& folderID) {
    // Takes the section ids that projectMenu hands out, the empty one included.
    if (model_) model_->sidebar()->moveSidebarItem(SidebarItem::project(path.toStdString()), uuid(folderID));
}

void TessalSidebarViewState::revealProject(const QString& path) {
    if (model_) model_->sidebar()->revealSidebarProject(path.toStdString());
}

void TessalSidebarViewState::archiveProjectChats(const QString& path) {
    if (model_) model_->sidebar()->archiveSidebarProject(path.toStdString());
}

void TessalSidebarViewState::removeProject(const QString& path) {
    if (model_) model_->sidebar()->removeSidebarProject(path.toStdString());
}

QString TessalSidebarViewState::abbreviatingHome(const QString& path, const QString& home) {
    // An empty home would make the prefix below a bare "/", and "/srv/x" would then be shown as
    // "~/srv/x". A home of "/" is no use as a prefix either, so both leave the path whole.
    if (home.isEmpty() || home == QLatin1String("/")) return path;
    if (path == home) return QStringLiteral("~");
    // The slash belongs to the comparison, so that home "/home/u" does not match "/home/user2/x".
    // For "/home/u/code" the first 7 characters are dropped and "~" is put before "/code", giving
    // "~/code".
    if (path.startsWith(home + QLatin1Char('/'))) return QStringLiteral("~") + path.mid(home.size());
    return path;
}

QString TessalSidebarViewState::homeAbbreviated(const QString& path) const {
    return abbreviatingHome(path, QDir::homePath());
}

QVariantMap TessalSidebarViewState::projectInfo(const QString& path) const {
    if (!model_) return {};
    const std::string project = path.toStdString();
    const auto& organization = model_->sidebar()->state()->sidebarOrganization();
    bool pinned = false;
    try {
        pinned = organization.isPinned(SidebarItem::project(project));
    } catch (const std::exception&) {
        // A path the organisation cannot normalise is shown as not pinned.
    }
    const std::string language = sidebarLanguage();
    // Counts the list of all the project's chats, while the active count below is asked for
    // separately.
    const auto chats = static_cast<long long>(model_->sidebar()->allSidebarProjectChats(project).size());
    // With the English texts given here, three chats of which one is active read "3 chats · 1
    // active". Both counts go through plural in the same language, since other languages may need
    // different forms even where English has one.
    const std::string counts =
        TessalAppText::plural("sidebarProjectChatCount", chats, "%d chat", "%d chats", language) + " · " +
        TessalAppText::plural("sidebarProjectActiveCount", model_->sidebar()->sidebarProjectActiveChatCount(project),
                              "%d active", "%d active", language);
    const QString home = QDir::homePath();
    QVariantList folders;
    // The path stays whole for use by the caller; the label alone is shortened.
    for (const auto& folder : organization.projectSourceFolders(project))
        folders.append(QVariantMap{{QStringLiteral("path"), qt(folder)},
                                   {QStringLiteral("label"), abbreviatingHome(qt(folder), home)}});
    return {{QStringLiteral("name"), qt(text::oneLine(organization.projectDisplayName(project)))},
            {QStringLiteral("pinned"), pinned},
            {QStringLiteral("counts"), qt(counts)},
            {QStringLiteral("folders"), folders}};
}

QVariantList TessalSidebarViewState::archivedChats(const QString& search) const {
    if (!model_) return {};
    // Trimmed first, so that a search of nothing but spaces lists all archived chats instead of
    // matching none.
    const std::string query = text::trimmed(search.toStdString());
    const std::string language = sidebarLanguage();
    // At secondary strength a difference in case does not count but a difference in accents does.
    // The needle is folded once here, outside the loop, and each text is folded when it is
    // compared.
    const locale::Collation collation(language, locale::Collation::Strength::secondary);
    const auto needle = collation.caseFolded(query);
    const locale::DateLabels labels(language);
    const auto& organization = model_->sidebar()->state()->sidebarOrganization();
    QVariantList result;
    for (const auto* conversation : model_->sidebar()->archivedSidebarConversations()) {
        const auto path = archivedChatPath(*conversation);
        const std::string name = path ? organization.projectDisplayName(*path) : std::string();
        const auto matches = [&](const std::string& haystack) {
            return collation.containsIgnoringCase(collation.caseFolded(haystack), needle);
        };
        // A chat stays when its title, its project's display name or its path contains the query.
        // The path is tested first because a chat without one has nothing to look up and can match
        // by title alone. The stored texts are searched, not their one-line forms.
        if (!query.empty() && !matches(conversation->title) && !(path && (matches(name) || matches(*path)))) continue;
        result.append(QVariantMap{{QStringLiteral("id"), qt(conversation->id.text())},
                                  {QStringLiteral("title"), qt(text::oneLine(conversation->title))},
                                  {QStringLiteral("date"), qt(labels.monthDay(conversation->updatedAt))},
                                  {QStringLiteral("projectName"), qt(text::oneLine(name))},
                                  {QStringLiteral("path"), qt(path.value_or(""))}});
    }
    return result;
}

bool TessalSidebarViewState::hasArchivedChats() const {
    return model_ && !model_->sidebar()->archivedSidebarConversations().empty();
}

// Returns an invalid QVariant on success and the failure's text otherwise. A missing model or an
// id that does not parse ends early and leaves restoreFailure_ untouched.
QVariant TessalSidebarViewState::restoreArchivedChat(const QString& id, bool open) {
    const auto parsed = uuid(id);
    if (!model_ || !parsed) return {};
    if (!model_->sidebar()->restoreSidebarConversation(*parsed)) {
        // An error standing in the model is shown in the words of the status lines; the general
        // text is for a restore that failed without one.
        if (model_->workspaceError()) return keepFailure(restoreFailure_, model_->statusLines()->shownError());
        return keepFailure(restoreFailure_,
                           TessalShownText::key("sidebarRestoreFailure", "The chat could not be restored."));
    }
    // Clears what an earlier failed try left, before the selection below can change anything else.
    keepFailure(restoreFailure_, std::nullopt);
    // Selected after the restore has succeeded, and not during shutdown.
    if (open && !model_->isShuttingDown()) model_->conversations()->selectChat(*parsed);
    return {};
}

}  // namespace tessal
