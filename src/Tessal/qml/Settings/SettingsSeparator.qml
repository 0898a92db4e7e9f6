import QtQuick
import QtQuick.Layouts
import Tessal

// The rule between two rows of one settings card, across the card's content width.
Rectangle {
    objectName: "settingsSeparator"
    Layout.fillWidth: true
    implicitHeight: 1
    color: AppPalette.border
    Accessible.ignored: true
}
