import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// Standard or Fast for the active connection. The highlight is always the speed in
// effect; a press asks the application model, whose answer comes by a signal. While an
// answer is awaited both options wait; only the latest press's answer counts, and one
// that comes after the popover closed is dropped with the view.
ColumnLayout {
    id: control

    readonly property var model: App.model
    readonly property var speed: model ? model.models.composerControls.responseSpeed : ({})
    readonly property string effective: speed.effective || "standard"
    property bool selectionFailed: false
    property int press: 0
    property int answered: 0
    readonly property bool changing: press !== answered

    objectName: "responseSpeedControl"
    spacing: 4

    // A change of connection or model clears a failure, never the first show.
    property string lastSelectionKey: ""
    readonly property string selectionKey: speed.selectionKey || ""
    onSelectionKeyChanged: {
        if (lastSelectionKey.length > 0 && selectionKey !== lastSelectionKey)
            selectionFailed = false
        lastSelectionKey = selectionKey
    }
    Component.onCompleted: lastSelectionKey = selectionKey

    function choose(value) {
        control.press += 1
        control.model.models.composerControls.selectResponseSpeed(value)
    }
    Connections {
        target: control.model ? control.model.models.composerControls : null
        // Answers to presses of other views, or to none, change nothing here.
        function onResponseSpeedSelected(accepted) {
            if (!control.changing)
                return
            control.answered = control.press
            control.selectionFailed = !accepted
        }
    }

    RowLayout {
        Layout.fillWidth: true
        SafeLabel {
            text: Texts.get("workspaceResponseSpeed", "Speed")
            color: AppPalette.muted
            font.pixelSize: 12
        }
        Item { Layout.fillWidth: true }
        Rectangle {
            implicitWidth: options.implicitWidth
            implicitHeight: options.implicitHeight
            radius: height / 2
            color: AppPalette.surface
            Accessible.role: Accessible.Grouping
            Accessible.name: Texts.get("workspaceResponseSpeed", "Speed")

            Row {
                id: options
                Repeater {
                    model: [
                        {value: "standard", title: Texts.get("workspaceStandardSpeed", "Standard"),
                         help: Texts.get("workspaceStandardSpeedDescription", "Standard API rates. Effort stays the same.")},
                        {value: "fast", title: Texts.get("workspaceFastSpeed", "Fast"),
                         help: Texts.get("workspaceFastSpeedDescription", "Faster OpenAI responses at higher API rates. Effort stays the same.")}
                    ]
                    delegate: AbstractButton {
                        id: option
                        required property var modelData
                        readonly property bool inEffect: control.effective === modelData.value
                        objectName: "responseSpeed_" + modelData.value
                        // Checked only by the speed in effect, never by a click.
                        checkable: true
                        checked: inEffect
                        enabled: !control.changing && (modelData.value === "fast" ? control.speed.fastEnabled === true
                                                                                  : control.speed.standardEnabled === true)
                        hoverEnabled: true
                        focusPolicy: Qt.StrongFocus
                        leftPadding: 8
                        rightPadding: 8
                        topPadding: 4
                        bottomPadding: 4
                        opacity: enabled ? 1 : 0.5
                        contentItem: Text {
                            id: label
                            text: option.modelData.title
                            textFormat: Text.PlainText
                            font.pixelSize: 11
                            color: option.inEffect ? AppPalette.text : AppPalette.muted
                            Accessible.ignored: true
                        }
                        background: Rectangle {
                            radius: height / 2
                            color: !option.inEffect ? "transparent"
                                   : option.modelData.value === "fast"
                                     ? Qt.rgba(App.colors ? App.colors.effortAccent.r : 1, App.colors ? App.colors.effortAccent.g : 1,
                                               App.colors ? App.colors.effortAccent.b : 1, 0.16)
                                     : AppPalette.raised
                            border.width: option.visualFocus ? 1 : 0
                            border.color: AppPalette.controlAccent
                            Behavior on color {
                                enabled: Motion.enabled
                                ColorAnimation { duration: 220; easing.type: Easing.BezierSpline; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] }
                            }
                        }
                        onToggled: checked = Qt.binding(() => option.inEffect)
                        onClicked: control.choose(option.modelData.value)
                        Accessible.role: Accessible.RadioButton
                        Accessible.name: option.modelData.title
                        Accessible.description: option.modelData.help
                        Accessible.onPressAction: if (enabled) clicked()
                        Loader {
                            active: option.hovered
                            sourceComponent: SafeToolTip { visible: true; text: option.modelData.help }
                        }
                    }
                }
            }
        }
    }

    SafeLabel {
        id: caption
        objectName: "responseSpeedCaption"
        Layout.fillWidth: true
        text: control.selectionFailed
              ? Texts.get("workspaceSpeedChangeFailed", "Could not change speed. Open model settings for details.")
              : (control.speed.caption || "")
        color: control.selectionFailed ? AppPalette.warning : AppPalette.muted
        font.pixelSize: 11
        wrapMode: Text.Wrap
        HoverHandler { id: captionHover }
        Loader {
            active: captionHover.hovered
            sourceComponent: SafeToolTip {
                visible: true
                text: control.selectionFailed
                      ? ((control.speed.connectionError || "").length > 0
                         ? control.speed.connectionError
                         : Texts.get("workspaceSpeedChangeFailed", "Could not change speed. Open model settings for details."))
                      : caption.text
            }
        }
    }
}
