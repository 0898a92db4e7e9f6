// Writes the sidebar's real-window fixture through the application's own stores:
// conversations.json and sidebar.json in a storage root, with two projects (one of
// seven chats), folders Top / Middle / Leaf, a pinned chat, loose chats, one unread
// chat and one whose last reply failed. Its project folders are made under the given
// folder.
//
//   tessal_sidebar_fixture STORAGE_ROOT PROJECTS_FOLDER
//
// With a third argument "chat-menus" it writes the chat menus' fixture instead: folders
// Work / Clients, a project Demo with the chats Alpha and Gamma, and two archived chats,
// one titled with a direction override and a line separator.
// With "handoff": the projects Billing, Billing Archive (two source folders) and Web,
// each with its source folder, the Chat-mode chat "Web chat" with a short history in Web,
// and in Billing Archive a Work chat titled with a direction override and a line separator.

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "TessalConversation/History/TessalConversationHistoryStore.h"
#include "TessalCore/Organisation/SidebarOrganization.h"
#include "TessalCore/Organisation/SidebarOrganizationStore.h"

using namespace tessal;

namespace {

Conversation chat(const std::string& title, const std::optional<std::string>& project, double age,
                  ResponseActivity::State state = ResponseActivity::State::completed) {
    static const Date base = Date::now();
    Conversation conversation;
    conversation.id = Uuid::random();
    conversation.title = title;
    conversation.updatedAt = base.addingSeconds(-age);
    conversation.projectPath = project;
    conversation.workspacePath = project;
    conversation.messages.emplace_back(Uuid::random(), "user", "Question about " + title);
    ResponseActivity activity(conversation.updatedAt);
    activity.finish(state, conversation.updatedAt);
    conversation.messages.emplace_back(Uuid::random(), "assistant", "An answer about " + title + ".", activity);
    conversation.mode = "Chat";
    return conversation;
}

}  // namespace

int writeChatMenusFixture(const std::filesystem::path& storage, const std::filesystem::path& projects) {
    const auto demo = (projects / "demo").string();
    std::filesystem::create_directories(demo);
    std::filesystem::create_directories(storage);
    const std::vector<Conversation> chats = {chat("Alpha", demo, 60), chat("Gamma", demo, 120),
                                             chat("Old notes", std::nullopt, 180),
                                             chat("Old\u202Eevil\u202C\u2028ship log", std::nullopt, 240)};
    SidebarOrganization organization;
    organization.updateProject(demo, "Demo", {demo});
    organization.setProjectExpanded(demo, true);
    for (const auto& conversation : chats) organization.registerConversation(conversation.id);
    const auto work = organization.createFolder("Work");
    organization.createFolder("Clients", work);
    organization.setFolderExpanded(work, false);
    organization.archiveConversations({chats[2].id, chats[3].id});
    TessalConversationHistoryStore{storage / "conversations.json"}.save(chats);
    SidebarOrganizationStore{storage / "sidebar.json"}.save(organization);
    std::cout << demo << "\n";
    return 0;
}

int writeHandoffFixture(const std::filesystem::path& storage, const std::filesystem::path& projects) {
    std::filesystem::create_directories(storage);
    SidebarOrganization organization;
    for (const auto& [folder, name] : std::vector<std::pair<std::string, std::string>>{
             {"billing", "Billing"}, {"billing-archive", "Billing Archive"}, {"web", "Web"}}) {
        const auto path = (projects / folder).string();
        std::filesystem::create_directories(path);
        // Billing Archive has a second source folder, so its folder picker shows.
        std::vector<std::string> sources{path};
        if (folder == "billing-archive") {
            sources.push_back(path + "-old");
            std::filesystem::create_directories(sources.back());
        }
        organization.updateProject(path, name, sources);
        organization.setProjectExpanded(path, true);
        std::cout << path << "\n";
    }
    std::vector<Conversation> chats = {
        chat("Web chat", (projects / "web").string(), 60),
        chat("Demo \u202Eevil\u202C\u2028fix", (projects / "billing-archive").string(), 90)};
    chats[1].mode = "Agent";
    for (const auto& conversation : chats) organization.registerConversation(conversation.id);
    TessalConversationHistoryStore{storage / "conversations.json"}.save(chats);
    SidebarOrganizationStore{storage / "sidebar.json"}.save(organization);
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[3]) == "chat-menus") return writeChatMenusFixture(argv[1], argv[2]);
    if (argc == 4 && std::string(argv[3]) == "handoff") return writeHandoffFixture(argv[1], argv[2]);
    if (argc != 3) {
        std::cerr << "usage: tessal_sidebar_fixture STORAGE_ROOT PROJECTS_FOLDER [chat-menus|handoff]\n";
        return 2;
    }
    const std::filesystem::path storage = argv[1];
    const std::filesystem::path projects = argv[2];
    const auto alpha = (projects / "alpha").string();
    const auto beta = (projects / "beta").string();
    for (const auto& folder : {alpha, beta}) std::filesystem::create_directories(folder);
    std::filesystem::create_directories(storage);

    std::vector<Conversation> chats;
    double age = 60;
    for (int i = 1; i <= 7; ++i) chats.push_back(chat("Alpha chat " + std::to_string(i), alpha, age += 60));
    chats.push_back(chat("Beta plan", beta, age += 60));
    chats.push_back(chat("Beta review", beta, age += 60));
    auto unread = chat("Unread note", std::nullopt, 30);
    unread.isUnread = true;
    auto failed = chat("Broken reply", std::nullopt, 45, ResponseActivity::State::failed);
    auto pinned = chat("Pinned idea", std::nullopt, age += 60);
    auto filed = chat("Filed away", std::nullopt, age += 60);
    chats.insert(chats.begin(), {unread, failed});
    chats.push_back(pinned);
    chats.push_back(filed);

    SidebarOrganization organization;
    organization.updateProject(alpha, "Alpha", {alpha});
    organization.updateProject(beta, "Beta", {beta});
    organization.setProjectExpanded(alpha, true);
    organization.setProjectExpanded(beta, true);
    for (const auto& conversation : chats) organization.registerConversation(conversation.id);
    const auto top = organization.createFolder("Top");
    const auto middle = organization.createFolder("Middle", top);
    const auto leaf = organization.createFolder("Leaf", middle);
    organization.setFolderExpanded(top, false);
    organization.move(SidebarItem::conversation(filed.id), leaf);
    organization.togglePin(SidebarItem::conversation(pinned.id));

    TessalConversationHistoryStore{storage / "conversations.json"}.save(chats);
    SidebarOrganizationStore{storage / "sidebar.json"}.save(organization);
    std::cout << alpha << "\n" << beta << "\n";
    return 0;
}
