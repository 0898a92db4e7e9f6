#pragma once

// Validation of connections and of the saved connection state. Both return a
// normalised copy (trimmed name and model, canonical endpoint) or throw
// ModelProviderError; the caller's value never changes.

#include "ModelDomain/Connections/ModelConnectionProfile.h"
#include "ModelDomain/Connections/ModelConnectionState.h"

namespace tessal {

ModelConnectionProfile validated(const ModelConnectionProfile& profile);
// The normalised copy, or the profile as it is where it does not validate: for reading
// what a saved connection asks, never for saving it.
ModelConnectionProfile validatedOrAsIs(const ModelConnectionProfile& profile);
ModelConnectionState validated(const ModelConnectionState& state);

}  // namespace tessal
