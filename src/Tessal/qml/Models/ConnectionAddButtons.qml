import QtQuick
import QtQuick.Layouts
import Tessal

// The four ways to start a new connection, each opening the connection editor with its
// preset. Enabled only while connections may change: no task, download or import, and
// no connection operation running.
RowLayout {
    id: buttons

    readonly property var model: App.model
    readonly property bool canChangeConnection: model !== null && model.canManageModelSelection
                                                && !model.modelDownloads.hasActiveTransfer

    objectName: "connectionAddButtons"
    spacing: 4

    Item {
        Layout.fillWidth: true
    }
    Repeater {
        model: [{preset: "deepSeek", text: Texts.get("appSettingsAddDeepSeek", "Add DeepSeek")},
                {preset: "claude", text: Texts.get("appSettingsAddClaude", "Add Claude")},
                {preset: "openAI", text: Texts.get("appSettingsAddOpenAI", "Add OpenAI")},
                {preset: "server", text: Texts.get("appSettingsAddServer", "Add server URL")}]
        delegate: QuietButton {
            required property var modelData
            objectName: "add_" + modelData.preset
            text: modelData.text
            foreground: AppPalette.muted
            font.pixelSize: 11
            enabled: buttons.canChangeConnection && !editorHost.isOpen
            onClicked: editorHost.openNew(modelData.preset)
        }
    }
    ConnectionEditorHost {
        id: editorHost
    }
}
