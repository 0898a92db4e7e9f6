// What the scheduled runs ask of the application model: a new chat first in the list,
// and its withdrawal.

#include "TessalApp/Core/AppModel.h"

namespace tessal {

void AppModel::insertChat(Conversation chat) {
    conversations_.insert(conversations_.begin(), std::move(chat));
    emit conversationsChanged();
}

void AppModel::withdrawChat(const Uuid& id) {
    std::erase_if(conversations_, [&id](const Conversation& entry) { return entry.id == id; });
    emit conversationsChanged();
}

}  // namespace tessal
