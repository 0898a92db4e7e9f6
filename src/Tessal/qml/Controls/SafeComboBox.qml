import QtQuick
import QtQuick.Controls.Basic
import Tessal

// A drop-down choice for any texts: the shown choice and every row are plain text. Give
// it an Accessible.name that says what is chosen; the shown choice is its text child, and
// the row highlighted while arrowing reads as focused and selected. A screen reader's
// Press opens it. The open list starts on the current row, and the pointer highlights a
// row only once it moves over the list: a pointer that merely rests where the list opened
// (a keyboard user's, at the screen's centre) changes nothing the keys chose.
ComboBox {
    id: control

    // Whether the pointer has moved over the list since it opened, and where it rested.
    property bool pointerMovedInList: false
    property point pointerRest: Qt.point(Number.NaN, Number.NaN)

    font.pixelSize: 13
    leftPadding: 12
    rightPadding: 12 + (indicator ? indicator.width + spacing : 0)

    delegate: SafeItemDelegate {
        required property var model
        required property int index
        width: ListView.view ? ListView.view.width : implicitWidth
        text: control.textRole ? (Array.isArray(control.model) ? model.modelData[control.textRole]
                                                                : model[control.textRole])
                               : model.modelData
        font.weight: control.currentIndex === index ? Font.DemiBold : Font.Normal
        hoverEnabled: control.pointerMovedInList
        highlighted: control.highlightedIndex === index
        current: highlighted
    }

    contentItem: Text {
        text: control.displayText
        textFormat: Text.PlainText
        IsolatedText.active: true
        font: control.font
        elide: Text.ElideRight
        color: AppPalette.text
        verticalAlignment: Text.AlignVCenter
        // Qt's own ComboBox reads its current text: here the text child carries it, since
        // the box's name says what is chosen.
        Accessible.role: Accessible.StaticText
        Accessible.name: control.displayText
    }

    indicator: Text {
        x: control.width - width - 8
        y: (control.height - height) / 2
        text: Icons.glyph("chevron.up.chevron.down")
        font.family: Icons.family
        font.pixelSize: 16
        color: AppPalette.muted
        Accessible.ignored: true
    }

    background: Rectangle {
        implicitWidth: 140
        implicitHeight: 32
        radius: 6
        color: AppPalette.field
        border.width: control.visualFocus ? 2 : 1
        border.color: control.visualFocus ? AppPalette.controlAccent : AppPalette.border
    }

    popup: Popup {
        id: list
        y: control.height + 2
        PopupAccessibility.name: control.Accessible.name
        // Opened by a screen reader's Press, the box takes the focus too, so that the keys
        // (arrows, letters, Return, Escape) reach the open list.
        onAboutToShow: {
            control.pointerMovedInList = false
            control.pointerRest = Qt.point(Number.NaN, Number.NaN)
            control.forceActiveFocus()
        }
        width: control.width
        height: Math.min(contentItem.implicitHeight + topPadding + bottomPadding, 320)
        padding: 4

        contentItem: ListView {
            clip: true
            implicitHeight: contentHeight
            model: control.delegateModel
            currentIndex: control.highlightedIndex
            highlightMoveDuration: 0
            Accessible.role: Accessible.List
            Accessible.name: control.Accessible.name

            // The first place the pointer is seen at is where it rests; only a move from
            // there lets the rows follow it.
            HoverHandler {
                onPointChanged: {
                    if (!hovered || control.pointerMovedInList)
                        return
                    const at = point.scenePosition
                    if (isNaN(control.pointerRest.x))
                        control.pointerRest = at
                    else if (Math.abs(at.x - control.pointerRest.x) + Math.abs(at.y - control.pointerRest.y) >= 1)
                        control.pointerMovedInList = true
                }
            }
        }

        background: Rectangle {
            radius: 8
            color: AppPalette.surface
            border.color: AppPalette.border
        }
    }

    Accessible.name: displayText
    Accessible.onPressAction: {
        if (!enabled)
            return
        if (popup.opened)
            popup.close()
        else
            popup.open()
    }
}
