import QtQuick
import QtQuick.Controls.Basic
import Tessal

// A button that shows only a symbol (optionally with a short title beside it): its
// accessible name and tool tip are `toolTipText`, since a glyph of the icon font would
// otherwise be its name; a screen reader's Press clicks it.
AbstractButton {
    id: control

    property string symbol
    property string title: ""
    property string toolTipText: ""
    property color foreground: AppPalette.muted
    property int symbolSize: 12
    // A filled circle behind the symbol (round buttons of the composer), else nothing.
    property color fill: "transparent"
    property bool round: false
    // Draws the symbol flipped left to right (the sidebar symbol).
    property bool mirrorSymbol: false
    // False while the button's own menu is open: its tool tip would cover the menu.
    property bool showsToolTip: true
    // Reported off on the accessibility bus while disabled (TessalButtonAccessible).
    readonly property bool reportsDisabledState: true

    // The least target for the pointer, with the symbol in its middle: 28 on the screens
    // whose buttons stand alone; dense rows (transcript, composer) keep the symbol's size.
    property real minimumTarget: 0

    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    padding: round ? 0 : 2
    horizontalPadding: round ? 0 : Math.max(2, (minimumTarget - implicitContentWidth) / 2)
    verticalPadding: round ? 0 : Math.max(2, (minimumTarget - implicitContentHeight) / 2)
    implicitWidth: round ? 30 : implicitContentWidth + leftPadding + rightPadding
    implicitHeight: round ? 30 : implicitContentHeight + topPadding + bottomPadding
    opacity: enabled || round ? 1 : 0.4

    contentItem: Row {
        spacing: 4
        IconGlyph {
            anchors.verticalCenter: parent.verticalCenter
            symbol: control.symbol
            color: control.foreground
            font.pixelSize: control.symbolSize
            width: control.round ? control.width : implicitWidth
            height: control.round ? control.height : implicitHeight
            transform: Scale {
                xScale: control.mirrorSymbol ? -1 : 1
                origin.x: control.round ? control.width / 2 : implicitWidth / 2
            }
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            visible: control.title.length > 0
            text: control.title
            textFormat: Text.PlainText
            color: control.foreground
            font.pixelSize: 9
            Accessible.ignored: true
        }
    }

    background: Rectangle {
        radius: control.round ? width / 2 : 4
        color: control.round ? control.fill : (control.down ? AppPalette.raised : "transparent")
        border.width: control.visualFocus && !control.round ? 2 : 0
        border.color: AppPalette.controlAccent

        // A round button's ring goes around its circle, a pixel apart: the fill may be the
        // ring's own colour (the send button's).
        Rectangle {
            objectName: "focusRing"
            visible: control.round && control.visualFocus
            anchors.fill: parent
            anchors.margins: -3
            radius: width / 2
            color: "transparent"
            border.width: 2
            border.color: AppPalette.controlAccent
        }
    }

    Accessible.role: Accessible.Button
    Accessible.name: toolTipText.length > 0 ? toolTipText : title
    Accessible.onPressAction: if (enabled) clicked()
    // Return and Enter press the focused button, as Space does and as the desktop's other
    // toolkits do; a view's own Return (a dialog's default) is a shortcut and comes first.
    Keys.onPressed: event => {
        if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter) && !event.isAutoRepeat
                && (event.modifiers & ~Qt.KeypadModifier) === Qt.NoModifier && enabled) {
            if (checkable)
                toggle()
            clicked()
            event.accepted = true
        }
    }

    // Built only while hovered: transcripts hold many of these buttons.
    Loader {
        active: control.hovered && control.showsToolTip && control.toolTipText.length > 0
        sourceComponent: SafeToolTip {
            text: control.toolTipText
            visible: true
        }
    }
}
