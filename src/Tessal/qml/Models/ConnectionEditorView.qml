import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// The connection editor's form over its state (`editor`, a TessalModelConnectionEditor): the
// header, the connection fields with the masked key, the model section, the feature
// notice, the customised settings, the status lines and the footer with "Test response",
// "Cancel" and "Save & use". Cancel and the close button only ask to close; nothing is
// saved by them.
Rectangle {
    id: view

    required property var editor

    signal closeRequested

    objectName: "connectionEditorView"
    implicitWidth: 570
    implicitHeight: 700
    color: AppPalette.canvas

    // The stored key goes straight into the masked field, the one place it shows.
    Connections {
        target: view.editor
        function onApiKeyLoaded(key) { keyField.input.text = key }
    }
    Connections {
        target: App.localization
        function onLanguageChanged() { view.editor.languageChanged() }
    }

    component Rule: Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: AppPalette.border
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // The header.
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 22
            spacing: 12
            SafeLabel {
                Layout.fillWidth: true
                text: Texts.get("appSettingsModelConnection", "Model connection")
                font.pixelSize: 21
                font.weight: Font.Medium
                Accessible.role: Accessible.Heading
            }
            QuietButton {
                objectName: "closeConnectionEditor"
                text: Texts.get("appSettingsCloseConnection", "Close connection editor")
                toolTipText: text
                foreground: AppPalette.muted
                contentItem: IconGlyph {
                    symbol: "xmark"
                    color: AppPalette.muted
                    font.pixelSize: 14
                }
                onClicked: view.closeRequested()
            }
        }
        Rule {}

        RevealingFlickable {
            id: scroller
            Layout.fillWidth: true
            Layout.fillHeight: true
            scrolledContent: content
            contentHeight: content.implicitHeight + 44
            ScrollBar.vertical: ScrollBar {
                policy: ScrollBar.AsNeeded
            }

            ColumnLayout {
                id: content
                x: 22
                y: 22
                width: scroller.width - 44
                spacing: 18

                // The connection.
                ColumnLayout {
                    objectName: "connectionFields"
                    Layout.fillWidth: true
                    enabled: !view.editor.busy
                    spacing: 12

                    ConnectionEditorField {
                        objectName: "connectionNameField"
                        Layout.fillWidth: true
                        title: Texts.get("appSettingsConnectionName", "Connection name")
                        placeholder: Texts.get("appSettingsMyModelServer", "My model server")
                        text: view.editor.name
                        onEdited: text => view.editor.name = text
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        SafeLabel {
                            text: Texts.get("appSettingsServerType", "Server type")
                            font.pixelSize: 11
                            Accessible.ignored: true
                        }
                        SafeComboBox {
                            id: kindPicker
                            objectName: "serverTypePicker"
                            Layout.fillWidth: true
                            font.pixelSize: 11
                            model: [Texts.get("appSettingsOllama", "Ollama"),
                                    Texts.get("appSettingsCompatibleAPI", "OpenAI-compatible API"),
                                    "Anthropic"]
                            currentIndex: view.editor.kindIndex
                            Accessible.name: Texts.get("appSettingsServerType", "Server type")
                            onActivated: index => {
                                view.editor.kindIndex = index
                                currentIndex = Qt.binding(() => view.editor.kindIndex)
                            }
                        }
                    }
                    ConnectionEditorField {
                        objectName: "serverURLField"
                        Layout.fillWidth: true
                        title: Texts.get("appSettingsServerURL", "Server URL")
                        placeholder: view.editor.endpointPlaceholder
                        text: view.editor.endpoint
                        onEdited: text => view.editor.endpoint = text
                    }
                    ConnectionEditorField {
                        id: keyField
                        objectName: "apiKeyField"
                        Layout.fillWidth: true
                        masked: true
                        title: view.editor.apiKeyTitle
                        placeholder: Texts.get("appSettingsKeychainPlaceholder", "Saved in the keyring")
                        onEdited: text => view.editor.setApiKey(text)
                    }
                    SafeLabel {
                        Layout.fillWidth: true
                        text: view.editor.apiKeyPrivacy
                        wrapMode: Text.Wrap
                        lineHeight: 1.25
                        font.pixelSize: 10
                        color: AppPalette.muted
                    }
                }

                ConnectionEditorModelSection {
                    Layout.fillWidth: true
                    editor: view.editor
                    enabled: !view.editor.busy
                }

                ModelFeatureNotice {
                    Layout.fillWidth: true
                    notice: view.editor.featureNotice
                }

                Rule {}

                // The customised settings, folded until opened.
                ColumnLayout {
                    Layout.fillWidth: true
                    enabled: !view.editor.busy
                    spacing: 12

                    AbstractButton {
                        id: disclosure
                        objectName: "customizedSettings"
                        Layout.fillWidth: true
                        focusPolicy: Qt.StrongFocus
                        text: Texts.get("appSettingsOptionalSettings", "Customized settings")
                        contentItem: RowLayout {
                            spacing: 6
                            IconGlyph {
                                symbol: "chevron.right"
                                rotation: view.editor.showsCustomizedSettings ? 90 : 0
                                font.pixelSize: 14
                                color: AppPalette.muted
                            }
                            Text {
                                Layout.fillWidth: true
                                text: disclosure.text
                                textFormat: Text.PlainText
                                IsolatedText.active: true
                                font.pixelSize: 12
                                font.weight: Font.Medium
                                color: AppPalette.text
                                Accessible.ignored: true
                            }
                        }
                        background: Rectangle {
                            color: "transparent"
                            radius: 4
                            border.width: disclosure.visualFocus ? 2 : 0
                            border.color: AppPalette.controlAccent
                        }
                        Accessible.role: Accessible.Button
                        Accessible.name: text
                        Accessible.checkable: true
                        Accessible.checked: view.editor.showsCustomizedSettings
                        Accessible.onPressAction: if (enabled) clicked()
                        Keys.onReturnPressed: clicked()
                        Keys.onEnterPressed: clicked()
                        onClicked: view.editor.showsCustomizedSettings = !view.editor.showsCustomizedSettings
                    }
                    ModelSettingsFields {
                        Layout.fillWidth: true
                        visible: view.editor.showsCustomizedSettings
                        fields: view.editor.settingsFields
                    }
                }

                SafeLabel {
                    Layout.fillWidth: true
                    text: Texts.get("appSettingsSaveTestHint", "Saving tests a short response before storing this connection.")
                    wrapMode: Text.Wrap
                    font.pixelSize: 10
                    color: AppPalette.muted
                }
                RowLayout {
                    objectName: "connectionEditorError"
                    Layout.fillWidth: true
                    visible: view.editor.error.length > 0
                    spacing: 6
                    IconGlyph {
                        Layout.alignment: Qt.AlignTop
                        symbol: "exclamationmark.circle"
                        font.pixelSize: 13
                        color: AppPalette.warning
                    }
                    SafeSelectableText {
                        Layout.fillWidth: true
                        text: view.editor.error
                        font.pixelSize: 11
                        color: AppPalette.warning
                    }
                }
                RowLayout {
                    objectName: "connectionEditorTestResult"
                    Layout.fillWidth: true
                    visible: view.editor.testResult.length > 0
                    spacing: 6
                    IconGlyph {
                        Layout.alignment: Qt.AlignTop
                        symbol: "checkmark.circle"
                        font.pixelSize: 13
                        color: AppPalette.success
                    }
                    SafeSelectableText {
                        Layout.fillWidth: true
                        text: view.editor.testResult
                        font.pixelSize: 11
                        color: AppPalette.success
                    }
                }
            }
        }

        Rule {}

        // The footer.
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 18
            spacing: 10
            ProgressSpinner {
                objectName: "connectionEditorProgress"
                visible: view.editor.busy
                running: visible
                implicitWidth: 20
                implicitHeight: 20
                Accessible.name: Texts.get("appSettingsCheckingConnection", "Checking model connection…")
            }
            QuietButton {
                objectName: "testResponse"
                text: Texts.get("appSettingsTestResponse", "Test response")
                foreground: AppPalette.muted
                enabled: view.editor.canTest
                onClicked: view.editor.test()
            }
            Item {
                Layout.fillWidth: true
            }
            QuietButton {
                objectName: "cancelConnectionEditor"
                text: Texts.get("appSettingsCancel", "Cancel")
                foreground: AppPalette.muted
                onClicked: view.closeRequested()
            }
            AccentButton {
                objectName: "saveConnection"
                text: Texts.get("appSettingsSaveUse", "Save & use")
                enabled: view.editor.canSave
                onClicked: view.editor.save()
            }
        }
    }
}
