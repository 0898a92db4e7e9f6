// What the computer work asks of the application model besides its own state: the
// follow-up queue's next run.

#include "TessalApp/Core/AppModelHosts.h"

namespace tessal {

void AppModel::Hosts::finishQueuedMessageRun(bool automaticallyContinue) {
    app_.parts_->queue->finishQueuedMessageRun(automaticallyContinue);
}

}  // namespace tessal
