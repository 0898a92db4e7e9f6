import QtQuick
import QtQuick.Controls.Basic
import Tessal

// The one menu of actions on a saved chat, over the chat actions' chatMenu(id): rename, pin,
// unread, section, the entries of later features (shown disabled), save as Markdown,
// copy, open in a new window, open the project, archive, and for the sidebar a divider
// and "Delete chat". The entries are read again whenever the application says they may
// have changed, and each choice asks the application again before it acts. Renaming,
// deleting and saving are handed to the host through signals.
SafeMenu {
    id: actions

    property string conversationID
    // The header's menu shows its six shortcuts; the sidebar's shows none and adds "Delete chat".
    property bool usesKeyboardShortcuts: false
    property bool showsDelete: false
    readonly property var appModel: App.model
    readonly property var actionsModel: appModel ? appModel.conversations.actions : null
    // Read when the menu opens and while it is open, or always where its shortcuts work.
    property var entries: ({available: false, sections: []})
    readonly property bool available: entries.available === true
    // Replaced only when the folders or their checks change, so that the open submenu
    // keeps its items.
    property var sections: []

    function refresh() {
        entries = actionsModel && conversationID.length > 0 ? actionsModel.chatMenu(conversationID)
                                                             : ({available: false, sections: []})
        const next = entries.sections || []
        if (JSON.stringify(next) !== JSON.stringify(sections))
            sections = next
    }
    onAboutToShow: refresh()
    onConversationIDChanged: if (usesKeyboardShortcuts || opened) refresh()
    Component.onCompleted: if (usesKeyboardShortcuts) refresh()
    Connections {
        target: actions.actionsModel
        function onMenuChanged() {
            if (actions.opened || actions.usesKeyboardShortcuts)
                actions.refresh()
        }
    }

    signal renameRequested(string conversationID)
    signal deleteRequested(string conversationID, string title)

    function shortcut(text) {
        return usesKeyboardShortcuts ? text : ""
    }
    function choose(entry, argument) {
        if (actionsModel)
            actionsModel.chooseChatMenuEntry(conversationID, entry, argument || "")
    }
    function copy(kind) {
        const text = actionsModel ? actionsModel.chatCopyText(conversationID, kind) : ""
        if (text.length > 0)
            Clipboard.setText(text)
    }
    function rename() {
        if (available)
            renameRequested(conversationID)
    }
    function saveAsMarkdown() {
        if (!available)
            return
        const dialog = saveDialog.dialog()
        if (!dialog)
            return
        const chatID = conversationID
        dialog.save = function (file) {
            const text = actions.actionsModel ? actions.actionsModel.chatCopyText(chatID, "markdown") : ""
            if (text.length === 0)
                return
            const failure = TaskFileSaver.save(file, text)
            if (failure.key && actions.appModel)
                actions.appModel.statusLines.showErrorText(failure.key, failure.fallback)
        }
        dialog.ask(TaskFileSaver.proposedFolder(), entries.exportName)
    }

    objectName: "chatMenuActions"
    title: Texts.get("headerChatActions", "Chat actions")

    // Made when the menu first opens: the sidebar and the header each hold one from the start.
    lazyItems: MenuItems {
        SafeMenuItem {
            objectName: "chatMenuRename"
            text: Texts.get("headerRename", "Rename")
            shortcutText: actions.shortcut("Ctrl+Alt+R")
            enabled: actions.available
            onTriggered: actions.rename()
        }
        SafeMenuItem {
            objectName: "chatMenuPin"
            text: actions.entries.pinned ? Texts.get("headerUnpin", "Unpin") : Texts.get("headerPin", "Pin")
            shortcutText: actions.shortcut("Ctrl+Alt+P")
            enabled: actions.available
            onTriggered: actions.choose("pin")
        }
        SafeMenuItem {
            objectName: "chatMenuUnread"
            text: Texts.get("headerMarkUnread", "Mark as unread")
            shortcutText: actions.shortcut("Ctrl+Alt+U")
            enabled: actions.available
            onTriggered: actions.choose("unread")
        }
        SafeMenu {
            id: sectionMenu
            objectName: "chatMenuSection"
            title: Texts.get("headerSection", "Section")
            enabled: actions.available
            SafeMenuItem {
                objectName: "chatMenuTopLevel"
                text: Texts.get("sidebarTopLevel", "Top level")
                checkable: true
                checked: actions.sections.length > 0 && actions.sections[0].checked === true
                onToggled: checked = Qt.binding(() => actions.sections.length > 0 && actions.sections[0].checked === true)
                onTriggered: actions.choose("section", "")
            }
            MenuDivider {
                visible: actions.sections.length > 1
                height: visible ? implicitHeight : 0
            }
        }
        Instantiator {
            model: actions.sections.slice(1)
            delegate: SafeMenuItem {
                required property var modelData
                objectName: "chatMenuSectionFolder"
                text: modelData.title
                checkable: true
                checked: modelData.checked === true
                onToggled: checked = Qt.binding(() => modelData.checked === true)
                onTriggered: actions.choose("section", modelData.id)
            }
            onObjectAdded: function (index, object) { sectionMenu.insertItem(index + 2, object) }
            onObjectRemoved: function (index, object) { sectionMenu.removeItem(object) }
        }
        MenuDivider {}
        SafeMenuItem {
            objectName: "chatMenuSideChat"
            text: Texts.get("headerNewSideChat", "New side chat")
            enabled: actions.entries.canCreateSideChat === true
            onTriggered: {
                const windows = actions.appModel ? actions.appModel.sideChats.windows : null
                const created = windows ? windows.newSideChat(actions.conversationID) : ""
                if (created.length > 0)
                    App.windows.openConversation(created)
            }
        }
        SafeMenu {
            objectName: "chatMenuContinue"
            title: Texts.get("headerContinueIn", "Continue in")
            enabled: actions.entries.canContinue === true
            SafeMenuItem {
                objectName: "chatMenuContinueChat"
                text: Texts.get("headerContinueChat", "New Chat conversation")
                enabled: actions.entries.canContinueChat === true
                onTriggered: actions.choose("continueChat", "")
            }
            SafeMenuItem {
                objectName: "chatMenuContinueWork"
                text: Texts.get("headerContinueWork", "New Work conversation")
                enabled: actions.entries.canContinueChat === true
                onTriggered: actions.choose("continueWork", "")
            }
            SafeMenuItem {
                objectName: "chatMenuHandoff"
                text: Texts.get("handoffTitle", "Hand off to a project")
                enabled: actions.entries.canContinue === true
                onTriggered: actions.choose("handoff", "")
            }
        }
        SafeMenuItem {
            objectName: "chatMenuSchedule"
            text: Texts.get("headerScheduleTask", "Add scheduled task…")
            enabled: actions.entries.canSchedule === true
            onTriggered: if (actions.appModel) actions.appModel.schedules.scheduleChat(actions.conversationID)
        }
        MenuDivider {}
        SafeMenuItem {
            objectName: "chatMenuSave"
            text: Texts.get("headerShare", "Save as Markdown…")
            visible: actions.entries.hasExport === true
            height: visible ? implicitHeight : 0
            onTriggered: actions.saveAsMarkdown()
        }
        SafeMenu {
            objectName: "chatMenuCopy"
            title: Texts.get("headerCopy", "Copy")
            enabled: actions.available
            SafeMenuItem {
                objectName: "chatMenuCopyLink"
                text: Texts.get("headerCopyDeeplink", "Copy deeplink")
                shortcutText: actions.shortcut("Ctrl+Alt+K")
                onTriggered: actions.copy("link")
            }
            SafeMenuItem {
                objectName: "chatMenuCopyMarkdown"
                text: Texts.get("headerCopyMarkdown", "Copy as Markdown")
                onTriggered: actions.copy("markdown")
            }
            SafeMenuItem {
                objectName: "chatMenuCopyText"
                text: Texts.get("headerCopyText", "Copy as plain text")
                onTriggered: actions.copy("text")
            }
            SafeMenuItem {
                objectName: "chatMenuCopyDirectory"
                text: Texts.get("headerCopyWorkingDirectory", "Copy working directory")
                shortcutText: actions.shortcut("Ctrl+Shift+C")
                enabled: actions.entries.hasWorkingDirectory === true
                onTriggered: actions.copy("workingDirectory")
            }
        }
        SafeMenuItem {
            objectName: "chatMenuNewWindow"
            text: Texts.get("headerOpenNewWindow", "Open in new window")
            enabled: actions.available
            onTriggered: App.windows.openConversation(actions.conversationID)
        }
        SafeMenu {
            objectName: "chatMenuOpenIn"
            title: Texts.get("headerOpenIn", "Open project in")
            enabled: actions.entries.hasProjectFolder === true
            SafeMenuItem {
                objectName: "chatMenuFileManager"
                text: Texts.get("headerOpenProjectFinder", "File manager")
                enabled: actions.entries.hasProjectFolder === true
                onTriggered: actions.choose("fileManager")
            }
            SafeMenuItem {
                objectName: "chatMenuEditor"
                text: Texts.get("headerOpenProjectXcode", "Editor")
                enabled: actions.entries.canOpenInEditor === true
                onTriggered: actions.choose("editor")
            }
        }
        MenuDivider {}
        SafeMenuItem {
            objectName: "chatMenuArchive"
            text: Texts.get("headerArchive", "Archive")
            shortcutText: actions.shortcut("Ctrl+Alt+A")
            enabled: actions.entries.canArchive === true
            onTriggered: actions.choose("archive")
        }
        MenuDivider {
            visible: actions.showsDelete
            height: visible ? implicitHeight : 0
        }
        SafeMenuItem {
            objectName: "chatMenuDelete"
            text: Texts.get("sidebarDeleteChat", "Delete chat")
            visible: actions.showsDelete
            height: visible ? implicitHeight : 0
            enabled: actions.entries.canDelete === true
            onTriggered: actions.deleteRequested(actions.conversationID, actions.entries.title || "")
        }
    }

    LazyDialog {
        id: saveDialog
        objectName: "chatMenuSaveDialog"
        dialogFile: Qt.resolvedUrl("../Controls/SaveFileDialog.qml")
        properties: () => ({
            titleKey: "headerShare",
            titleFallback: "Save as Markdown…",
            nameFilters: ["Markdown (*.md)"]
        })
    }
}
