import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// What the "Model, effort, and speed" popover holds, built anew each time it opens: the
// level title with the bolt and "Reset to Auto", the compact model menu, the effort
// slider and the Standard / Fast choice.
ColumnLayout {
    id: popover

    readonly property var model: App.model
    readonly property var effort: model ? model.models.composerControls.effort : ({})
    readonly property bool canChange: effort.canChange === true
    readonly property alias modelMenu: modelMenu
    readonly property alias slider: slider
    readonly property var accent: App.colors ? App.colors.effortAccent : AppPalette.text

    objectName: "effortPopover"
    spacing: 12
    // 256 pixels wide whatever its texts, so no text can widen or reflow the popup.
    implicitWidth: 232
    width: 232

    ColumnLayout {
        spacing: 0
        Layout.fillWidth: true

        // The header: the cross-fading title over the bolt and the reset button.
        Item {
            Layout.fillWidth: true
            implicitHeight: 18

            Text {
                id: titleA
                property bool current: true
                anchors.fill: parent
                anchors.leftMargin: 24
                anchors.rightMargin: 24
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                textFormat: Text.PlainText
                IsolatedText.active: true
                elide: Text.ElideRight
                font.pixelSize: 14
                color: popover.accent
                opacity: current ? 1 : 0
                Behavior on opacity {
                    enabled: Motion.enabled
                    NumberAnimation { duration: 220; easing.type: Easing.BezierSpline; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] }
                }
                Accessible.ignored: !current
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Accessible.description: popover.effort.description || ""
            }
            Text {
                id: titleB
                property bool current: false
                anchors.fill: titleA
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                textFormat: Text.PlainText
                IsolatedText.active: true
                elide: Text.ElideRight
                font.pixelSize: 14
                color: popover.accent
                opacity: current ? 1 : 0
                Behavior on opacity {
                    enabled: Motion.enabled
                    NumberAnimation { duration: 220; easing.type: Easing.BezierSpline; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] }
                }
                Accessible.ignored: !current
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Accessible.description: popover.effort.description || ""
            }
            // The new title fades in over the old one.
            readonly property string title: popover.effort.title || ""
            onTitleChanged: {
                const incoming = titleA.current ? titleB : titleA
                const outgoing = titleA.current ? titleA : titleB
                if (outgoing.text === title)
                    return
                incoming.text = title
                incoming.current = true
                outgoing.current = false
            }
            Component.onCompleted: titleA.text = title
            HoverHandler { id: titleHover }
            Loader {
                active: titleHover.hovered && (popover.effort.description || "").length > 0
                sourceComponent: SafeToolTip { visible: true; text: popover.effort.description }
            }

            RowLayout {
                anchors.fill: parent
                IconGlyph {
                    symbol: "bolt.fill"
                    color: popover.accent
                    font.pixelSize: 13
                }
                Item { Layout.fillWidth: true }
                IconButton {
                    objectName: "resetEffort"
                    symbol: "arrow.counterclockwise"
                    symbolSize: 13
                    padding: 0
                    implicitWidth: 16
                    implicitHeight: 18
                    enabled: popover.canChange
                    toolTipText: Texts.get("workspaceResetEffort", "Reset to Auto")
                    Accessible.description: Texts.get("workspaceAutomaticEffortDescription",
                                                      "Choose the effort for each task automatically.")
                    onClicked: popover.model.models.composerControls.selectEffort("auto")
                }
            }
        }

        ComposerModelMenu {
            id: modelMenu
            compact: true
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: 232
        }
    }

    EffortSlider {
        id: slider
        Layout.fillWidth: true
        enabled: popover.canChange
    }

    ResponseSpeedControl {
        Layout.preferredWidth: 232
        Layout.maximumWidth: 232
    }
}
