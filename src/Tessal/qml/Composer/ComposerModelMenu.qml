import QtQuick
import QtQuick.Controls.Basic
import QtQml.Models
import QtQuick.Layouts
import Tessal

// The pull-down in which the user chooses the model and its connection, switches an
// Agent chat into Plan and back, sees the model's features and opens the model manager.
// Its entries come from the application model, which is asked anew when the menu opens
// and whenever its state changes while it is open.
SafeButton {
    id: control

    property bool compact: false
    readonly property var model: App.model
    readonly property bool isChat: model !== null && model.composer.mode === "Chat"
    readonly property var selection: model ? (model.revision, model.inferenceSelection()) : ({})
    property var menuData: ({choices: [], features: [], manage: {}, locked: true})
    // The menu itself, for tests and for the owner's keyboard handling.
    readonly property alias menu: menu

    // The version of the entries the menu holds; they are built again only when the
    // application model's entries have changed.
    property int builtVersion: -1
    function refreshEntries() {
        if (!control.model)
            return
        const version = control.model.modelMenuVersion()
        if (version === control.builtVersion)
            return
        control.builtVersion = version
        control.menuData = control.model.modelMenu()
    }
    // After the entry's own handler has returned: the choice changes the entries, and
    // the one that was chosen is then replaced.
    function choose(kind, value) {
        Qt.callLater(function() {
            if (control.model)
                control.model.chooseModelMenuEntry(kind, value)
        })
    }

    objectName: "composerModelMenuButton"
    text: selection.modelName || ""
    // Locked while the selection cannot change, or while a transfer runs.
    enabled: model !== null && model.canManageModelSelection && !model.modelDownloads.hasActiveTransfer
    foreground: compact || isChat ? AppPalette.muted : AppPalette.text
    font.pixelSize: compact ? 12 : 13
    padding: compact ? 4 : 6
    toolTipText: Texts.get("workspaceModelSelection", "Choose model")

    contentItem: RowLayout {
        spacing: control.compact ? 2 : 6
        IconGlyph {
            visible: !control.compact && !control.isChat
            symbol: "bolt.fill"
            font.pixelSize: 13
            color: control.foreground
        }
        Text {
            objectName: "composerModelMenuLabel"
            Layout.fillWidth: true
            Layout.maximumWidth: 220
            text: control.text
            textFormat: Text.PlainText
            elide: Text.ElideMiddle
            maximumLineCount: 1
            font: control.font
            color: control.foreground
            Accessible.ignored: true
        }
        IconGlyph {
            symbol: "chevron.down"
            font.pixelSize: 13
            color: control.foreground
        }
    }
    background: Rectangle {
        radius: 6
        color: control.down ? AppPalette.raised : "transparent"
        border.width: control.visualFocus ? 2 : 0
        border.color: AppPalette.controlAccent
    }

    Accessible.name: Texts.get("workspaceModelSelection", "Choose model")
    Accessible.description: text
    Accessible.role: Accessible.ButtonMenu
    Accessible.onPressAction: if (enabled) clicked()
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    onClicked: {
        refreshEntries()
        menu.popup(control, 0, control.height)
    }

    Connections {
        target: control.model
        enabled: menu.visible
        function onRevisionChanged() { control.refreshEntries() }
    }

    SafeMenu {
        id: menu
        objectName: "composerModelMenu"
        title: Texts.get("workspaceModelSelection", "Choose model")

        Instantiator {
            model: control.menuData.choices
            delegate: ModelMenuEntryItem {
                entry: modelData
                onChosen: (kind, value) => control.choose(kind, value)
            }
            onObjectAdded: (index, object) => menu.insertItem(index, object)
            onObjectRemoved: (index, object) => menu.removeItem(object)
        }

        SafeMenu {
            id: featuresMenu
            objectName: "modelFeaturesMenu"
            title: Texts.get("appModelFeaturesTitle", "Features for this model")
            Instantiator {
                model: control.menuData.features
                delegate: ModelMenuEntryItem {
                    entry: modelData
                    wrapWidth: 360
                    onChosen: (kind, value) => control.choose(kind, value)
                }
                onObjectAdded: (index, object) => featuresMenu.insertItem(index, object)
                onObjectRemoved: (index, object) => featuresMenu.removeItem(object)
            }
        }
        ModelMenuEntryItem {
            entry: ({kind: "separator", enabled: false})
        }
        ModelMenuEntryItem {
            objectName: "manageModelsItem"
            entry: control.menuData.manage
            onChosen: (kind, value) => control.choose(kind, value)
        }
    }
}
