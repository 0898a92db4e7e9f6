#pragma once

// The rows of the model connections list: the built-in engine, then every saved
// connection in stored order, each with its name, its detail line ("OpenAI-compatible
// API · Remote server · model"), whether it runs on this computer, whether it is the
// active one and whether it offers the billing page. Plain values for the list view;
// the operations the rows start are the application model's.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ModelDomain/Connections/ModelConnectionProfile.h"
#include "Platform/Uuid.h"

namespace tessal {

struct TessalModelConnectionRows {
    struct Row {
        std::optional<Uuid> id;  // none for the built-in engine
        std::string name;
        std::string detail;
        bool isLocal = false;
        bool isActive = false;
        bool showsBilling = false;
        bool operator==(const Row&) const = default;
    };

    // The endpoint parses as a URL with a host, and that host lower-cased is
    // "localhost", "127.0.0.1", "::1" or "[::1]". Anything else, another machine on the
    // local network included, is remote.
    static bool isLocalEndpoint(std::string_view endpoint);
    // Provider, location and model joined by " · ".
    static std::string detail(const ModelConnectionProfile& profile);
    // The built-in row first; two absent ids count as equal, so the built-in row is
    // active exactly when no saved connection is.
    static std::vector<Row> rows(const std::vector<ModelConnectionProfile>& profiles,
                                 const std::optional<Uuid>& activeConnectionID);
};

}  // namespace tessal
