#pragma once

// The state of the Customize destination's plug-ins side, one per main window: the
// section (plug-ins or skills), the search text and filter of the installed list, the
// connection whose detail is open, the profile open in the connection editor, the
// profile awaiting removal, and the last catalogue preset's failure. It computes the
// visible list from the connections model's profiles and keeps three row lists for the
// views (installed rows, the sidebar's rows, the selected connection's tools), each
// changed by row. It owns no connection: every connection operation is the model's.
// Main thread only.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/Uuid.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalCore/MCP/MCPConnectionProfile.h"

namespace tessal {

class MCPConnectionsModel;
class TessalKeyedRowsModel;
class TessalWorkspaceState;

enum class TessalCustomizeSection { plugins, skills };
enum class TessalPluginFilter { all, installed, connected };

class TessalPluginsPresentation : public QObject {
    Q_OBJECT
    Q_PROPERTY(tessal::MCPConnectionsModel* connections READ connections WRITE setConnections NOTIFY connectionsChanged)
    // The open project folder, which the Claude & Codex catalog is given.
    Q_PROPERTY(tessal::TessalWorkspaceState* workspace READ workspace WRITE setWorkspace NOTIFY connectionsChanged)
    // 0 plug-ins, 1 skills.
    Q_PROPERTY(int section READ sectionIndex WRITE setSectionIndex NOTIFY sectionChanged)
    Q_PROPERTY(QString searchQuery READ searchQuery WRITE setSearchQuery NOTIFY searchChanged)
    // 0 all, 1 installed, 2 connected.
    Q_PROPERTY(int filter READ filterIndex WRITE setFilterIndex NOTIFY filterChanged)
    Q_PROPERTY(QString selectedConnectionID READ selectedIDText NOTIFY selectionChanged)
    // The selected saved connection for the detail page ({} shows the catalogue).
    Q_PROPERTY(QVariantMap selectedProfile READ selectedProfileView NOTIFY selectedProfileChanged)
    Q_PROPERTY(QString editingProfileID READ editingIDText NOTIFY editingChanged)
    // {id, name} of the profile awaiting removal, {} when none.
    Q_PROPERTY(QVariantMap removingProfile READ removingView NOTIFY removingChanged)
    Q_PROPERTY(QString catalogError READ catalogErrorText WRITE setCatalogErrorText NOTIFY catalogErrorChanged)
    // The catalogue error, else the connections model's error.
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY messagesChanged)
    Q_PROPERTY(QObject* installedRows READ installedRows CONSTANT)
    Q_PROPERTY(QObject* sidebarRows READ sidebarRows CONSTANT)
    Q_PROPERTY(QObject* tools READ tools CONSTANT)
    // The selected connection's tools that the server advertised and that were left out:
    // [{name, reason}].
    Q_PROPERTY(QVariantList leftOutTools READ leftOutTools NOTIFY leftOutToolsChanged)
    // Which catalogue cards the search and filter leave: penpot, custom, codex, agent.
    Q_PROPERTY(QVariantMap catalogMatches READ catalogMatches NOTIFY catalogChanged)
    Q_PROPERTY(bool hasMatchingCatalog READ hasMatchingCatalog NOTIFY catalogChanged)
    Q_PROPERTY(int profileCount READ profileCount NOTIFY catalogChanged)
    // The empty state's title and whether its explanation shows.
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY catalogChanged)
    Q_PROPERTY(bool showsEmptyBody READ showsEmptyBody NOTIFY catalogChanged)
