/*
 * Drives the projects model with a recording host, real state objects and a hand-driven executor,
 * so a test sees which requests the model passes on and which it drops. The model shares the
 * workspace, inspector, sidebar and quit state with the fixture; a test changes those to set the
 * scene, calls the model, and reads the host's lists or the inspector for the outcome. A refusal
 * shows as a list that did not grow. The file preview is the one result that needs the executor to
 * run; the others are checked as soon as the call returns.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QUrl>
#include <fstream>
#include <functional>
#include <utility>
#include <vector>

#include "Development/Workspace/DevelopmentWorkspace.h"
#include "Platform/UserDefaults.h"
#include "TessalApp/AgentTools/TessalAgentToolsModel.h"
#include "TessalApp/Basics/TessalChatList.h"
#include "TessalApp/Basics/TessalQuitState.h"
#include "TessalApp/Basics/TessalScheduledRunState.h"
#include "TessalApp/Basics/TessalSidebarState.h"
#include "TessalApp/Composer/TessalComposerModel.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "TessalApp/Workspace/TessalProjectsModel.h"
#include "TessalApp/Workspace/TessalWorkspaceInspectorState.h"
#include "TessalApp/Workspace/TessalWorkspaceState.h"
#include "TessalConversation/History/Conversation.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "support/TestSupport.h"

// The projects' model over its collaborators alone: the folder chooser's question and
// answers, opening a project's source folders, the approval mode's gate and the file
// preview, each with its refusals.

namespace tessal::test {
namespace {

using Mode = TessalProjectApprovalModeSetting::Mode;

// Records what the model asks for instead of doing it. The two flags are the answers to the
// model's gate questions and start open, so a test closes one to see the refusal.
class ProjectsHost : public TessalProjectsHost {
public:
    void openChosenProjectFolder(const std::filesystem::path& folder) override { chosen.push_back(folder); }
    // The pair holds the folder first and the project path second, which the checks on loaded rely
    // on.
    void loadProjectSourceFolder(const std::string& folder, const std::string& projectPath) override {
        loaded.emplace_back(folder, projectPath);
    }
    // Ignores its argument, so clearing the flag closes the gate for all projects at once.
    bool canEditProjectSourceFolders(const std::string&) const override { return editable; }
    bool canChangeProjectApprovalMode() const override { return approvalModeChangeable; }
    void applyProjectApprovalMode(Mode mode) override { modes.push_back(mode); }

    bool editable = true;
    bool approvalModeChangeable = true;
    std::vector<std::filesystem::path> chosen;
    std::vector<std::pair<std::string, std::string>> loaded;
    std::vector<Mode> modes;
};

class ProjectsModel : public ::testing::Test {
protected:
    void SetUp() override { ensureQtApplication(); }

    // The folder is created first because canonical fails on a path that does not exist. The
    // canonical form matters because the tests compare paths as text, and a temporary directory
    // may itself be reached through a symbolic link.
    std::filesystem::path directory(const std::string& name) {
        const auto path = folder / name;
        std::filesystem::create_directories(path);
        return std::filesystem::canonical(path);
    }
    // Starts from an empty organization and replaces the sidebar's whole one, so afterwards /p is
    // the only project registered here and its folders stand in the given order.
    void withProject(const std::vector<std::string>& folders) {
        SidebarOrganization organization;
        organization.registerProject("/p");
        organization.updateProject("/p", "P", folders);
        sidebar.setSidebarOrganization(std::move(organization));
    }

    // The order of these members matters: sidebar takes a path inside folder, and projects is
    // declared last because it is given the host and the addresses of the states above it. It is
    // therefore also destroyed first, before what it points to.
    TemporaryDirectory folder;
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    TessalWorkspaceState workspace{UserDefaults::inMemory()};
    TessalWorkspaceInspectorState inspector;
    TessalSidebarState sidebar{folder / "sidebar.json"};
    TessalQuitState quitState;
    ProjectsHost host;
    TessalProjectsModel projects{host, {executor, &workspace, &inspector, &sidebar, &quitState}};
};

// Each question is a signal whose first argument identifies it, and an answer has to name the
// question that is open now. Asking twice makes the first identifier stale, and an accepted answer
// uses up the second.
TEST_F(ProjectsModel, OnlyTheLatestChooserQuestionIsAnsweredAndOnlyOnce) {
    const auto demo = QUrl::fromLocalFile(QString::fromStdString(directory("demo").string()));
    QSignalSpy asked(&projects, &TessalProjectsModel::folderChooserRequested);
    projects.chooseWorkspace();
    projects.chooseWorkspace();
    ASSERT_EQ(asked.count(), 2);
    projects.answerFolderChooser(asked.at(0).front().toString(), demo);
    EXPECT_TRUE(host.chosen.empty()) << "an earlier question";
    projects.answerFolderChooser(asked.at(1).front().toString(), demo);
    ASSERT_EQ(host.chosen.size(), 1u);
    EXPECT_EQ(host.chosen.front().string(), demo.toLocalFile().toStdString());
    projects.answerFolderChooser(asked.at(1).front().toString(), demo);
    EXPECT_EQ(host.chosen.size(), 1u) << "answered once already";

    projects.chooseWorkspace();
    // An empty URL stands for a cancelled chooser, so the host hears nothing.
    projects.answerFolderChooser(asked.at(2).front().toString(), QUrl());
    EXPECT_EQ(host.chosen.size(), 1u) << "cancelled";
    projects.chooseWorkspace();
    // The quit begins while the fourth question is open. Its answer is dropped although the
    // identifier is the latest one, and the next request asks nothing, so the count stays at four.
    quitState.beginQuit();
    projects.answerFolderChooser(asked.at(3).front().toString(), demo);
    projects.chooseWorkspace();
    EXPECT_EQ(asked.count(), 4) << "no question while quitting";
    EXPECT_EQ(host.chosen.size(), 1u);
}

// With no folder open, the project opens the first of its folders, here one. Once it is the active
// project with two chosen, it opens two instead.
TEST_F(ProjectsModel, ARecentProjectOpensItsOpenFolderElseItsFirstAndOnlyItsOwnFolders) {
    const auto first = directory("one").string(), second = directory("two").string();
    withProject({first, second});
    // This folder exists on disk, so it is refused for not belonging to the project. The next call
    // names one of the project's folders, but by a relative path.
    projects.openSidebarProjectSourceFolder(directory("other").string(), "/p");
    projects.openSidebarProjectSourceFolder(std::string("two"), std::string("/p"));
    EXPECT_TRUE(host.loaded.empty()) << "not the project's folder, or not absolute";

    projects.openRecentProject(std::string("/p"));
    ASSERT_EQ(host.loaded.size(), 1u);
    EXPECT_EQ(host.loaded.back(), std::make_pair(first, std::string("/p")));

    // The active project reopens its open folder, and a loaded one is left as it is.
    workspace.setSelectedProjectPath("/p");
    // Chosen but not yet loaded: there is no development workspace, so the request still goes to
    // the host.
    workspace.setWorkspaceURL(std::filesystem::path(second));
    projects.openRecentProject(std::string("/p"));
    ASSERT_EQ(host.loaded.size(), 2u);
    EXPECT_EQ(host.loaded.back().first, second);
    // From here on the folder counts as loaded, and asking for it again adds no third entry.
    workspace.developmentWorkspace = std::make_shared<DevelopmentWorkspace>(second);
    projects.openSidebarProjectSourceFolder(second, "/p");
    EXPECT_EQ(host.loaded.size(), 2u);

    quitState.beginQuit();
    // The first folder is attached and is not the loaded one, so the quit is what stops this load.
    projects.openSidebarProjectSourceFolder(first, "/p");
    EXPECT_EQ(host.loaded.size(), 2u);
}

// The menu is built from the sidebar's project, the open folder and the host's gate. A folder's
// check mark and its enabled flag are separate entries, and without a project the list is empty.
TEST_F(ProjectsModel, TheComposerMenuMarksTheOpenFolderAndFollowsTheEditGate) {
    const auto first = directory("one").string(), second = directory("two").string();
    EXPECT_TRUE(projects.composerProjectMenu()["folders"].toList().isEmpty());
    withProject({first, second});
    workspace.setSelectedProjectPath("/p");
    workspace.setWorkspaceURL(std::filesystem::path(second));
    auto folders = projects.composerProjectMenu()["folders"].toList();
    ASSERT_EQ(folders.size(), 2);
    EXPECT_FALSE(folders[0].toMap()["checked"].toBool());
    EXPECT_TRUE(folders[1].toMap()["checked"].toBool());
    EXPECT_TRUE(folders[1].toMap()["enabled"].toBool());
    // Nothing is announced here: the menu is asked for again, and the gate is read anew on each
    // such call.
    host.editable = false;
    folders = projects.composerProjectMenu()["folders"].toList();
    EXPECT_FALSE(folders[0].toMap()["enabled"].toBool());
}

// The composer's project menu is the projects model's to give and to follow: the open
// folder and the sidebar's projects, with no application around them.
TEST_F(ProjectsModel, TheComposersProjectMenuFollowsItsInputsByItself) {
    const auto first = directory("one").string(), second = directory("two").string();
    auto executorRun = TessalForegroundRun::create(executor);
    TessalComposerModel composer{nullptr};
    TessalChatList chats;
    TessalAgentToolsModel computerWork;
    TessalScheduledRunState scheduledRun;
    // A second model over the same states as the fixture's, but this one is also given the
    // composer, the chats and the run states. The fixture's model leaves those five out.
    TessalProjectsModel owning{host,
                               {executor, &workspace, &inspector, &sidebar, &quitState, &composer, &chats, executorRun,
                                &computerWork, &scheduledRun}};
    withProject({first, second});
    auto* view = composer.view();
    // The project was added after the model was built, so this equality already shows the view
    // following the sidebar. The spy is created afterwards and starts from zero.
    ASSERT_EQ(view->projectMenu(), owning.composerProjectMenu());
    QSignalSpy menuChanges(view, &TessalComposerViewState::projectMenuChanged);
    struct Row {
        const char* what;
        std::function<void()> input;
    };
    // The rows build on each other: each starts from the state the earlier ones left, so their
    // order is part of the test.
    const Row rows[] = {
        {"the project made active", [&] { workspace.setSelectedProjectPath("/p"); }},
        {"a folder opened", [&] { workspace.setWorkspaceURL(std::filesystem::path(second)); }},
        {"the project renamed",
         [&] {
             auto organization = sidebar.sidebarOrganization();
             organization.updateProject("/p", "Renamed", {first, second});
             sidebar.setSidebarOrganization(std::move(organization));
         }},
        // A scheduled run holds the project's folders (the host's gate reads it).
        {"a scheduled run started",
         [&] {
             // The flag is a plain field that tells nobody of its change, so it has to be set
             // before the run starts; the run's own signal then makes the model read the gate
             // again.
             host.editable = false;
             scheduledRun.setRunning(true);
         }},
    };
    int expected = 0;
    for (const auto& row : rows) {
        const auto before = view->projectMenu();
        row.input();
        // Exactly one signal per input, so the count runs 1, 2, 3, 4; an input announced twice
        // fails here as well.
        EXPECT_EQ(menuChanges.count(), ++expected) << row.what;
        EXPECT_NE(view->projectMenu(), before) << row.what;
        EXPECT_EQ(view->projectMenu(), owning.composerProjectMenu()) << row.what;
    }
    chats.announce();
    EXPECT_EQ(menuChanges.count(), expected) << "read again, announced only when it changed";
}

// The first name maps to a mode and reaches the host; the second matches none and is dropped,
// which leaves one entry. The overload that takes a mode passes through the same gate.
TEST_F(ProjectsModel, TheApprovalModeChangesOnlyThroughItsGateAndByAKnownName) {
    projects.selectProjectApprovalMode(QStringLiteral("fullAccess"));
    projects.selectProjectApprovalMode(QStringLiteral("everything"));
    ASSERT_EQ(host.modes, std::vector<Mode>{Mode::fullAccess});
    host.approvalModeChangeable = false;
    projects.selectProjectApprovalMode(Mode::askForApproval);
    EXPECT_EQ(host.modes.size(), 1u);
}

TEST_F(ProjectsModel, ThePreviewShowsTheLatestFileOfTheOpenProject) {
    projects.openProjectFile(std::string("notes.md"));
    EXPECT_FALSE(inspector.selectedProjectFilePath) << "no project";

    const auto root = directory("demo");
    std::ofstream(root / "notes.md") << "first file";
    std::ofstream(root / "second.md") << "second file";
    workspace.developmentWorkspace = std::make_shared<DevelopmentWorkspace>(root);
    projects.openProjectFile(std::string("notes.md"));
    // The placeholder is set within the call, before the executor has run anything.
    EXPECT_EQ(inspector.projectFilePreview, "Loading…");
    projects.openProjectFile(std::string("second.md"));
    // The second file was asked for before the first had been read. Waiting for the placeholder to
    // go is not enough: the run to idle lets a late result of the first file arrive too, so the
    // checks below would notice it replacing the second.
    executor->runUntil([this] { return inspector.projectFilePreview != "Loading…"; });
    executor->runUntilIdle();
    EXPECT_EQ(inspector.selectedProjectFilePath, std::optional<std::string>("second.md"));
    EXPECT_NE(inspector.projectFilePreview.find("second file"), std::string::npos);
}

}  // namespace
}  // namespace tessal::test
