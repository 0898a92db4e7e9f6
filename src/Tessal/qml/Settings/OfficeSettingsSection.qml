import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import QtQuick.Layouts
import Tessal

// The Office section of Settings → Plugins: which Python runs the Office tools
// (automatic, or one chosen file) and a setup check of it. The path, the resolved
// interpreter and a failure are plain text.
ColumnLayout {
    id: section

    spacing: 18
    Layout.topMargin: 16
    Layout.bottomMargin: 16

    OfficeSetupCheck {
        id: check
    }
    Component.onDestruction: check.leave()

    SafeLabel {
        text: Texts.get("officeTitle", "Office processing")
        font: SettingsStyle.sectionTitle
        color: AppPalette.text
        Accessible.role: Accessible.Heading
    }
    SafeLabel {
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        text: Texts.get("officeDescription", "Convert documents to PDF, render page images, and recalculate spreadsheets on this computer. Work asks before creating output files.")
        font: SettingsStyle.detail
        color: AppPalette.muted
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 10
        SafeSelectableText {
            objectName: "officeExecutable"
            Layout.fillWidth: true
            text: check.pythonExecutable.length > 0 ? check.pythonExecutable
                                                     : Texts.get("officeAutomaticRuntime", "Automatically find Python")
            font: SettingsStyle.detail
            color: AppPalette.muted
            Accessible.name: Texts.get("officeRuntimeExecutable", "Office Python executable")
            Accessible.description: text
        }
        QuietButton {
            objectName: "officeUseAutomatic"
            visible: check.pythonExecutable.length > 0
            text: Texts.get("officeUseAutomatic", "Use automatic")
            font: SettingsStyle.detail
            onClicked: check.useAutomatic()
        }
        QuietButton {
            objectName: "officeChooseRuntime"
            text: Texts.get("officeChooseRuntime", "Choose…")
            font: SettingsStyle.detail
            onClicked: {
                chooser.token = check.chooseToken
                chooser.open()
            }
        }
    }
    SafeLabel {
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        text: Texts.get("officeSetupHint", "Install LibreOffice, python3-openpyxl and python3-docx from your system's packages, then choose the Python executable that has them, usually /usr/bin/python3. PDF page images work without this setup. Changes apply to new tasks.")
        font: SettingsStyle.detail
        color: AppPalette.muted
    }
    RowLayout {
        spacing: 10
        QuietButton {
            objectName: "officeCheckSetup"
            text: Texts.get("officeCheckSetup", "Check setup")
            font: SettingsStyle.detail
            enabled: !check.isChecking
            onClicked: check.checkSetup()
        }
        ProgressSpinner {
            visible: check.isChecking
            running: visible
            implicitWidth: 16
            implicitHeight: 16
            Accessible.ignored: !visible
        }
        SafeLabel {
            objectName: "officeStatus"
            visible: check.hasStatus
            text: check.isAvailable ? Texts.get("officeReady", "Ready")
                                    : Texts.get("officeSetupRequired", "Office runtime setup required")
            font: SettingsStyle.detail
            color: check.isAvailable ? AppPalette.success : AppPalette.warning
        }
    }
    ColumnLayout {
        visible: check.hasStatus
        Layout.fillWidth: true
        spacing: 8
        QuietButton {
            id: disclosure
            objectName: "officeSetupDetails"
            property bool expanded: false
            text: Texts.get("officeSetupDetails", "Setup details")
            font: SettingsStyle.detail
            Accessible.description: expanded ? Texts.get("appActivityExpanded", "expanded")
                                             : Texts.get("appActivityCollapsed", "collapsed")
            onClicked: expanded = !expanded
            // A disclosure: the chevron says which way it goes.
            contentItem: Row {
                spacing: 4
                IconGlyph {
                    objectName: "officeSetupDetailsChevron"
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: disclosure.expanded ? "chevron.down" : "chevron.right"
                    font.pixelSize: 11
                    color: disclosure.foreground
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: disclosure.text
                    textFormat: Text.PlainText
                    IsolatedText.active: true
                    font: disclosure.font
                    color: disclosure.foreground
                    Accessible.ignored: true
                }
            }
        }
        SafeLabel {
            objectName: "officeDetailsText"
            visible: disclosure.expanded
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: check.isAvailable
                  ? Texts.get("officeReadyDetails", "Document conversion, page rendering, and spreadsheet recalculation are available locally.")
                  : Texts.get("officeMissingRuntimeDetails", "The selected Python cannot use python3-openpyxl and python3-docx, or LibreOffice is not installed. Install them from your system's packages. You can render PDF pages while completing this setup.")
            font: SettingsStyle.detail
            color: AppPalette.muted
        }
        SafeSelectableText {
            objectName: "officeDetailsPath"
            visible: disclosure.expanded && check.statusExecutable.length > 0
            Layout.fillWidth: true
            text: check.statusExecutable
            font: SettingsStyle.detail
            color: AppPalette.muted
        }
    }
    SafeSelectableText {
        objectName: "officeFailure"
        visible: check.failure.length > 0
        Layout.fillWidth: true
        text: check.failure
        font: SettingsStyle.detail
        color: AppPalette.warning
    }

    // One file; its answer counts only while the choice is the one it was opened for.
    FileDialog {
        id: chooser
        property int token: 0
        fileMode: FileDialog.OpenFile
        title: Texts.get("officeChooseRuntime", "Choose…")
        currentFolder: App.model ? App.model.workspace.projects.folderChooserStart() : ""
        onAccepted: check.choose(selectedFile, token)
    }
}
