import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// The read-only page of one skill: back to the list, the name with its source and
// scope, "Reveal in file manager" (the SKILL.md itself is selected), the path, the
// browsing note, the shortened note when the preview was cut, and the preview as plain
// selectable text, never rendered as Markdown.
ColumnLayout {
    id: detail

    required property var skill
    required property var presentation

    spacing: 28

    QuietButton {
        objectName: "skillBack"
        text: "‹ " + Texts.get("skillsBack", "All skills")
        foreground: AppPalette.muted
        onClicked: detail.presentation.selectedSkillID = ""
        Accessible.name: Texts.get("skillsBack", "All skills")
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 12
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 12
            SafeSelectableText {
                objectName: "skillDetailName"
                Layout.fillWidth: true
                text: detail.skill.name
                font.pixelSize: 22
                font.weight: Font.DemiBold
            }
            RowLayout {
                spacing: 12
                SafeLabel {
                    text: detail.skill.source
                    color: AppPalette.muted
                    font.pixelSize: 11
                }
                SafeLabel {
                    text: detail.skill.scope
                    color: AppPalette.muted
                    font.pixelSize: 11
                }
            }
        }
        QuietButton {
            objectName: "skillReveal"
            Layout.alignment: Qt.AlignTop
            text: Texts.get("skillsReveal", "Reveal in file manager")
            foreground: AppPalette.muted
            onClicked: detail.presentation.reveal(detail.skill.path)
        }
    }

    SafeSelectableText {
        objectName: "skillDetailPath"
        Layout.fillWidth: true
        text: detail.skill.path
        color: AppPalette.muted
        font.family: "monospace"
        wrapMode: TextEdit.WrapAnywhere
    }

    SafeLabel {
        Layout.fillWidth: true
        text: Texts.get("skillsBrowsingNote",
                        "Skill files are shown for reference. Browsing does not enable them or connect their tools.")
        color: AppPalette.muted
        font.pixelSize: 11
        wrapMode: Text.Wrap
    }

    SafeLabel {
        Layout.fillWidth: true
        visible: detail.skill.truncated === true
        text: Texts.get("skillsTruncated",
                        "This preview is shortened. Open the file in the file manager to read the full skill.")
        color: AppPalette.warning
        font.pixelSize: 11
        wrapMode: Text.Wrap
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: preview.implicitHeight + 36
        radius: 12
        color: AppPalette.surface
        SafeSelectableText {
            id: preview
            objectName: "skillPreview"
            anchors.fill: parent
            anchors.margins: 18
            text: detail.skill.preview
            font.family: "monospace"
            wrapMode: TextEdit.WrapAnywhere
        }
    }
}
