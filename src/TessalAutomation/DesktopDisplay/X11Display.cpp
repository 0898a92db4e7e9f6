#include "TessalAutomation/DesktopDisplay/X11Display.h"

#include <xcb/randr.h>
#include <xcb/res.h>

#include <cstdlib>
#include <cstring>
#include <thread>

#include "Platform/Text.h"
#include "TessalAutomation/DesktopDisplay/X11Connection.h"

namespace tessal {

namespace {

template <typename Reply>
struct Freed {
    Reply* reply = nullptr;
    explicit Freed(Reply* r) : reply(r) {}
    ~Freed() { std::free(reply); }
    Reply* operator->() const { return reply; }
    explicit operator bool() const { return reply != nullptr; }
};

}  // namespace

X11Display::X11Display(std::unique_ptr<X11Connection> connection) : connection_(std::move(connection)) {}

X11Display::~X11Display() = default;

std::unique_ptr<X11Display> X11Display::open() {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        return nullptr;
    }
    auto connection = std::make_unique<X11Connection>();
    connection->xcb = xcb_connect(display, &connection->screenNumber);
    if (xcb_connection_has_error(connection->xcb)) {
        return nullptr;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection->xcb));
    for (int index = 0; screens.rem > 0 && index < connection->screenNumber; ++index) {
        xcb_screen_next(&screens);
    }
    if (screens.rem == 0) {
        return nullptr;
    }
    connection->screen = screens.data;
    xcb_intern_atom_cookie_t* cookies = xcb_ewmh_init_atoms(connection->xcb, &connection->ewmh);
    if (cookies == nullptr || !xcb_ewmh_init_atoms_replies(&connection->ewmh, cookies, nullptr)) {
        connection->ewmh.connection = nullptr;
        return nullptr;
    }
    return std::unique_ptr<X11Display>(new X11Display(std::move(connection)));
}

bool X11Display::isConnected() { return xcb_connection_has_error(connection_->xcb) == 0; }

bool X11Display::hasWindowManager() {
    xcb_window_t window = XCB_NONE;
    auto cookie = xcb_ewmh_get_supporting_wm_check(&connection_->ewmh, connection_->screen->root);
    return xcb_ewmh_get_supporting_wm_check_reply(&connection_->ewmh, cookie, &window, nullptr) && window != XCB_NONE;
}

std::optional<int> X11Display::windowProcess(std::uint32_t window) {
    xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    Freed reply(xcb_res_query_client_ids_reply(connection_->xcb, xcb_res_query_client_ids(connection_->xcb, 1, &spec),
                                               nullptr));
    if (!reply) return std::nullopt;
    for (auto ids = xcb_res_query_client_ids_ids_iterator(reply.reply); ids.rem > 0;
         xcb_res_client_id_value_next(&ids)) {
        if ((ids.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) == 0 ||
            xcb_res_client_id_value_value_length(ids.data) < 1)
            continue;
        const std::uint32_t pid = *xcb_res_client_id_value_value(ids.data);
        if (pid != 0) return static_cast<int>(pid);
    }
    return std::nullopt;
}

std::string X11Display::windowTitle(std::uint32_t window) {
    auto& ewmh = connection_->ewmh;
    xcb_ewmh_get_utf8_strings_reply_t name;
    if (xcb_ewmh_get_wm_name_reply(&ewmh, xcb_ewmh_get_wm_name(&ewmh, window), &name, nullptr)) {
        std::string title = text::sanitizeUtf8(std::string_view(name.strings, name.strings_len));
        xcb_ewmh_get_utf8_strings_reply_wipe(&name);
        if (!title.empty()) return title;
    }
    Freed legacy(xcb_get_property_reply(
        connection_->xcb,
        xcb_get_property(connection_->xcb, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 16384), nullptr));
    if (!legacy || legacy->format != 8) return {};
    const char* data = static_cast<const char*>(xcb_get_property_value(legacy.reply));
    // WM_NAME is usually Latin-1 (STRING); what is not UTF-8 is read as Latin-1.
    const std::string_view raw(data, static_cast<std::size_t>(xcb_get_property_value_length(legacy.reply)));
    return text::isValidUtf8(raw) ? std::string(raw) : text::fromWindows1252(raw);
}

bool X11Display::isHidden(std::uint32_t window) {
    auto& ewmh = connection_->ewmh;
    xcb_ewmh_get_atoms_reply_t states;
    if (!xcb_ewmh_get_wm_state_reply(&ewmh, xcb_ewmh_get_wm_state(&ewmh, window), &states, nullptr)) return false;
    bool hidden = false;
    for (std::uint32_t index = 0; index < states.atoms_len; ++index)
        hidden = hidden || states.atoms[index] == ewmh._NET_WM_STATE_HIDDEN;
    xcb_ewmh_get_atoms_reply_wipe(&states);
    return hidden;
}

std::vector<std::uint32_t> X11Display::stackingList() {
    auto& ewmh = connection_->ewmh;
    xcb_ewmh_get_windows_reply_t clients;
    if (!xcb_ewmh_get_client_list_stacking_reply(
            &ewmh, xcb_ewmh_get_client_list_stacking(&ewmh, connection_->screenNumber), &clients, nullptr))
        return {};
    std::vector<std::uint32_t> result(clients.windows, clients.windows + clients.windows_len);
    xcb_ewmh_get_windows_reply_wipe(&clients);
    return result;
}

