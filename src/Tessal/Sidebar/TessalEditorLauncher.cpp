/*
 * Finds the desktop entry that opens folders and starts it through GIO. Both public functions
 * choose through `findEditor`, so for the same choice the editor named by one is the editor
 * started by the other while the installed entries stay the same. A launch keeps its callback on
 * the heap until `launched` frees it; without an editor the callback runs before `open` returns.
 */
#include "Tessal/Sidebar/TessalEditorLauncher.h"

// GLib names a member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <memory>

namespace tessal {
namespace {

struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using AppInfo = std::unique_ptr<GAppInfo, ObjectUnref>;

bool isEditor(GAppInfo* info) {
    if (!G_IS_DESKTOP_APP_INFO(info)) return false;
    const char* categories = g_desktop_app_info_get_categories(G_DESKTOP_APP_INFO(info));
    if (!categories) return false;
    // Whole names are compared: "Development;IDE;" splits into Development, IDE and an empty name,
    // and the first one matches.
    gchar** names = g_strsplit(categories, ";", -1);
    bool found = false;
    for (gchar** name = names; *name && !found; ++name)
        found = g_str_equal(*name, "Development") || g_str_equal(*name, "IDE") || g_str_equal(*name, "TextEditor");
    g_strfreev(names);
    return found;
}

AppInfo findEditor(const std::string& preferred) {
    // The user's choice is taken without a look at its categories; an entry that does not exist
    // leads on to the search.
    if (!preferred.empty())
        if (GDesktopAppInfo* chosen = g_desktop_app_info_new(preferred.c_str())) return AppInfo(G_APP_INFO(chosen));
    GList* all = g_app_info_get_all_for_type("inode/directory");
    AppInfo found;
    for (GList* entry = all; entry && !found; entry = entry->next)
        if (isEditor(G_APP_INFO(entry->data))) found.reset(G_APP_INFO(g_object_ref(entry->data)));
    // Drops the list's reference on each entry; the one found lives on by the reference taken
    // above.
    g_list_free_full(all, g_object_unref);
    return found;
}

struct Launch {
    QPointer<QObject> context;
    std::function<void(std::string)> done;
};

void launched(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Launch> launch(static_cast<Launch*>(data));
    GError* error = nullptr;
    const bool started = g_app_info_launch_uris_finish(G_APP_INFO(source), result, &error);
    std::string failure;
    if (!started) failure = error && error->message ? error->message : "The editor could not be started.";
    if (error) g_error_free(error);
    g_object_unref(source);
    // A null context counts as gone too, and then nobody hears the answer.
    if (launch->context) launch->done(std::move(failure));
}

}  // namespace

std::optional<std::string> TessalEditorLauncher::editorEntry(const std::string& preferred) {
    const AppInfo editor = findEditor(preferred);
    if (!editor) return std::nullopt;
    // An entry without an identifier gives an empty text, which still differs from none: an editor
    // was found.
    const char* id = g_app_info_get_id(editor.get());
    return std::string(id ? id : "");
}

void TessalEditorLauncher::open(const std::string& preferred, const std::string& folder,
                                std::function<void(std::string)> done, QObject* context) {
    AppInfo editor = findEditor(preferred);
    if (!editor) {
        done("No editor for folders is installed.");
        return;
    }
    GFile* file = g_file_new_for_path(folder.c_str());
    gchar* uri = g_file_get_uri(file);
    g_object_unref(file);
    GList* uris = g_list_append(nullptr, uri);
    auto* launch = new Launch{context, std::move(done)};
    // The reference travels with the call and is dropped in `launched`.
    g_app_info_launch_uris_async(editor.release(), uris, nullptr, nullptr, launched, launch);
    g_list_free_full(uris, g_free);
}

}  // namespace tessal
