import QtQuick
import QtQuick.Window

Window {
    id: mainWindow
    width: 1100
    height: 720
    minimumWidth: 640
    minimumHeight: 420
    visible: true
    title: "Tessal"
    color: palette.window
}
