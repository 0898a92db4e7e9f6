#pragma once

#include "ModelDomain/Connections/ModelConnectionProfile.h"
#include "ModelDomain/Connections/TessalConnectionBalanceSupport.h"

namespace tessal::TessalConnectionBalancePolicy {

// The balance support of a profile, from its endpoint alone: `local` for a loopback
// host, `deepSeek` / `openRouter` / `dashboardOnly` for the providers' fixed https
// hosts and base paths, `unsupported` otherwise. Pure.
TessalConnectionBalanceSupport support(const ModelConnectionProfile& connection);

}  // namespace tessal::TessalConnectionBalancePolicy
