import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import Tessal

// The one menu of actions on a saved chat, over AppModel.chatMenu(id): rename, pin,
// unread, section, the entries of later features (shown disabled), save as Markdown,
// copy, open in a new window, open the project, archive, and for the sidebar a divider
// and "Delete chat". The entries are read again whenever the application says they may
// have changed, and each choice asks the application again before it acts. Renaming,
// deleting and saving are handed to the host through signals.
SafeMenu {
    id: menu

    property string conversationID
    // The header's menu shows its six shortcuts; the sidebar's shows none and adds "Delete chat".
    property bool usesKeyboardShortcuts: false
    property bool showsDelete: false
    readonly property var appModel: App.model
    // Read while the menu is open, or always where its shortcuts work.
    readonly property var entries: {
        const version = appModel ? appModel.chatActionsState.version : 0
        if (!appModel || conversationID.length === 0 || !(opened || usesKeyboardShortcuts))
            return ({available: false, sections: []})
        return appModel.chatMenu(conversationID)
    }
    readonly property bool available: entries.available === true
    readonly property var sections: entries.sections || []

    signal renameRequested(string conversationID)
    signal deleteRequested(string conversationID, string title)

    function shortcut(text) {
        return usesKeyboardShortcuts ? text : ""
    }
    function choose(entry, argument) {
        if (appModel)
            appModel.chooseChatMenuEntry(conversationID, entry, argument || "")
    }
    function copy(kind) {
        const text = appModel ? appModel.chatCopyText(conversationID, kind) : ""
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
        saveDialog.chatID = conversationID
        saveDialog.selectedFile = TaskFileSaver.proposedFile(entries.exportName)
        saveDialog.open()
    }

    objectName: "chatMenuActions"
    title: Texts.get("headerChatActions", "Chat actions")

    SafeMenuItem {
        objectName: "chatMenuRename"
        text: Texts.get("headerRename", "Rename")
        shortcutText: menu.shortcut("Ctrl+Alt+R")
        enabled: menu.available
        onTriggered: menu.rename()
    }
    SafeMenuItem {
        objectName: "chatMenuPin"
        text: menu.entries.pinned ? Texts.get("headerUnpin", "Unpin") : Texts.get("headerPin", "Pin")
        shortcutText: menu.shortcut("Ctrl+Alt+P")
        enabled: menu.available
        onTriggered: menu.choose("pin")
    }
    SafeMenuItem {
        objectName: "chatMenuUnread"
        text: Texts.get("headerMarkUnread", "Mark as unread")
        shortcutText: menu.shortcut("Ctrl+Alt+U")
        enabled: menu.available
        onTriggered: menu.choose("unread")
    }
    SafeMenu {
        id: sectionMenu
        objectName: "chatMenuSection"
        title: Texts.get("headerSection", "Section")
        enabled: menu.available
        SafeMenuItem {
            objectName: "chatMenuTopLevel"
            text: Texts.get("sidebarTopLevel", "Top level")
            checkable: true
            checked: menu.sections.length > 0 && menu.sections[0].checked === true
            onToggled: checked = Qt.binding(() => menu.sections.length > 0 && menu.sections[0].checked === true)
            onTriggered: menu.choose("section", "")
        }
        MenuDivider {
            visible: menu.sections.length > 1
            height: visible ? implicitHeight : 0
        }
    }
    Instantiator {
        model: menu.sections.slice(1)
        delegate: SafeMenuItem {
            required property var modelData
            objectName: "chatMenuSectionFolder"
            text: modelData.title
            checkable: true
            checked: modelData.checked === true
            onToggled: checked = Qt.binding(() => modelData.checked === true)
            onTriggered: menu.choose("section", modelData.id)
        }
        onObjectAdded: function (index, object) { sectionMenu.insertItem(index + 2, object) }
        onObjectRemoved: function (index, object) { sectionMenu.removeItem(object) }
    }
    MenuDivider {}
    SafeMenuItem {
        objectName: "chatMenuSideChat"
        text: Texts.get("headerNewSideChat", "New side chat")
        enabled: menu.entries.canCreateSideChat === true
    }
    SafeMenu {
        objectName: "chatMenuContinue"
        title: Texts.get("headerContinueIn", "Continue in")
        enabled: menu.entries.canContinue === true
        SafeMenuItem {
            text: Texts.get("headerContinueChat", "New Chat conversation")
            enabled: menu.entries.canContinueChat === true
        }
        SafeMenuItem {
            text: Texts.get("headerContinueWork", "New Work conversation")
            enabled: menu.entries.canContinueChat === true
        }
        SafeMenuItem {
            // Hand-off comes with its sheet.
            text: Texts.get("handoffTitle", "Hand off to a project")
            enabled: false
        }
    }
    SafeMenuItem {
        objectName: "chatMenuSchedule"
        text: Texts.get("headerScheduleTask", "Add scheduled task…")
        enabled: menu.entries.canSchedule === true
    }
    MenuDivider {}
    SafeMenuItem {
        objectName: "chatMenuSave"
        text: Texts.get("headerShare", "Save as Markdown…")
        visible: menu.entries.hasExport === true
        height: visible ? implicitHeight : 0
        onTriggered: menu.saveAsMarkdown()
    }
    SafeMenu {
        objectName: "chatMenuCopy"
        title: Texts.get("headerCopy", "Copy")
        enabled: menu.available
        SafeMenuItem {
            objectName: "chatMenuCopyLink"
            text: Texts.get("headerCopyDeeplink", "Copy deeplink")
            shortcutText: menu.shortcut("Ctrl+Alt+K")
            onTriggered: menu.copy("link")
        }
        SafeMenuItem {
            objectName: "chatMenuCopyMarkdown"
            text: Texts.get("headerCopyMarkdown", "Copy as Markdown")
            onTriggered: menu.copy("markdown")
        }
        SafeMenuItem {
            objectName: "chatMenuCopyText"
            text: Texts.get("headerCopyText", "Copy as plain text")
            onTriggered: menu.copy("text")
        }
        SafeMenuItem {
            objectName: "chatMenuCopyDirectory"
            text: Texts.get("headerCopyWorkingDirectory", "Copy working directory")
            shortcutText: menu.shortcut("Ctrl+Shift+C")
            enabled: menu.entries.hasWorkingDirectory === true
            onTriggered: menu.copy("workingDirectory")
        }
    }
    SafeMenuItem {
        objectName: "chatMenuNewWindow"
        text: Texts.get("headerOpenNewWindow", "Open in new window")
        enabled: false
    }
    SafeMenu {
        objectName: "chatMenuOpenIn"
        title: Texts.get("headerOpenIn", "Open project in")
        enabled: menu.entries.hasProjectFolder === true
        SafeMenuItem {
            objectName: "chatMenuFileManager"
            text: Texts.get("headerOpenProjectFinder", "File manager")
            enabled: menu.entries.hasProjectFolder === true
            onTriggered: menu.choose("fileManager")
        }
        SafeMenuItem {
            objectName: "chatMenuEditor"
            text: Texts.get("headerOpenProjectXcode", "Editor")
            enabled: menu.entries.canOpenInEditor === true
            onTriggered: menu.choose("editor")
        }
    }
    MenuDivider {}
    SafeMenuItem {
        objectName: "chatMenuArchive"
        text: Texts.get("headerArchive", "Archive")
        shortcutText: menu.shortcut("Ctrl+Alt+A")
        enabled: menu.entries.canArchive === true
        onTriggered: menu.choose("archive")
    }
    MenuDivider {
        visible: menu.showsDelete
        height: visible ? implicitHeight : 0
    }
    SafeMenuItem {
        objectName: "chatMenuDelete"
        text: Texts.get("sidebarDeleteChat", "Delete chat")
        visible: menu.showsDelete
        height: visible ? implicitHeight : 0
        enabled: menu.entries.canDelete === true
        onTriggered: menu.deleteRequested(menu.conversationID, menu.entries.title || "")
    }

    FileDialog {
        id: saveDialog
        property string chatID
        title: Texts.get("headerShare", "Save as Markdown…")
        fileMode: FileDialog.SaveFile
        nameFilters: ["Markdown (*.md)"]
        currentFolder: TaskFileSaver.proposedFolder()
        onAccepted: {
            const text = menu.appModel ? menu.appModel.chatCopyText(chatID, "markdown") : ""
            if (text.length === 0)
                return
            const failure = TaskFileSaver.save(selectedFile, text)
            if (failure.length > 0 && menu.appModel)
                menu.appModel.showErrorMessage(failure)
        }
    }
}
