#pragma once

#include <utility>

#include "ModelDomain/Chat/TessalSubagentIdentity.h"
#include "ModelDomain/Chat/TessalSubagentUpdate.h"
#include "Platform/Date.h"

namespace tessal {

// One dated update of one sub-agent, as the sub-agent runner reports it.
struct TessalSubagentEvent {
    TessalSubagentIdentity identity;
    TessalSubagentUpdate update;
    Date date;

    TessalSubagentEvent(TessalSubagentIdentity identity, TessalSubagentUpdate update, Date date)
        : identity(std::move(identity)), update(std::move(update)), date(date) {}
};

}  // namespace tessal
