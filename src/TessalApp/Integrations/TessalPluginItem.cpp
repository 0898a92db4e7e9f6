/*
 * Derives display values from the stored profile on each call and caches nothing, so titles follow
 * the current language.
 */
#include "TessalApp/Integrations/TessalPluginItem.h"

#include "Platform/Text.h"
#include "TessalApp/Basics/TessalAppText.h"

namespace tessal {

// "PENPOT" and "Pénpot" match, while "Penpot 2" does not.
bool TessalPluginItem::isPenpotName(const std::string& name) { return text::caseAndAccentFolded(name) == "penpot"; }

bool TessalPluginItem::isPenpot() const { return isPenpotName(profile.name); }

// The reference points into this item's own profile; taken from a temporary item, it is valid only
// until the end of that full expression.
const std::string& TessalPluginItem::detail() const {
    return profile.transport == MCPTransport::stdio ? profile.command : profile.endpoint;
}

std::string TessalPluginItem::transportTitle() const {
    if (profile.transport == MCPTransport::stdio)
        return TessalAppText::string("pluginsTransportStdio", "Local command");
    return TessalAppText::string("pluginsTransportHTTP", "Server URL");
}

std::string TessalPluginItem::permissionTitle() const {
    if (profile.permission == MCPPermission::askForWrites)
        return TessalAppText::string("pluginsPermissionReview", "Ask before changes");
    return TessalAppText::string("pluginsPermissionReadOnly", "Read only");
}

}  // namespace tessal
