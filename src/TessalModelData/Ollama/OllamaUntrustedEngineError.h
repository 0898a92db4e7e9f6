#pragma once

#include <cstdint>
#include <string>

#include "Platform/Error.h"

namespace tessal {

// The listener on the built-in engine's loopback port belongs to another account
// (or its owner cannot be read), so nothing is sent to it.
class OllamaUntrustedEngineError : public Error {
public:
    explicit OllamaUntrustedEngineError(std::uint16_t port)
        : Error("Local Ollama cannot be reached safely: the program listening on 127.0.0.1:" +
                std::to_string(port) + " belongs to another user."),
          port_(port) {}
    std::uint16_t port() const { return port_; }

private:
    std::uint16_t port_;
};

}  // namespace tessal
