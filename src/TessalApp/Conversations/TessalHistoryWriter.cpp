#include "TessalApp/Conversations/TessalHistoryWriter.h"

namespace tessal {

bool TessalHistoryWriter::write(std::uint64_t sequence, const std::vector<Conversation>& conversations)
{
    std::lock_guard lock(mutex_);
    if (sequence <= lastWritten_)
        return false;
    store_.save(conversations);
    lastWritten_ = sequence;
    return true;
}

}  // namespace tessal
