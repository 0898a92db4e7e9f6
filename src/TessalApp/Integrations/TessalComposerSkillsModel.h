#pragma once

// The composer's slash picker: which draft is a slash query, the commands shown for it
// ("/compact" first, then the local skills that match), the selected one, and the draft
// that taking a command gives. The skill inventory loads on a worker for the open
// project folder, again on a refresh and after skills were installed; only the latest
// load may publish. The rules are plain C++; the view reads the properties below.

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "TessalApp/Integrations/TessalComposerCommand.h"
#include "TessalCore/Skills/TessalSkillCommands.h"
#include "TessalCore/Skills/TessalSkillInventory.h"

namespace tessal {

class MainExecutor;

class TessalComposerSkillsModel : public QObject {
    Q_OBJECT
    // What the composer's input reads and sets from its key handler.
    Q_PROPERTY(bool isPresented READ isPresented NOTIFY changed)
    Q_PROPERTY(bool isDismissed READ isDismissed WRITE setDismissed NOTIFY changed)
    // The selected command's id, or null.
    Q_PROPERTY(QVariant selectedCommand READ selectedCommandView NOTIFY changed)
    // [{id, invocation, detail, label, toolTip}] of the visible commands.
    Q_PROPERTY(QVariantList rows READ rowsView NOTIFY changed)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY changed)
    Q_PROPERTY(bool loading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool loadFailed READ hasLoadError NOTIFY changed)
    // What the list area says when no command is visible; the warning line under it.
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    Q_PROPERTY(QString warningText READ warningText NOTIFY changed)

public:
    struct Collaborators {
        std::shared_ptr<MainExecutor> executor;
        // Where the user's skill folders are.
        std::filesystem::path homeDirectory;
    };
    // Absent executor: the model only holds what it is given (tests of other features).
    explicit TessalComposerSkillsModel(QObject* parent = nullptr);
    explicit TessalComposerSkillsModel(Collaborators collaborators, QObject* parent = nullptr);
    ~TessalComposerSkillsModel() override;

    // The text after the "/" when the draft is leading white space, "/" and a command
    // name (letters, numbers, "-", "_", ":" and "."), else none.
    static std::optional<std::string> query(std::string_view draft);

    const std::optional<std::string>& currentQuery() const { return query_; }
    bool isDismissed() const { return dismissed_; }
    bool isPresented() const { return query_.has_value() && !dismissed_; }
    std::vector<TessalComposerCommand> visibleCommands() const;
    std::optional<TessalComposerCommand> selectedCommand() const;
    std::optional<TessalComposerCommand> command(const std::string& id) const;
    // The leading white space of the draft, the command's invocation and one space; none
    // when the picker is hidden, the draft is no slash query or the command is not shown.
    std::optional<std::string> replacementDraft(const TessalComposerCommand& command, std::string_view draft) const;

    const std::optional<TessalSkillInventory>& inventory() const { return inventory_; }
    bool isLoading() const { return loading_; }
    bool hasLoadError() const { return loadFailed_; }
    // Publishes an inventory as a load would (the commands are rebuilt from it).
    void setInventory(std::optional<TessalSkillInventory> inventory);

    // The view's calls.
    Q_INVOKABLE void updateDraft(const QString& draft);
    Q_INVOKABLE void moveSelection(int offset);
    void setDismissed(bool dismissed);
    // The draft after taking the command of id `commandID`, or null.
    Q_INVOKABLE QVariant replacement(const QVariant& commandID, const QString& draft) const;
    // The draft after taking the command `id` ("" when it cannot be taken now).
    Q_INVOKABLE QString replacementFor(const QString& id, const QString& draft) const;
    // Loads the inventory for the project folder ("" for none); a different folder or a
    // refresh cancels the running load.
    Q_INVOKABLE void setProjectDirectory(const QString& folder);
    Q_INVOKABLE void refresh();

    QVariantList rowsView() const;
    QVariant selectedCommandView() const;
    int selectedIndex() const;
    QString emptyText() const;
    QString warningText() const;

signals:
    void changed();

private:
    void load();
    void finishLoad(std::uint64_t generation, std::optional<TessalSkillInventory> inventory);

    std::shared_ptr<MainExecutor> executor_;
    std::filesystem::path homeDirectory_;
    std::optional<std::filesystem::path> projectDirectory_;
    bool projectKnown_ = false;
    std::string currentDraft_;
    std::optional<std::string> query_;
    std::optional<std::string> selectedCommandID_;
    bool dismissed_ = false;
    TessalSkillCommands commands_{std::vector<TessalLocalSkill>{}};
    std::optional<TessalSkillInventory> inventory_;
    bool loading_ = false;
    bool loadFailed_ = false;
    std::uint64_t generation_ = 0;
    std::shared_ptr<std::stop_source> loadStop_;
};

}  // namespace tessal
