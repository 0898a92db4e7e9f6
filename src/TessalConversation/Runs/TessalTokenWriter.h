#pragma once

// The writing end of a streamed reply: a model client writes each piece from whatever
// thread it runs on; writing never blocks on the main thread and never drops a piece
// while the reply is still owned.

#include <memory>
#include <string_view>

namespace tessal {

class TessalTokenStream;

class TessalTokenWriter {
public:
    explicit TessalTokenWriter(std::shared_ptr<TessalTokenStream> stream) : stream_(std::move(stream)) {}
    void write(std::string_view piece) const;

private:
    std::shared_ptr<TessalTokenStream> stream_;
};

}  // namespace tessal
