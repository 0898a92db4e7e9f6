/*
 * Answers the chat actions' questions from fixed values or from public fields that a test sets
 * beforehand, and carries out their requests on in-memory state. Requests with no state here to
 * change are appended as text to one shared log, so a test can check both that they happened and
 * in what order. Pin and move requests go through a single sidebar change function, so one flag
 * refuses them all. Opening an editor stays pending until the test runs the stored callback.
 */
#pragma once

// A stand-in for the application's side of the chat actions, for tests that build the
// sub-models without the application model.

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "TessalApp/Basics/TessalChatList.h"
#include "TessalApp/Basics/TessalQuitState.h"
#include "TessalApp/Basics/TessalSidebarState.h"
#include "TessalApp/Basics/TessalStatusLines.h"
#include "TessalApp/Conversations/TessalChatActionsHost.h"

namespace tessal::test {

// The application's side as the chat actions see it, with the shared chat list, quit
// state and status lines they take beside it: the sidebar's changes are applied to the
// sidebar state at once, and every error line written is kept in `errors`.
class FakeChatActionsHost : public TessalChatActionsHost {
public:
    explicit FakeChatActionsHost(TessalSidebarState& sidebar) : sidebar_(sidebar) {
        QObject::connect(&statusLines, &TessalStatusLines::errorChanged, [this] {
            // The signal also fires when the line changes to empty, so only non-empty text is
            // recorded; clearing an error adds no entry.
            if (const auto shown = statusLines.errorMessage(); !shown.isEmpty()) errors.push_back(shown.toStdString());
        });
    }

    bool canLeaveForegroundChat() const override { return !foregroundBusy; }
    bool isSideChatAnswering(const Uuid& id) const override { return sideChats.contains(id); }
    bool isChatActiveInSidebar(const Uuid& id) const override { return active.contains(id); }
    bool isImportingAttachments() const override { return false; }
    bool canOpenSideChatFrom(const Uuid&) const override { return true; }
    bool canContinueChatElsewhere(const Uuid&) const override { return false; }
    bool canScheduleChatNow(const Uuid&) const override { return true; }
    // Exactly one mode is compatible at a time, so a test changes `selectedMode` to make another
    // one fit.
    bool isChatModeCompatible(ComposerMode mode) const override { return mode == selectedMode; }
    void openChatHandoff(const Uuid& id) override { calls.push_back("handoff " + id.text()); }
    void continueChatIn(const Uuid& id, ComposerMode) override { calls.push_back("continue " + id.text()); }
    void toggleSidebarItemPin(const SidebarItem& item) override {
        // The result is dropped because this override returns void: with `sidebarRefuses` set, the
        // pin stays as it was and nothing reports it.
        changeSidebarOrganization([&item](SidebarOrganization& organization) { organization.togglePin(item); });
    }
    bool changeSidebarOrganization(const std::function<void(SidebarOrganization&)>& change) override {
        if (sidebarRefuses) return false;
        // The change runs on a local value that is then stored whole, so the sidebar state
        // receives one finished organization. A refusal returns before `change` is called.
        auto organization = sidebar_.sidebarOrganization();
        change(organization);
        sidebar_.setSidebarOrganization(std::move(organization));
        return true;
    }
    bool moveSidebarItemTo(const SidebarItem& item, const std::optional<Uuid>& folderID) override {
        return changeSidebarOrganization([&](SidebarOrganization& organization) { organization.move(item, folderID); });
    }
    bool setChatUnreadMark(const Uuid& id, bool unread) override {
        calls.push_back(std::string(unread ? "unread " : "read ") + id.text());
        return true;
    }
    void startNewChat() override {
        chatList.setSelectedID(std::nullopt);
        calls.push_back("new chat");
    }
    void selectChatWithProject(const Uuid& id) override { chatList.setSelectedID(id); }
    bool eraseChat(const Uuid& id) override {
        if (historyRefuses) return false;
        // An id that matches no chat removes nothing and still returns true; only `historyRefuses`
        // gives false.
        std::erase_if(conversations, [&id](const Conversation& chat) { return chat.id == id; });
        return true;
    }
    void forgetSidebarChat(const Uuid& id) override { calls.push_back("forget " + id.text()); }
    void revealFolder(const std::string& folder) override { calls.push_back("reveal " + folder); }
    bool hasFolderEditor(const std::string&) const override { return editor; }
    void openFolderInEditor(const std::string&, const std::string& folder,
                            std::function<void(std::string failure)> done) override {
        calls.push_back("editor " + folder);
        // Kept instead of called, so the test decides when the opening ends and with which text. A
        // second opening replaces the callback of the first.
        editorDone = std::move(done);
    }

    TessalChatList chatList;
    // Refers to the list's own items, so edits through either name are the same edits. It must
    // stay declared after `chatList`, since members are initialized in declaration order.
    std::vector<Conversation>& conversations = chatList.items();
    TessalQuitState quit;
    TessalStatusLines statusLines;
    std::set<Uuid> sideChats, active;
    bool foregroundBusy = false, sidebarRefuses = false, historyRefuses = false, editor = true;
    ComposerMode selectedMode = ComposerMode::chat;
    std::vector<std::string> errors, calls;
    std::function<void(std::string)> editorDone;

private:
    // Held by reference: the sidebar state must outlive this host.
    TessalSidebarState& sidebar_;
};

}  // namespace tessal::test
