import QtQuick
import QtQuick.Layouts
import Tessal

// Cards in two columns of at least 280 pixels with 44 between them when 604 pixels fit,
// else in one column; rows 6 pixels apart. Its children are the cards.
GridLayout {
    columns: width >= 604 ? 2 : 1
    columnSpacing: 44
    rowSpacing: 6
}
