#include "TessalAutomation/DesktopDisplay/AccessibilityBus.h"

#include <gio/gio.h>

namespace tessal::AccessibilityBus {

namespace {

constexpr int callTimeoutMilliseconds = 3000;

GDBusConnection* sessionBus() {
    GError* error = nullptr;
    GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (error != nullptr) {
        g_error_free(error);
        return nullptr;
    }
    return connection;
}

GVariant* call(GDBusConnection* connection, const char* interface, const char* method, GVariant* parameters,
               const GVariantType* replyType) {
    GError* error = nullptr;
    GVariant* reply =
        g_dbus_connection_call_sync(connection, "org.a11y.Bus", "/org/a11y/bus", interface, method, parameters,
                                    replyType, G_DBUS_CALL_FLAGS_NONE, callTimeoutMilliseconds, nullptr, &error);
    if (error != nullptr) {
        g_error_free(error);
        return nullptr;
    }
    return reply;
}

}  // namespace

bool isEnabled() {
    GDBusConnection* connection = sessionBus();
    if (connection == nullptr) {
        return false;
    }
    bool enabled = false;
    if (GVariant* address = call(connection, "org.a11y.Bus", "GetAddress", nullptr, G_VARIANT_TYPE("(s)"))) {
        g_variant_unref(address);
        if (GVariant* reply = call(connection, "org.freedesktop.DBus.Properties", "Get",
                                   g_variant_new("(ss)", "org.a11y.Status", "IsEnabled"), G_VARIANT_TYPE("(v)"))) {
            GVariant* value = nullptr;
            g_variant_get(reply, "(v)", &value);
            enabled =
                value != nullptr && g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
            if (value != nullptr) {
                g_variant_unref(value);
            }
            g_variant_unref(reply);
        }
    }
    g_object_unref(connection);
    return enabled;
}

bool enable() {
    GDBusConnection* connection = sessionBus();
    if (connection == nullptr) {
        return false;
    }
    GVariant* reply =
        call(connection, "org.freedesktop.DBus.Properties", "Set",
             g_variant_new("(ssv)", "org.a11y.Status", "IsEnabled", g_variant_new_boolean(TRUE)), nullptr);
    bool done = reply != nullptr;
    if (reply != nullptr) {
        g_variant_unref(reply);
    }
    g_object_unref(connection);
    return done;
}

}  // namespace tessal::AccessibilityBus
