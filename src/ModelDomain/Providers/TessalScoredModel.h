#pragma once

#include <string>

#include "ModelDomain/Providers/LocalModel.h"

namespace tessal {

// One line of the coding-model ranking.
struct TessalScoredModel {
    LocalModel model;
    double score = 0;

    const std::string& id() const { return model.name; }
    bool operator==(const TessalScoredModel&) const = default;
};

}  // namespace tessal
