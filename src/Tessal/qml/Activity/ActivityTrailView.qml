import QtQuick
import Tessal

// The full trail of one log inside a reply: every row of the trail model, 6 pixels apart,
// as tall as its rows (the transcript around it scrolls).
Column {
    id: view

    property var trail

    spacing: 6

    Repeater {
        model: view.trail
        delegate: ActivityTrailRow {
            width: view.width
            trail: view.trail
        }
    }
}
