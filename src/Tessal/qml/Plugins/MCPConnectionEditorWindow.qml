import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Window
import Tessal

// The MCP connection editor as a window of 650 by 670, modal over the main window: the
// form or the connection JSON, the bearer token in a masked field, the advanced
// credentials (stored values shown as "••••" until "Show values"), and "Save
// connection". Cancel, Escape and the close button close it without saving.
ApplicationWindow {
    id: window

    required property PluginsPresentation presentation

    signal dismissed

    objectName: "mcpConnectionEditorWindow"
    title: Texts.get("pluginsEditorTitle", "Edit MCP connection")
    modality: Qt.WindowModal
    width: 650
    height: 670
    minimumWidth: 650
    minimumHeight: 670
    maximumWidth: 650
    maximumHeight: 670
    color: AppPalette.canvas
    font.pixelSize: 13
    palette.window: AppPalette.canvas
    palette.windowText: AppPalette.text
    palette.base: AppPalette.field
    palette.button: AppPalette.field
    palette.buttonText: AppPalette.text
    palette.text: AppPalette.text
    palette.highlight: AppPalette.controlAccent
    palette.highlightedText: AppPalette.text
    palette.placeholderText: AppPalette.muted

    MCPConnectionEditorState {
        id: editor
        onDismissed: window.close()
        onTokenLoaded: token => tokenField.input.text = token
        onCredentialTextsReset: (headers, queries, environment) => {
            headersEditor.text = headers
            queriesEditor.text = queries
            environmentEditor.text = environment
        }
    }

    Component.onCompleted: {
        if (editor.beginWith(window.presentation))
            show()
        else
            Qt.callLater(window.dismissed)
    }
    onClosing: window.dismissed()
    onVisibleChanged: if (visible) editor.loadCredentials()

    Shortcut {
        sequences: [StandardKey.Cancel]
        onActivated: window.close()
    }

    component Caption: SafeLabel {
        font.pixelSize: 11
        color: AppPalette.muted
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
    component JSONEditor: ColumnLayout {
        id: jsonEditor
        property alias caption: captionLabel.text
        property alias text: area.text
        property int editorHeight: 65
        signal edited(string text)
        Layout.fillWidth: true
        spacing: 6
        Caption {
            id: captionLabel
            Accessible.ignored: true
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: jsonEditor.editorHeight
            radius: 6
            color: AppPalette.field
            border.color: area.activeFocus ? AppPalette.controlAccent : AppPalette.border
            ScrollView {
                anchors.fill: parent
                anchors.margins: 6
                PlainTextArea {
                    id: area
                    textFormat: TextEdit.PlainText
                    font.family: "monospace"
                    font.pixelSize: 11
                    color: AppPalette.text
                    wrapMode: TextEdit.WrapAnywhere
                    background: Item {}
                    padding: 0
                    Accessible.name: captionLabel.text
                    onTextChanged: jsonEditor.edited(text)
                }
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 23
            SafeLabel {
                Layout.fillWidth: true
                text: Texts.get("pluginsEditorTitle", "Edit MCP connection")
                font.pixelSize: 19
                font.weight: Font.DemiBold
                Accessible.role: Accessible.Heading
            }
            IconButton {
                minimumTarget: 28
                symbol: "xmark"
                toolTipText: Texts.get("pluginsClose", "Close")
                onClicked: window.close()
            }
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: AppPalette.border
        }
        // The form follows the keyboard: a field that takes the focus below the fold comes
        // into view.
        RevealingFlickable {
            id: scroll
            Layout.fillWidth: true
            Layout.fillHeight: true
            scrolledContent: form
            contentHeight: form.implicitHeight
            ScrollBar.vertical: ScrollBar {
                policy: ScrollBar.AsNeeded
            }
            ColumnLayout {
                id: form
                x: 23
                width: scroll.width - 46
                spacing: 16
                Item {
                    implicitHeight: 7
                }
                SafeCheckBox {
                    objectName: "mcpEditorJSONMode"
                    text: Texts.get("pluginsEditorJSONMode", "Write configuration as JSON")
                    checked: editor.jsonMode
                    onCheckedChanged: {
                        editor.setJSONMode(checked)
                        checked = Qt.binding(() => editor.jsonMode)
                    }
                }
                Caption {
                    visible: editor.jsonMode
                    text: Texts.get("pluginsEditorJSONHint", "Use type http or stdio, with url or command and args. Keep tokens in the credential fields below.")
                }
                JSONEditor {
                    objectName: "mcpEditorConnectionJSON"
                    visible: editor.jsonMode
                    caption: Texts.get("pluginsEditorConnectionJSON", "Connection JSON")
                    editorHeight: 180
                    text: editor.configurationJSON
                    onEdited: text => editor.configurationJSON = text
                }
                ConnectionEditorField {
                    objectName: "mcpEditorName"
                    visible: !editor.jsonMode
                    Layout.fillWidth: true
                    title: Texts.get("pluginsEditorName", "Name")
                    placeholder: Texts.get("pluginsPenpotName", "Penpot")
                    text: editor.name
                    onEdited: text => editor.name = text
                }
                ColumnLayout {
                    visible: !editor.jsonMode
                    spacing: 6
                    Caption {
                        text: Texts.get("pluginsEditorConnection", "Connection")
                        Accessible.ignored: true
                    }
                    SafeComboBox {
                        objectName: "mcpEditorTransport"
                        implicitWidth: 260
                        model: [Texts.get("pluginsEditorTransportHTTP", "Streamable HTTP"),
                                Texts.get("pluginsEditorTransportStdio", "Local command (stdio)")]
                        currentIndex: editor.transportIndex
                        Accessible.name: Texts.get("pluginsEditorConnection", "Connection")
                        onActivated: index => editor.transportIndex = index
                    }
                }
                ConnectionEditorField {
                    objectName: "mcpEditorExecutable"
                    visible: !editor.jsonMode && editor.transportIndex === 1
                    Layout.fillWidth: true
                    title: Texts.get("pluginsEditorExecutable", "Executable")
                    placeholder: Texts.get("pluginsEditorExecutablePlaceholder", "/absolute/path/to/server")
                    text: editor.command
                    onEdited: text => editor.command = text
                }
                SafeLabel {
                    objectName: "mcpEditorRunnerWarning"
                    Layout.fillWidth: true
                    visible: !editor.jsonMode && editor.showsRunnerWarning
                    text: Texts.get("pluginsEditorRunnerWarning", "This command downloads and runs code each time it connects. Pin a version you trust.")
                    color: AppPalette.warning
                    font.pixelSize: 11
                    wrapMode: Text.Wrap
                }
                JSONEditor {
                    objectName: "mcpEditorArguments"
                    visible: !editor.jsonMode && editor.transportIndex === 1
                    caption: Texts.get("pluginsEditorArguments", "Arguments · one per line")
                    text: editor.argumentsText
                    onEdited: text => editor.argumentsText = text
                }
                Caption {
                    visible: !editor.jsonMode && editor.transportIndex === 1
                    text: Texts.get("pluginsEditorCommandHint", "Connect starts this local program under your account. Use a trusted executable; arguments are passed directly without a shell.")
                }
                ConnectionEditorField {
                    objectName: "mcpEditorEndpoint"
                    visible: !editor.jsonMode && editor.transportIndex === 0
                    Layout.fillWidth: true
                    title: Texts.get("pluginsTransportHTTP", "Server URL")
                    placeholder: Texts.get("pluginsEditorEndpointPlaceholder", "https://mcp.example.com/mcp")
                    text: editor.endpoint
                    onEdited: text => editor.endpoint = text
                }
                Caption {
                    visible: !editor.jsonMode && editor.transportIndex === 0
                    text: Texts.get("pluginsEditorTokenURLHint", "You can paste a Penpot URL containing a token. Its URL parameters are moved to the keyring when saved.")
                }
                ColumnLayout {
                    visible: !editor.jsonMode
                    spacing: 6
                    Caption {
                        text: Texts.get("pluginsEditorToolAccess", "Tool access")
                        Accessible.ignored: true
                    }
                    SafeComboBox {
                        objectName: "mcpEditorToolAccess"
                        implicitWidth: 260
                        model: [Texts.get("pluginsPermissionReadOnly", "Read only"),
                                Texts.get("pluginsPermissionReview", "Ask before changes")]
                        currentIndex: editor.permissionIndex
                        Accessible.name: Texts.get("pluginsEditorToolAccess", "Tool access")
                        onActivated: index => editor.permissionIndex = index
                    }
                }
                ConnectionEditorField {
                    id: tokenField
                    objectName: "mcpEditorToken"
                    Layout.fillWidth: true
                    masked: true
                    title: Texts.get("pluginsEditorBearerToken", "Bearer token")
                    placeholder: Texts.get("pluginsEditorOptional", "Optional")
                    onEdited: text => editor.setToken(text)
                }
                SafeCheckBox {
                    id: advanced
                    objectName: "mcpEditorAdvanced"
                    Layout.fillWidth: true
                    text: Texts.get("pluginsEditorAdvancedCredentials", "Advanced credentials · stored in the keyring")
                }
                SafeButton {
                    objectName: "mcpEditorShowValues"
                    visible: advanced.checked && editor.valuesMasked
                    text: Texts.get("pluginsEditorShowValues", "Show values")
                    onClicked: editor.revealValues()
                }
                JSONEditor {
                    id: headersEditor
                    objectName: "mcpEditorHeaders"
                    visible: advanced.checked
                    caption: Texts.get("pluginsEditorHeadersJSON", "HTTP headers (JSON)")
                    text: "{}"
                    onEdited: text => editor.setCredentialText(0, text)
                }
                JSONEditor {
                    id: queriesEditor
                    objectName: "mcpEditorQueries"
                    visible: advanced.checked
                    caption: Texts.get("pluginsEditorParametersJSON", "URL parameters (JSON)")
                    text: "{}"
                    onEdited: text => editor.setCredentialText(1, text)
                }
                JSONEditor {
                    id: environmentEditor
                    objectName: "mcpEditorEnvironment"
                    visible: advanced.checked
                    caption: Texts.get("pluginsEditorEnvironmentJSON", "Local command environment (JSON)")
                    text: "{}"
                    onEdited: text => editor.setCredentialText(2, text)
                }
                Caption {
                    text: Texts.get("pluginsEditorPermissionsHint", "Read only exposes tools the server identifies as read-only. Ask before changes also exposes write tools in Work, with a review of each call. Plan never receives write tools.")
                }
                SafeSelectableText {
                    objectName: "mcpEditorError"
                    Layout.fillWidth: true
                    visible: editor.error.length > 0
                    text: editor.error
                    color: AppPalette.warning
                }
                Item {
                    implicitHeight: 7
                }
            }
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: AppPalette.border
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 20
            spacing: 8
            Item {
                Layout.fillWidth: true
            }
            QuietButton {
                objectName: "mcpEditorCancel"
                text: Texts.get("pluginsCancel", "Cancel")
                foreground: AppPalette.muted
                onClicked: window.close()
            }
            AccentButton {
                objectName: "mcpEditorSave"
                text: Texts.get("pluginsEditorSave", "Save connection")
                enabled: editor.canSave
                onClicked: editor.save()
            }
        }
    }
}