std::vector<X11Monitor> X11Display::monitors() {
    std::vector<X11Monitor> result;
    Freed version(
        xcb_randr_query_version_reply(connection_->xcb, xcb_randr_query_version(connection_->xcb, 1, 5), nullptr));
    if (!version || (version->major_version == 1 && version->minor_version < 5)) return result;
    Freed reply(xcb_randr_get_monitors_reply(
        connection_->xcb, xcb_randr_get_monitors(connection_->xcb, connection_->screen->root, 1), nullptr));
    if (!reply) return result;
    for (auto monitors = xcb_randr_get_monitors_monitors_iterator(reply.reply); monitors.rem > 0;
         xcb_randr_monitor_info_next(&monitors)) {
        const auto* info = monitors.data;
        if (info->width == 0 || info->height == 0) continue;
        result.push_back({info->name, ScreenRect{static_cast<double>(info->x), static_cast<double>(info->y),
                                                 static_cast<double>(info->width), static_cast<double>(info->height)}});
    }
    return result;
}

bool X11Display::waitUntilUnmapped(const std::vector<std::uint32_t>& windows, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        bool mapped = false;
        for (const auto window : windows) {
            Freed attributes(xcb_get_window_attributes_reply(
                connection_->xcb, xcb_get_window_attributes(connection_->xcb, window), nullptr));
            mapped = mapped || (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE);
        }
        if (!mapped) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

ScreenRect X11Display::rootFrame() {
    return ScreenRect{0, 0, static_cast<double>(connection_->screen->width_in_pixels),
                      static_cast<double>(connection_->screen->height_in_pixels)};
}

std::optional<std::uint32_t> X11Display::activeWindow() {
    xcb_window_t window = XCB_NONE;
    auto cookie = xcb_ewmh_get_active_window(&connection_->ewmh, connection_->screenNumber);
    if (!xcb_ewmh_get_active_window_reply(&connection_->ewmh, cookie, &window, nullptr) || window == XCB_NONE) {
        return std::nullopt;
    }
    return window;
}

std::vector<X11Window> X11Display::clientList() {
    std::vector<X11Window> result;
    auto& ewmh = connection_->ewmh;
    xcb_ewmh_get_windows_reply_t clients;
    if (!xcb_ewmh_get_client_list_reply(&ewmh, xcb_ewmh_get_client_list(&ewmh, connection_->screenNumber), &clients,
                                        nullptr)) {
        return result;
    }
    xcb_window_t root = connection_->screen->root;
    for (std::uint32_t index = 0; index < clients.windows_len; ++index) {
        X11Window window;
        window.id = clients.windows[index];
        const auto process = windowProcess(window.id);
        if (!process) continue;
        window.processIdentifier = *process;

        Freed attributes(xcb_get_window_attributes_reply(
            connection_->xcb, xcb_get_window_attributes(connection_->xcb, window.id), nullptr));
        window.viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;

        xcb_ewmh_get_atoms_reply_t types;
        if (xcb_ewmh_get_wm_window_type_reply(&ewmh, xcb_ewmh_get_wm_window_type(&ewmh, window.id), &types, nullptr)) {
            window.normalType = types.atoms_len == 0;
            for (std::uint32_t type = 0; type < types.atoms_len; ++type) {
                if (types.atoms[type] == ewmh._NET_WM_WINDOW_TYPE_NORMAL) {
                    window.normalType = true;
                }
                if (types.atoms[type] == ewmh._NET_WM_WINDOW_TYPE_DIALOG) {
                    window.dialogType = true;
                }
            }
            xcb_ewmh_get_atoms_reply_wipe(&types);
        } else {
            window.normalType = true;
        }

        Freed geometry(
            xcb_get_geometry_reply(connection_->xcb, xcb_get_geometry(connection_->xcb, window.id), nullptr));
        Freed position(xcb_translate_coordinates_reply(
            connection_->xcb, xcb_translate_coordinates(connection_->xcb, window.id, root, 0, 0), nullptr));
        if (geometry && position) {
            window.frame = ScreenRect{static_cast<double>(position->dst_x), static_cast<double>(position->dst_y),
                                      static_cast<double>(geometry->width), static_cast<double>(geometry->height)};
        }

        Freed windowClass(xcb_get_property_reply(
            connection_->xcb,
            xcb_get_property(connection_->xcb, 0, window.id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr));
        if (windowClass && windowClass->format == 8) {
            const char* data = static_cast<const char*>(xcb_get_property_value(windowClass.reply));
            std::string value(data, static_cast<std::size_t>(xcb_get_property_value_length(windowClass.reply)));
            std::size_t separator = value.find('\0');
            window.instance = text::sanitizeUtf8(value.substr(0, separator));
            if (separator != std::string::npos) {
                std::string rest = value.substr(separator + 1);
                window.windowClass = text::sanitizeUtf8(rest.substr(0, rest.find('\0')));
            }
        }
        result.push_back(std::move(window));
    }
    xcb_ewmh_get_windows_reply_wipe(&clients);
    return result;
}

bool X11Display::requestActivation(std::uint32_t window) {
    auto active = activeWindow();
    xcb_ewmh_request_change_active_window(&connection_->ewmh, connection_->screenNumber, window,
                                          XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER, XCB_CURRENT_TIME,
                                          active.value_or(XCB_NONE));
    return xcb_flush(connection_->xcb) > 0 && isConnected();
}

}  // namespace tessal
