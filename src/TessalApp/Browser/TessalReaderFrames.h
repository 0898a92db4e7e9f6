#pragma once

// The latest picture of the page a rendered reader is reading, as its browser sent it
// (a base64 JPEG of the screencast): the reader's worker offers each frame, a view takes
// the newest one when it is ready for another, and frames nobody took in time are
// dropped. Thread-safe; the listener runs on the offering thread and must not block.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace tessal {

class TessalReaderFrames {
public:
    struct Frame {
        std::string data;  // base64, unchecked
        std::uint64_t serial = 0;
    };
    using Listener = std::function<void()>;

    // A frame larger than this (in base64 characters) is dropped unseen.
    static constexpr std::size_t maximumFrameSize = 16 * 1024 * 1024;

    // Keeps `data` as the newest frame, replacing one not taken yet, and tells the
    // listener. Without a listener the frame is dropped.
    void offer(std::string data);
    // The newest frame not taken yet.
    std::optional<Frame> take();
    // Who hears of new frames; an empty listener stops delivery and drops what waits.
    void setListener(Listener listener);
    bool hasListener() const;

private:
    mutable std::mutex mutex_;
    std::optional<Frame> latest_;
    std::shared_ptr<const Listener> listener_;
    std::uint64_t serial_ = 0;
};

}  // namespace tessal
