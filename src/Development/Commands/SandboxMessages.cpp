/*
 * Translates the sandbox's availability into the sentence shown to the user when a command is
 * refused. An empty answer means the command may go ahead; GuardedCommand::run throws any other
 * answer as its error before spawning anything.
 */
#include "Development/Commands/SandboxMessages.h"

#include "Platform/Sandbox.h"

namespace tessal {

std::optional<std::string> sandboxUnavailableMessage() {
    switch (Sandbox::availability()) {
        case Sandbox::Availability::available:
            return std::nullopt;
        case Sandbox::Availability::notInstalled:
            return std::string(
                "Command isolation is unavailable because bubblewrap (bwrap) is not installed. No command "
                "was run.");
        case Sandbox::Availability::cannotCreateNamespaces:
            return std::string(
                "Command isolation is unavailable because bubblewrap cannot create its namespaces on this "
                "computer. No command was run.");
    }
    return std::nullopt;
}

}  // namespace tessal
