import QtQuick
import QtQuick.Layouts
import Tessal

// The one look of every notice on the model manager's page: a symbol and the text in
// 10 pixels, muted, padded by 12 on a raised fill at 45 % with a radius of 8.
Rectangle {
    id: notice

    property string text
    property string symbol

    objectName: "managerNotice"
    Layout.fillWidth: true
    implicitHeight: row.implicitHeight + 24
    radius: 8
    color: Qt.rgba(AppPalette.raised.r, AppPalette.raised.g, AppPalette.raised.b, 0.45)
    Accessible.role: Accessible.StaticText
    Accessible.name: text
    Accessible.ignored: !visible

    RowLayout {
        id: row
        x: 12
        y: 12
        width: notice.width - 24
        spacing: 6
        IconGlyph {
            Layout.alignment: Qt.AlignTop
            symbol: notice.symbol
            font.pixelSize: 12
            color: AppPalette.muted
        }
        SafeLabel {
            objectName: "managerNoticeText"
            Layout.fillWidth: true
            text: notice.text
            wrapMode: Text.Wrap
            lineHeight: 1.3
            font.pixelSize: 10
            color: AppPalette.muted
            Accessible.ignored: true
        }
    }
}
