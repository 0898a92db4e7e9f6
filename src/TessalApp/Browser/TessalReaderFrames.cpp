/*
 * A mailbox with room for one frame: offer() overwrites what waits and take() empties it, both
 * under one mutex.
 */
#include "TessalApp/Browser/TessalReaderFrames.h"

#include <memory>

namespace tessal {

void TessalReaderFrames::offer(std::string data) {
    if (data.empty() || data.size() > maximumFrameSize) return;
    std::shared_ptr<const Listener> listener;
    {
        std::lock_guard lock(mutex_);
        if (!listener_) return;
        latest_ = Frame{std::move(data), ++serial_};
        // This copy keeps the listener alive if it is replaced meanwhile, and lets it run outside
        // the lock, where it may call take().
        listener = listener_;
    }
    (*listener)();
}

std::optional<TessalReaderFrames::Frame> TessalReaderFrames::take() {
    std::lock_guard lock(mutex_);
    auto frame = std::move(latest_);
    // A moved-from optional still holds a value, hence the reset.
    latest_.reset();
    return frame;
}

void TessalReaderFrames::setListener(Listener listener) {
    std::lock_guard lock(mutex_);
    listener_ = listener ? std::make_shared<const Listener>(std::move(listener)) : nullptr;
    if (!listener_) latest_.reset();
}

bool TessalReaderFrames::hasListener() const {
    std::lock_guard lock(mutex_);
    return listener_ != nullptr;
}

}  // namespace tessal
