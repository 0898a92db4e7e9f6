import QtQuick
import QtQuick.Layouts

// The rows of a Repeater whose model changes while shown, stacked in a layout's cell. A
// Qt Quick 6.4 layout must never hold such rows itself: resized before its own polish, it
// still measures the rows the repeater has just destroyed, and the application crashes.
// This column is the layout's one lasting child instead. Give each row
// `width: <column>.rowWidth`: a column places no row of zero width and does not look
// again when only a width changes, so a row is never narrower than a pixel. With no row
// the column hides, taking no space or spacing in the layout. With rows that all hide, it
// takes no height: a layout reads an implicit height of 0 as none given and keeps the
// height it last gave, so the height it is given is the rows' own, 0 included.
Column {
    readonly property real rowWidth: Math.max(1, width)

    visible: children.length > 1
    Layout.preferredHeight: implicitHeight
}
