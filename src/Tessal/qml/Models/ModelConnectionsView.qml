import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// The connections list at the top of the model manager: the presets and "Add server
// URL", the built-in engine and every saved connection in stored order (the active one
// checked), the progress and message lines of connection operations, the active
// model's features, the import by link and, while the built-in engine is active, its
// settings. Removing a connection asks first: it deletes the profile and its key for
// good. The editor opens above the window that shows the list.
ColumnLayout {
    id: view

    readonly property var model: App.model
    readonly property var selection: model ? model.models.selection : null
    readonly property var manager: model ? model.models.manager : null
    readonly property bool canChange: manager !== null && manager.canChangeConnection
    // A question is open (Escape belongs to it).
    readonly property bool asking: removeDialog.visible
    readonly property var rows: manager ? (App.localization ? App.localization.languageRevision : 0, manager.connectionRows)
                                        : []

    objectName: "modelConnectionsView"
    spacing: 18

    RowLayout {
        Layout.fillWidth: true
        spacing: 4
        Eyebrow {
            id: connectionsEyebrow
            label: Texts.get("appSettingsConnections", "Connections")
            Accessible.role: Accessible.Heading
        }
        // The add buttons keep to the right and wrap onto further lines when the page is
        // narrower than they are.
        Flow {
            id: addButtons
            readonly property real naturalWidth: {
                let total = 0
                let shown = 0
                for (let i = 0; i < children.length; ++i) {
                    if (children[i].implicitWidth > 0) {
                        total += children[i].implicitWidth
                        ++shown
                    }
                }
                return total + spacing * Math.max(0, shown - 1)
            }
            readonly property real widestButton: {
                let widest = 0
                for (let i = 0; i < children.length; ++i)
                    widest = Math.max(widest, children[i].implicitWidth)
                return widest
            }
            // As wide as its buttons on one line, narrower (down to its widest button) when
            // the page is.
            Layout.fillWidth: true
            Layout.maximumWidth: naturalWidth
            Layout.minimumWidth: widestButton
            Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
            Layout.preferredHeight: implicitHeight
            spacing: 4
            Repeater {
                model: [{preset: "deepSeek", text: Texts.get("appSettingsAddDeepSeek", "Add DeepSeek")},
                        {preset: "claude", text: Texts.get("appSettingsAddClaude", "Add Claude")},
                        {preset: "openAI", text: Texts.get("appSettingsAddOpenAI", "Add OpenAI")}]
                delegate: QuietButton {
                    required property var modelData
                    objectName: "add_" + modelData.preset
                    text: modelData.text
                    font.pixelSize: 11
                    foreground: AppPalette.muted
                    enabled: view.canChange && !editorHost.isOpen
                    onClicked: editorHost.openNew(modelData.preset)
                }
            }
            QuietButton {
                id: addServer
                objectName: "add_server"
                text: Texts.get("appSettingsAddServer", "Add server URL")
                font.pixelSize: 11
                foreground: AppPalette.muted
                enabled: view.canChange && !editorHost.isOpen
                contentItem: Row {
                    spacing: 4
                    IconGlyph {
                        anchors.verticalCenter: parent.verticalCenter
                        symbol: "plus"
                        font.pixelSize: 12
                        color: AppPalette.muted
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: addServer.text
                        textFormat: Text.PlainText
                        IsolatedText.active: true
                        font: addServer.font
                        color: AppPalette.muted
                        Accessible.ignored: true
                    }
                }
                onClicked: editorHost.openNew("server")
            }
        }
    }

    // The built-in engine, then the saved connections, a rule between two rows.
    Rectangle {
        objectName: "connectionList"
        Layout.fillWidth: true
        implicitHeight: list.implicitHeight
        radius: 10
        color: AppPalette.surface
        Accessible.role: Accessible.List
        Accessible.name: Texts.get("appSettingsConnections", "Connections")

        ColumnLayout {
            id: list
            width: parent.width
            spacing: 0
            // Out of the layout: the rows change while shown.
            RepeatedRows {
                id: savedConnectionRows
                Layout.fillWidth: true
                spacing: parent.spacing
                Repeater {
                    model: view.rows
                    delegate: ColumnLayout {
                        id: entry
                        required property var modelData
                        required property int index
                        width: savedConnectionRows.rowWidth
                        spacing: 0
                        Rectangle {
                            visible: entry.index > 0
                            Layout.fillWidth: true
                            implicitHeight: 1
                            color: AppPalette.border
                        }
                        ConnectionRow {
                            Layout.fillWidth: true
                            Layout.margins: 14
                            row: entry.modelData
                            canChange: view.canChange
                            onActivate: id => view.manager.activateConnectionFromView(id)
                            onBilling: view.manager.openBilling()
                            onEdit: id => editorHost.openEditing(id)
                            onRemove: (id, name) => removeDialog.ask(id, name)
                        }
                    }
                }
            }
        }
    }

    LocalAuthenticationRow {
        Layout.fillWidth: true
    }

    Loader {
        objectName: "connectionProgress"
        active: view.selection !== null && view.selection.connectionOperationInProgress
        visible: active
        sourceComponent: RowLayout {
            spacing: 8
            ProgressSpinner {
                running: true
                Layout.preferredWidth: 14
                Layout.preferredHeight: 14
                Accessible.name: Texts.get("appSettingsCheckingConnection", "Checking model connection…")
            }
            SafeLabel {
                text: Texts.get("appSettingsCheckingConnection", "Checking model connection…")
                font.pixelSize: 10
                color: AppPalette.muted
            }
        }
    }
    RowLayout {
        objectName: "connectionMessage"
        Layout.fillWidth: true
        readonly property string error: view.selection ? view.selection.connectionError : ""
        readonly property string status: view.selection ? view.selection.connectionStatus : ""
        visible: error.length > 0 || status.length > 0
        spacing: 6
        IconGlyph {
            Layout.alignment: Qt.AlignTop
            visible: parent.error.length > 0
            symbol: "exclamationmark.circle"
            font.pixelSize: 12
            color: AppPalette.warning
        }
        SafeSelectableText {
            objectName: "connectionMessageText"
            Layout.fillWidth: true
            Accessible.ignored: !visible
            text: parent.error.length > 0 ? parent.error : parent.status
            font.pixelSize: parent.error.length > 0 ? 11 : 10
            color: parent.error.length > 0 ? AppPalette.warning : AppPalette.muted
        }
    }
    ModelFeatureNotice {
        Layout.fillWidth: true
        notice: view.manager ? (App.localization ? App.localization.languageRevision : 0, view.manager.featureNotice)
                             : ({rows: []})
    }
    ModelSourceSection {
        Layout.fillWidth: true
    }
    Loader {
        objectName: "builtinSettingsSlot"
        Layout.fillWidth: true
        active: view.selection !== null && view.selection.isBuiltinConnection
        visible: active
        sourceComponent: BuiltinModelSettingsSection {}
    }

    ConnectionEditorHost {
        id: editorHost
    }
    RemoveConnectionDialog {
        id: removeDialog
        onConfirmed: id => view.manager.deleteConnectionFromView(id)
    }
}