public:
    explicit TessalPluginsPresentation(QObject* parent = nullptr);
    ~TessalPluginsPresentation() override;

    MCPConnectionsModel* connections() const;
    void setConnections(MCPConnectionsModel* connections);
    TessalWorkspaceState* workspace() const;
    void setWorkspace(TessalWorkspaceState* workspace);

    TessalCustomizeSection section() const { return section_; }
    void setSection(TessalCustomizeSection section);
    int sectionIndex() const { return static_cast<int>(section_); }
    void setSectionIndex(int index);
    QString searchQuery() const { return searchQuery_; }
    void setSearchQuery(const QString& query);
    TessalPluginFilter filter() const { return filter_; }
    void setFilter(TessalPluginFilter filter);
    int filterIndex() const { return static_cast<int>(filter_); }
    void setFilterIndex(int index);
    const std::optional<Uuid>& selectedConnectionID() const { return selected_; }
    const std::optional<MCPConnectionProfile>& editingProfile() const { return editing_; }
    const std::optional<MCPConnectionProfile>& removingProfile() const { return removing_; }
    // As it reads now; kept as a shown text, so that it follows the interface language.
    std::optional<std::string> catalogError() const {
        return catalogError_ ? std::optional(catalogError_->text()) : std::nullopt;
    }

    void select(const Uuid& id);
    Q_INVOKABLE void select(const QString& id);
    Q_INVOKABLE void showAll();
    Q_INVOKABLE void addConnection();
    Q_INVOKABLE void addPenpot();
    void addCodexCatalog(const std::optional<std::filesystem::path>& scriptURL);
    void addAgentCatalog(const std::optional<std::filesystem::path>& projectDirectory,
                         const std::optional<std::filesystem::path>& scriptURL);
    // The two catalogue entries with the shipped scripts and the open project.
    Q_INVOKABLE void addCodexCatalog();
    Q_INVOKABLE void addAgentCatalog();
    void edit(std::optional<MCPConnectionProfile> profile);
    Q_INVOKABLE void editConnection(const QString& id);
    Q_INVOKABLE void closeEditor();
    Q_INVOKABLE void requestRemoval(const QString& id);
    Q_INVOKABLE void cancelRemoval();
    // "Remove plugin": removes the profile awaiting removal when connections may change.
    Q_INVOKABLE void confirmRemoval();
    // The refresh button: reload, then reconcile the selection.
    Q_INVOKABLE void refresh();
    // The page went away: the editor and the removal question close.
    Q_INVOKABLE void pageClosed();
    // Row and header actions by profile id.
    Q_INVOKABLE void connectProfile(const QString& id);
    Q_INVOKABLE void disconnectProfile(const QString& id);
    Q_INVOKABLE void setProfileEnabled(const QString& id, bool enabled);

    bool matchesSearch(const std::string& name, const std::string& detail) const;
    std::vector<MCPConnectionProfile> visibleProfiles(const std::vector<MCPConnectionProfile>& profiles,
                                                      const std::set<Uuid>& connectedIDs) const;
    void reconcileSelection(const std::vector<MCPConnectionProfile>& profiles);

    // The tool row's access line for a tool.
    static QString accessDescription(bool readOnly, bool canReviewWrites);
    // Descriptions are shown cut to this many characters.
    static constexpr int maximumDescriptionCharacters = 1200;

    QString selectedIDText() const;
    QVariantMap selectedProfileView() const;
    QString editingIDText() const;
    QVariantMap removingView() const;
    QString catalogErrorText() const;
    void setCatalogErrorText(const QString& text);
    QString errorMessage() const;
    QObject* installedRows() const;
    QObject* sidebarRows() const;
    QObject* tools() const;
    QVariantList leftOutTools() const { return leftOutTools_; }
    QVariantMap catalogMatches() const;
    bool hasMatchingCatalog() const;
    int profileCount() const;
    QString emptyTitle() const;
    bool showsEmptyBody() const;

signals:
    void connectionsChanged();
    void leftOutToolsChanged();
    void sectionChanged();
    void searchChanged();
    void filterChanged();
    void selectionChanged();
    void selectedProfileChanged();
    void editingChanged();
    void removingChanged();
    void catalogErrorChanged();
    void messagesChanged();
    void catalogChanged();

private:
    void setSelected(std::optional<Uuid> id);
    void setCatalogError(std::optional<TessalShownText> error);
    void updateRows();
    void updateTools();
    std::optional<MCPConnectionProfile> savedProfile(const QString& id) const;
    bool canManage() const;

    QPointer<MCPConnectionsModel> connections_;
    QPointer<TessalWorkspaceState> workspace_;
    TessalCustomizeSection section_ = TessalCustomizeSection::plugins;
    QString searchQuery_;
    TessalPluginFilter filter_ = TessalPluginFilter::all;
    std::optional<Uuid> selected_;
    std::optional<MCPConnectionProfile> editing_;
    std::optional<MCPConnectionProfile> removing_;
    std::optional<TessalShownText> catalogError_;
    TessalKeyedRowsModel* installedRows_;
    TessalKeyedRowsModel* sidebarRows_;
    TessalKeyedRowsModel* tools_;
    QVariantList leftOutTools_;
    QVariantMap selectedView_;
    QVariantMap matches_;
    int catalogCount_ = -1;
    QString toolsKey_;
};

}  // namespace tessal
