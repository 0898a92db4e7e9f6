// The one compiled copy of the JSON value types that TessalJsonTemplates.h declares.

#include <nlohmann/json.hpp>

template class nlohmann::basic_json<nlohmann::ordered_map>;
template class nlohmann::basic_json<>;
