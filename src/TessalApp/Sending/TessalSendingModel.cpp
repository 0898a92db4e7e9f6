// The send pipeline's collaborators.

#include "TessalApp/Sending/TessalSendingModel.h"

namespace tessal {

TessalSendingModel::TessalSendingModel(Collaborators collaborators, QObject* parent)
    : QObject(parent),
      executor_(std::move(collaborators.executor)),
      foregroundRun_(std::move(collaborators.foregroundRun)),
      composer_(collaborators.composer),
      computerWork_(collaborators.computerWork),
      linkedChats_(collaborators.linkedChats),
      host_(collaborators.host) {}

}  // namespace tessal
