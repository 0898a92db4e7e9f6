pragma Singleton
import QtQuick

// The one table from the symbol names the views use to the code points of the Material
// Icons font, and the font itself, from the system package. Without the font the
// icons show nothing (an empty text), never a wrong glyph.
QtObject {
    id: icons

    readonly property var codePoints: ({
        "house.fill": "\ue88a",            // home
        "stop.circle": "\uef71",         // stop_circle
        "hand.raised": "\ue925",         // pan_tool
        "eye": "\ue8f4",                 // visibility
        "lock.shield": "\uef3d",         // admin_panel_settings
        "questionmark.bubble": "\ue94c", // contact_support
        "arrow.right": "\ue5c8",         // arrow_forward
        "slider.horizontal.3": "\ue429", // tune
        "sidebar.right": "\uf114",       // view_sidebar
        "clock": "\ue8b5",                 // schedule
        "bell": "\ue7f4",                  // notifications
        "puzzlepiece.extension": "\ue87b", // extension
        "ellipsis": "\ue5d3",              // more_horiz
        "bolt.fill": "\uea0b",             // bolt
        "gearshape": "\ue8b8",             // settings
        "waveform": "\ue1b8",              // graphic_eq
        "mic": "\ue029",                   // mic
        "phone.down.fill": "\ue0b1",       // call_end
        "speaker.wave.2": "\ue050",        // volume_up
        "creditcard": "\ue870",            // credit_card
        "arrow.up.right.square": "\ue89e", // open_in_new
        "magnifyingglass": "\ue8b6",       // search
        "xmark.circle.fill": "\ue5c9",     // cancel
        "xmark": "\ue5cd",                // close
        "chevron.up.chevron.down": "\ue5d7", // unfold_more
        "chevron.down": "\ue5cf",        // expand_more
        "chevron.right": "\ue5cc",       // chevron_right
        "checkmark": "\ue5ca",           // check
        "cpu": "\ue30d",                 // developer_board
        "memorychip": "\ue322",          // memory
        "internaldrive": "\ue1db",       // storage
        "arrow.clockwise": "\ue5d5",     // refresh
        "square.stack.3d.up": "\ue53b",  // layers
        "doc.on.doc": "\ue14d",           // content_copy
        "arrow.up": "\ue5d8",             // arrow_upward
        "stop.fill": "\ue047",            // stop
        "text.line.first.and.arrowtriangle.forward": "\ue03b", // playlist_add
        "arrow.turn.down.right": "\ue5da", // subdirectory_arrow_right
        "arrow.right.to.line": "\ue7f5",  // keyboard_tab
        "exclamationmark.circle": "\ue001", // error_outline
        "checkmark.circle": "\ue92d",   // check_circle_outline
        "folder": "\ue2c7", // folder
        "folder.fill": "\ue2c8", // folder_open
        "macwindow": "\ue069", // web_asset
        "pencil": "\ue3c9", // edit
        "terminal": "\ueb8e", // terminal
        "bubble.left": "\ue0cb", // chat_bubble_outline
        "person.2": "\ue7ef", // group
        "wrench": "\ue869", // build
        "pin.fill": "\uf10d", // push_pin
        "square.and.pencil": "\ue745", // edit_note
        "plus": "\ue145", // add
        "sidebar.left": "\uf114", // view_sidebar (drawn mirrored)
        "arrow.triangle.branch": "\ue97a", // account_tree
        "pencil.circle": "\ue9a2", // drive_file_rename_outline
        "plus.circle": "\ue148", // add_circle_outline
        "doc.text": "\ue873", // description
        "curlybraces": "\uead3", // data_object
        "swift": "\ue86f", // code
        "chevron.left": "\ue5cb", // chevron_left
        "circle.dotted": "\uef64", // pending
        "thermometer.medium": "\ue1ff", // thermostat
        "viewfinder": "\ue3c2", // crop_free
        "list.bullet.rectangle": "\ue0ee", // list_alt
        "chevron.left.forwardslash.chevron.right": "\ue86f", // code
        "photo": "\ue410", // photo
        "doc.badge.plus": "\ue89c", // note_add
        "trash": "\ue92e", // delete_outline
        "arrow.counterclockwise": "\uf053", // restart_alt
        "pause.circle": "\ue1a2", // pause_circle
        "arrow.down.circle": "\uf181", // arrow_circle_down
        "desktopcomputer": "\ue30a", // computer
        "network": "\ue894", // language
        "sparkles": "\ue65f", // auto_awesome
        "cube.transparent": "\ue9fe", // view_in_ar
        "checkmark.circle.fill": "\ue86c", // check_circle
        "server.rack": "\ue875", // dns
        "lock": "\ue897",                // lock
        "paintbrush.pointed": "\ue3ae", // brush
        "globe": "\ue80b", // public
        "square.grid.2x2": "\ue5c3", // apps
        "bubble.left.and.bubble.right": "\ue0bf" // forum
    })

    // The application adds the package's file to its fonts before any view.
    readonly property bool available: Qt.fontFamilies().indexOf("Material Icons") >= 0
    readonly property string family: available ? "Material Icons" : ""

    // The glyph of `symbol`, or an empty text when the font or the symbol is missing.
    function glyph(symbol) {
        return available && codePoints.hasOwnProperty(symbol) ? codePoints[symbol] : ""
    }
}
