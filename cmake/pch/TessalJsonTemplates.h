#pragma once

// The two JSON value types, declared as instantiated elsewhere so that each source
// that uses them calls one compiled copy instead of compiling its own. Reaches every
// module and test source through the precompiled headers; TessalJsonTemplates.cpp
// holds the copy.

#include <nlohmann/json.hpp>

extern template class nlohmann::basic_json<nlohmann::ordered_map>;  // tessal::Json
extern template class nlohmann::basic_json<>;                       // nlohmann::json
