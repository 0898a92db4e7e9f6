import QtQuick
import QtQuick.Layouts
import Tessal

// A settings card (TessalSettingsCard): its children stacked with no spacing
// and 18 pixels at the sides, so rows and separators touch and the rows' own padding is
// the card's top and bottom margin; a surface fill with a 16-pixel radius and a 1-pixel
// border. Put SettingsRow items in it, with a SettingsSeparator between two rows.
Rectangle {
    id: card

    default property alias content: column.data

    objectName: "settingsCard"
    implicitWidth: column.implicitWidth + 36
    implicitHeight: column.implicitHeight
    radius: 16
    color: AppPalette.surface
    border.width: 1
    border.color: AppPalette.border

    ColumnLayout {
        id: column
        x: 18
        width: card.width - 36
        spacing: 0
    }
}
