#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ModelDomain/Providers/ModelDescriptor.h"

namespace tessal {

struct LocalModel;

// The models the system knows for the local engine, and the rule by which two model
// names denote the same installed model.
struct ModelCatalog {
    static constexpr std::string_view recommendedCodingTag = "qwen3.8:27b";
    static constexpr std::string_view documentationHost = "https://ollama.com";

    // The six rows in preference order; built once, shared read-only.
    static const std::vector<ModelDescriptor>& all();

    // The row a model name denotes: a leading "library/" is dropped, letter case and a
    // trailing ":latest" are ignored, and a tagless alias names its catalogue tag.
    static std::optional<ModelDescriptor> descriptor(std::string_view name);
    // Why `model` cannot drive the development agent (in the interface language), or
    // nullopt when it can.
    static std::optional<std::string> codingIncompatibilityReason(const LocalModel& model);
    // Whether `model` can drive the development agent, without making the reason's text
    // (the ranking asks this of every installed model).
    static bool isCodingCompatible(const LocalModel& model);
    // True when both names denote the same installed model (leading "library/" dropped,
    // ":latest" supplied when there is no tag, then an exact comparison).
    static bool sameInstalledName(std::string_view a, std::string_view b);
};

}  // namespace tessal
