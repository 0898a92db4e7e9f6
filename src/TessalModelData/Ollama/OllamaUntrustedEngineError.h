#pragma once

// The refusal of a built-in engine whose loopback listener belongs to another account
// (or whose owner cannot be read): nothing is sent to it and nothing is started in its
// place. The client and the runtime manager report it in the same words.

#include <cstdint>
#include <string>

#include "Platform/Error.h"

namespace tessal {

class OllamaUntrustedEngineError : public Error {
public:
    explicit OllamaUntrustedEngineError(std::uint16_t port)
        : Error("Local Ollama cannot be reached safely: the program listening on 127.0.0.1:" + std::to_string(port) +
                " belongs to another user."),
          port_(port) {}
    std::uint16_t port() const { return port_; }

private:
    std::uint16_t port_;
};

}  // namespace tessal
