import QtQuick
import QtQuick.Templates as T
import Tessal

// The six-place effort slider, Low to Ultra. It never holds a level: its value is bound
// to the composer's effort and put back after every interaction, and every change goes
// to the application model. A press or drag anywhere selects the nearest place; Left and
// Down step down, Right and Up step up, Home is Low and End is Ultra. Auto has no place
// and shows at Medium's. Drawn by hand: the track, its sparkles and the 28-pixel thumb.
T.Slider {
    id: control

    readonly property var model: App.model
    readonly property var effort: model ? model.models.composerControls.effort : ({position: 1, canChange: false})
    readonly property real shownPosition: effort.position !== undefined ? effort.position : 1
    readonly property bool canAdjust: enabled && effort.canChange === true
    readonly property var colors: App.colors
    readonly property real thumbDiameter: availableWidth < 28 ? Math.max(0, availableWidth) : 28
    readonly property real thumbOffset: Math.min(5, shownPosition) / 5 * Math.max(0, availableWidth - thumbDiameter)
    readonly property real filledLength: Math.max(0, Math.min(availableWidth, thumbDiameter / 2 + thumbOffset))
    readonly property bool animates: Motion.enabled

    objectName: "effortSlider"
    from: 0
    to: 5
    stepSize: 1
    snapMode: T.Slider.SnapAlways
    padding: 0
    implicitWidth: 232
    implicitHeight: 28
    value: shownPosition
    opacity: canAdjust ? 1 : 0.45
    focusPolicy: canAdjust ? Qt.StrongFocus : Qt.NoFocus
    hoverEnabled: true

    // The slider never keeps a level of its own.
    function restoreValue() {
        control.value = Qt.binding(() => control.shownPosition)
    }
    function step(count) {
        if (control.canAdjust)
            control.model.models.composerControls.stepEffort(count)
        restoreValue()
    }
    function selectAt(x) {
        if (!control.canAdjust)
            return
        control.forceActiveFocus(Qt.MouseFocusReason)
        const controls = control.model.models.composerControls
        controls.selectEffortAt(controls.effortPositionAt(control.availableWidth, x, control.shownPosition))
        restoreValue()
    }

    // A value set from outside (a screen reader's Value) selects the nearest place.
    onValueChanged: {
        if (Math.round(value) === Math.round(shownPosition))
            return
        if (control.canAdjust)
            control.model.models.composerControls.selectEffortAt(Math.round(value))
        restoreValue()
    }

    Keys.priority: Keys.BeforeItem
    Keys.onPressed: event => {
        if (!control.canAdjust)
            return
        switch (event.key) {
        case Qt.Key_Left:
        case Qt.Key_Down:
            control.step(-1)
            break
        case Qt.Key_Right:
        case Qt.Key_Up:
            control.step(1)
            break
        case Qt.Key_Home:
            control.model.models.composerControls.selectEffort("quick")
            control.restoreValue()
            break
        case Qt.Key_End:
            control.model.models.composerControls.selectEffort("ultra")
            control.restoreValue()
            break
        default:
            return
        }
        event.accepted = true
    }

    Accessible.role: Accessible.Slider
    Accessible.name: Texts.get("workspaceEffort", "Effort")
    Accessible.description: (effort.title || "") + "\n" + (effort.description || "")
    Accessible.onIncreaseAction: control.step(1)
    Accessible.onDecreaseAction: control.step(-1)

    background: Item {
        x: control.leftPadding
        y: control.topPadding
        width: control.availableWidth
        height: 28

        // The empty track.
        Rectangle {
            y: 2
            width: parent.width
            height: 24
            radius: 12
            color: control.colors ? control.colors.effortTrackInactive : AppPalette.raised
        }
        // The filled track: a full-width gradient with its sparkles, shown up to the
        // thumb's centre, so a place keeps its colour whatever the level.
        Item {
            id: filled
            objectName: "effortFilledTrack"
            y: 2
            width: control.filledLength
            height: 24
            clip: true
            Behavior on width {
                enabled: control.animates
                NumberAnimation { duration: 220; easing.type: Easing.BezierSpline; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] }
            }

            Rectangle {
                width: control.availableWidth
                height: 24
                radius: 12
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: control.colors ? control.colors.effortTrackStart : AppPalette.muted }
                    GradientStop { position: 0.5; color: control.colors ? control.colors.effortTrackMiddle : AppPalette.muted }
                    GradientStop { position: 1; color: control.colors ? control.colors.effortTrackEnd : AppPalette.text }
                }
                layer.enabled: false

                Canvas {
                    id: sparkles
                    anchors.fill: parent
                    Accessible.ignored: true
                    renderStrategy: Canvas.Cooperative
                    readonly property var points: [
                        [0.06, 0.30], [0.12, 0.68], [0.19, 0.23], [0.22, 0.48], [0.24, 0.86], [0.30, 0.62],
                        [0.35, 0.34], [0.39, 0.75], [0.43, 0.19], [0.46, 0.54], [0.51, 0.82], [0.55, 0.27],
                        [0.59, 0.60], [0.63, 0.39], [0.66, 0.72], [0.70, 0.52], [0.75, 0.83], [0.79, 0.32],
                        [0.83, 0.66], [0.89, 0.24], [0.94, 0.58]
                    ]
                    // One pass of 21 arcs, drawn again only when the size changes.
                    onPaint: {
                        const context = getContext("2d")
                        context.reset()
                        const colour = control.colors ? control.colors.effortSparkle : AppPalette.text
                        for (let i = 0; i < points.length; ++i) {
                            const radius = (i % 3) * 0.2 + 0.6
                            context.globalAlpha = (i % 3) * 0.12 + 0.42
                            context.fillStyle = colour
                            context.beginPath()
                            context.arc(points[i][0] * width, points[i][1] * height, radius, 0, 2 * Math.PI)
                            context.fill()
                        }
                    }
                    onWidthChanged: requestPaint()
                    onHeightChanged: requestPaint()
                }
            }
        }
        // The one sign of focus.
        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: "transparent"
            visible: control.activeFocus
            border.width: 1
            border.color: control.colors ? control.colors.effortAccent : AppPalette.controlAccent
        }
    }

    handle: Rectangle {
        objectName: "effortThumb"
        x: control.leftPadding + control.thumbOffset
        y: control.topPadding + (28 - height) / 2
        width: control.thumbDiameter
        height: control.thumbDiameter
        radius: width / 2
        color: control.colors ? control.colors.effortSparkle : AppPalette.text
        Behavior on x {
            enabled: control.animates
            NumberAnimation { duration: 220; easing.type: Easing.BezierSpline; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] }
        }
    }

    // Every press and move goes through the model; the template's own dragging never runs.
    MouseArea {
        objectName: "effortSliderPointer"
        anchors.fill: parent
        enabled: control.canAdjust
        preventStealing: true
        onPressed: mouse => control.selectAt(mouse.x - control.leftPadding)
        onPositionChanged: mouse => { if (pressed) control.selectAt(mouse.x - control.leftPadding) }
        onReleased: control.restoreValue()
    }

    // Built only while hovered.
    Loader {
        active: control.hovered && (control.effort.description || "").length > 0
        sourceComponent: SafeToolTip {
            visible: true
            text: control.effort.description
        }
    }
}
