/*
 * Answers whether animations should be held back, from an environment override first and the
 * desktop's setting second. shouldReduceMotion opens the setting, reads it once and lets it go,
 * while ReduceMotionMonitor keeps it open and passes on its changes. Both use motionSettings,
 * whose null result means the setting does not exist and counts as no reduction.
 */
#include "Platform/ReduceMotion.h"

#include <gio/gio.h>

#include <cstdlib>
#include <string>

namespace tessal {
namespace {

constexpr const char* kMotionSchema = "org.gnome.desktop.interface";
constexpr const char* kMotionKey = "enable-animations";
constexpr const char* kMotionOverride = "TESSAL_REDUCE_MOTION";

// The answer of the environment override, none when it is unset or neither "1" nor "0".
std::optional<bool> overriddenReduction() {
    const char* value = std::getenv(kMotionOverride);
    if (!value) return std::nullopt;
    const std::string text(value);
    if (text == "1") return true;
    if (text == "0") return false;
    return std::nullopt;
}

// The interface schema when it holds a boolean "enable-animations" (owned), else null.
GSettingsSchema* motionSchema(const std::optional<std::filesystem::path>& schemaDirectory) {
    GSettingsSchemaSource* source = nullptr;
    if (schemaDirectory) {
        GError* error = nullptr;
        // Without a parent source, only this directory is searched, so a schema missing there is
        // not found in the system's.
        source = g_settings_schema_source_new_from_directory(schemaDirectory->c_str(), nullptr, FALSE, &error);
        if (error) g_error_free(error);
    } else if (GSettingsSchemaSource* system = g_settings_schema_source_get_default()) {
        // The default source is borrowed. Taking a reference lets both branches share the one
        // unref below.
        source = g_settings_schema_source_ref(system);
    }
    if (!source) return nullptr;
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, kMotionSchema, TRUE);
    g_settings_schema_source_unref(source);
    if (!schema) return nullptr;
    bool usable = false;
    // GLib aborts the program when asked for a key the schema lacks or for a boolean of another
    // type, so both are tested before any setting is read.
    if (g_settings_schema_has_key(schema, kMotionKey)) {
        GSettingsSchemaKey* key = g_settings_schema_get_key(schema, kMotionKey);
        usable = g_variant_type_equal(g_settings_schema_key_get_value_type(key), G_VARIANT_TYPE_BOOLEAN);
        g_settings_schema_key_unref(key);
    }
    if (!usable) {
        g_settings_schema_unref(schema);
        return nullptr;
    }
    return schema;
}

// Settings over the schema (owned), or null when the setting is missing.
GSettings* motionSettings(const std::optional<std::filesystem::path>& schemaDirectory) {
    GSettingsSchema* schema = motionSchema(schemaDirectory);
    if (!schema) return nullptr;
    // The settings object holds its own reference to the schema, so ours can be dropped at once.
    GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
    g_settings_schema_unref(schema);
    return settings;
}

// The setting says whether animations are on, the answer whether they are off: false gives true,
// and null settings give false.
bool motionReduced(GSettings* settings) { return settings && !g_settings_get_boolean(settings, kMotionKey); }

}  // namespace

bool shouldReduceMotion(const std::optional<std::filesystem::path>& schemaDirectory) {
    // Tests whether there is an override, not its value: "0" also ends here, with false.
    if (const auto overridden = overriddenReduction()) return *overridden;
    GSettings* settings = motionSettings(schemaDirectory);
    const bool reduced = motionReduced(settings);
    if (settings) g_object_unref(settings);
    return reduced;
}

struct ReduceMotionMonitor::State {
    // Lives on the heap at a fixed address, because the signal handler keeps a raw pointer to it.
    Observer observer;
    std::optional<bool> overridden;
    GSettings* settings = nullptr;
    gulong handler = 0;

    static void changed(GSettings* settings, const gchar*, gpointer data) {
        auto* state = static_cast<State*>(data);
        if (state->observer) state->observer(motionReduced(settings));
    }
};

ReduceMotionMonitor::ReduceMotionMonitor(Observer observer, const std::optional<std::filesystem::path>& schemaDirectory)
    : state_(std::make_unique<State>()) {
    state_->observer = std::move(observer);
    state_->overridden = overriddenReduction();
    // With an override no settings are opened, so no signal can reach the observer.
    if (state_->overridden) return;
    state_->settings = motionSettings(schemaDirectory);
    if (state_->settings) {
        const std::string signal = std::string("changed::") + kMotionKey;
        state_->handler = g_signal_connect(state_->settings, signal.c_str(), G_CALLBACK(&State::changed), state_.get());
        // GSettings reports changes only of keys read since a handler was connected.
        motionReduced(state_->settings);
    }
}

ReduceMotionMonitor::~ReduceMotionMonitor() {
    if (state_->settings) {
        // Disconnected first, so that the handler cannot run with a freed State if something else
        // still holds the settings object.
        g_signal_handler_disconnect(state_->settings, state_->handler);
        g_object_unref(state_->settings);
    }
}

bool ReduceMotionMonitor::reduced() const {
    return state_->overridden ? *state_->overridden : motionReduced(state_->settings);
}

}  // namespace tessal
