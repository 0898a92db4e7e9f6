/*
 * Looks up desktop entries through GIO, copies them into plain Entry values, and launches
 * applications or URIs. Lookups by id go through open(), which hands its caller a reference to
 * release, while entryOf() only borrows the object it reads. The strings are copied out before the
 * GIO objects are released, so results stay valid on their own. namesOf() goes back to the entry's
 * file, because it needs translations for languages the caller chooses.
 */
#include "TessalAutomation/DesktopDisplay/DesktopEntries.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <algorithm>

#include "Platform/Text.h"

namespace tessal::DesktopEntries {

namespace {

// GIO returns null for a missing value, which becomes an empty string here. The function shares
// its name with the namespace, but a name before :: is looked up only among namespaces and types,
// so text::sanitizeUtf8 still resolves.
std::string text(const char* value) { return value == nullptr ? std::string() : text::sanitizeUtf8(value); }

Entry entryOf(GDesktopAppInfo* info) {
    Entry entry;
    std::string id = text(g_app_info_get_id(G_APP_INFO(info)));
    if (text::endsWith(id, ".desktop")) {
        // 8 is the length of ".desktop": "editor.desktop" has 14 characters and keeps 6, "editor".
        // open() appends the suffix again.
        id.resize(id.size() - 8);
    }
    entry.id = std::move(id);
    entry.name = text(g_app_info_get_name(G_APP_INFO(info)));
    if (const char* file = g_desktop_app_info_get_filename(info)) {
        // The path is stored byte for byte, not passed through text(), since namesOf() opens the
        // file with it.
        entry.file = file;
    }
    entry.startupWMClass = text(g_desktop_app_info_get_startup_wm_class(info));
    entry.executable = std::filesystem::path(text(g_app_info_get_executable(G_APP_INFO(info)))).filename().string();
    entry.shown = g_app_info_should_show(G_APP_INFO(info));
    return entry;
}

GDesktopAppInfo* open(std::string_view id) {
    // An id is a bare name, not a path, so a slash is refused before GIO sees it.
    if (id.empty() || id.find('/') != std::string_view::npos) {
        return nullptr;
    }
    std::string file = std::string(id) + ".desktop";
    return g_desktop_app_info_new(file.c_str());
}

void reportPid(GDesktopAppInfo*, GPid pid, gpointer data) { *static_cast<int*>(data) = pid; }

}  // namespace

std::optional<Entry> find(std::string_view id) {
    GDesktopAppInfo* info = open(id);
    if (info == nullptr) {
        return std::nullopt;
    }
    Entry entry = entryOf(info);
    g_object_unref(info);
    return entry;
}

std::vector<Entry> all() {
    std::vector<Entry> entries;
    GList* list = g_app_info_get_all();
    for (GList* item = list; item != nullptr; item = item->next) {
        if (G_IS_DESKTOP_APP_INFO(item->data)) {
            entries.push_back(entryOf(G_DESKTOP_APP_INFO(item->data)));
        }
    }
    g_list_free_full(list, g_object_unref);
    return entries;
}

Names namesOf(const Entry& entry, const std::vector<std::string>& languages) {
    Names result;
    if (entry.file.empty()) return result;
    GKeyFile* file = g_key_file_new();
    // Without KEEP_TRANSLATIONS, GLib drops the translations outside the process's own locale
    // while parsing, and the lookups by language below would miss them.
    if (!g_key_file_load_from_file(file, entry.file.c_str(), G_KEY_FILE_KEEP_TRANSLATIONS, nullptr)) {
        g_key_file_free(file);
        return result;
    }
    auto addUnique = [](std::vector<std::string>& list, std::string value) {
        value = text::trimmed(value);
        // Keeps the order of first appearance. The std:: matters, as this namespace has a find()
        // of its own.
        if (!value.empty() && std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
    };
    std::vector<const char*> locales{nullptr};
    for (const auto& language : languages) locales.push_back(language.c_str());
    // A language with no translation falls back to the untranslated value, so one string can come
    // back several times; addUnique keeps it once.
    for (const char* locale : locales) {
        for (const char* key : {"Name", "GenericName"}) {
            if (gchar* value = g_key_file_get_locale_string(file, G_KEY_FILE_DESKTOP_GROUP, key, locale, nullptr)) {
                addUnique(result.names, text(value));
                g_free(value);
            }
        }
        gsize count = 0;
        if (gchar** values = g_key_file_get_locale_string_list(file, G_KEY_FILE_DESKTOP_GROUP, "Keywords", locale,
                                                               &count, nullptr)) {
            for (gsize index = 0; index < count; ++index) addUnique(result.keywords, text(values[index]));
            g_strfreev(values);
        }
    }
    g_key_file_free(file);
    return result;
}

Launch launch(std::string_view id) {
    Launch result;
    GDesktopAppInfo* info = open(id);
    if (info == nullptr) {
        result.failure = "The application's desktop entry was not found.";
        return result;
    }
    GAppLaunchContext* context = g_app_launch_context_new();
    GError* error = nullptr;
    // This variant is used for its pid callback, which writes straight into result. The id stays 0
    // if GIO does not call it, so an empty failure marks success, not a non-zero id.
    gboolean started = g_desktop_app_info_launch_uris_as_manager(info, nullptr, context, G_SPAWN_SEARCH_PATH, nullptr,
                                                                 nullptr, reportPid, &result.processIdentifier, &error);
    if (!started || error != nullptr) {
        result.failure = error != nullptr ? text(error->message) : "The application could not be started.";
        // The callback may already have stored an id before the error arose.
        result.processIdentifier = 0;
    }
    if (error != nullptr) {
        g_error_free(error);
    }
    g_object_unref(context);
    g_object_unref(info);
    return result;
}

bool openURI(const std::string& url, const std::optional<std::string>& applicationID) {
    GAppLaunchContext* context = g_app_launch_context_new();
    GError* error = nullptr;
    bool opened = false;
    // A given application that cannot be found yields false; the default handler is not tried in
    // its place.
    if (applicationID) {
        if (GDesktopAppInfo* info = open(*applicationID)) {
            // The list node only borrows the characters of url, so g_list_free releases the node
            // and nothing else.
            GList* uris = g_list_append(nullptr, const_cast<char*>(url.c_str()));
            opened = g_app_info_launch_uris(G_APP_INFO(info), uris, context, &error);
            g_list_free(uris);
            g_object_unref(info);
        }
    } else {
        opened = g_app_info_launch_default_for_uri(url.c_str(), context, &error);
    }
    if (error != nullptr) {
        g_error_free(error);
        opened = false;
    }
    g_object_unref(context);
    return opened;
}

}  // namespace tessal::DesktopEntries
