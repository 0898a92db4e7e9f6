import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// "Local model settings": a closed disclosure at first, holding the generation settings
// for models on this computer, the message of a failed save, "Use defaults" (empties
// every field and saves at once) and "Apply settings". The buttons wait while models
// cannot change; the fields stay editable. The state is the connection operations'
// settings section, one per section on screen and owned by it.
Rectangle {
    id: section

    readonly property QtObject controller: App.model ? App.model.models.connections.makeBuiltinSettingsSection(section)
                                                     : null

    objectName: "builtinModelSettings"
    implicitHeight: column.implicitHeight + 32
    radius: 10
    color: AppPalette.surface

    ColumnLayout {
        id: column
        x: 16
        y: 16
        width: section.width - 32
        spacing: 13

        AbstractButton {
            id: disclosure
            objectName: "builtinSettingsDisclosure"
            Layout.fillWidth: true
            focusPolicy: Qt.StrongFocus
            text: Texts.get("appSettingsLocalModelSettings", "Local model settings")
            // A plain button, as the other disclosures: Qt 6.4 reads a checkable one as a check box.
            onClicked: controller.expanded = !controller.expanded
            padding: 0
            contentItem: RowLayout {
                spacing: 6
                IconGlyph {
                    symbol: controller.expanded ? "chevron.down" : "chevron.right"
                    font.pixelSize: 14
                    color: AppPalette.muted
                }
                Text {
                    Layout.fillWidth: true
                    text: disclosure.text
                    textFormat: Text.PlainText
                    IsolatedText.active: true
                    color: AppPalette.text
                    font.pixelSize: 12
                    font.weight: Font.Medium
                    Accessible.ignored: true
                }
            }
            background: Rectangle {
                radius: 4
                color: "transparent"
                border.width: disclosure.visualFocus ? 2 : 0
                border.color: AppPalette.controlAccent
            }
            Accessible.role: Accessible.Button
            Accessible.name: text
            Accessible.description: controller.expanded ? Texts.get("appActivityExpanded", "expanded")
                                                        : Texts.get("appActivityCollapsed", "collapsed")
            Accessible.onPressAction: clicked()
        }
        // The fields, the message and the buttons exist only while the section is open.
        Loader {
            objectName: "builtinSettingsContent"
            Layout.fillWidth: true
            active: controller.expanded
            visible: active
            sourceComponent: ColumnLayout {
                spacing: 13
                ModelSettingsFields {
                    Layout.fillWidth: true
                    fields: controller.fields
                }
                SafeSelectableText {
                    objectName: "builtinSettingsError"
                    Layout.fillWidth: true
                    visible: controller.error.length > 0
                    text: controller.error
                    font.pixelSize: 10
                    color: AppPalette.warning
                }
                RowLayout {
                    Layout.fillWidth: true
                    enabled: controller.canApply
                    QuietButton {
                        objectName: "builtinSettingsDefaults"
                        text: Texts.get("appSettingsUseDefaults", "Use defaults")
                        foreground: AppPalette.muted
                        font.pixelSize: 12
                        onClicked: controller.useDefaults()
                    }
                    Item {
                        Layout.fillWidth: true
                    }
                    AccentButton {
                        objectName: "builtinSettingsApply"
                        text: Texts.get("appSettingsApply", "Apply settings")
                        onClicked: controller.apply()
                    }
                }
            }
        }
    }
}
