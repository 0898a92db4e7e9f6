#include "Development/Commands/GitSafety.h"

namespace tessal::GitSafety {
namespace {

// A driver name that "-c" cannot carry unambiguously is left to the review of the command.
bool expressible(const std::string& name) {
    return name.find('=') == std::string::npos && name.find('\n') == std::string::npos;
}

}  // namespace

std::vector<std::string> options(const GitConfiguration& configuration) {
    std::vector<std::string> result = {"-c", "credential.helper=", "-c", "protocol.allow=never", "-c",
                                       "core.fsmonitor=false", "-c", "core.hooksPath=/dev/null", "-c", "core.pager=cat",
                                       // No signature program named by the repository's configuration runs.
                                       "-c", "gpg.program=/usr/bin/false", "-c", "gpg.ssh.program=/usr/bin/false", "-c",
                                       "gpg.x509.program=/usr/bin/false", "-c", "gpg.openpgp.program=/usr/bin/false",
                                       "--no-pager"};
    // An empty command is no filter; "required" would otherwise turn that into a failure.
    for (const auto& driver : configuration.filterDrivers()) {
        if (!expressible(driver)) continue;
        for (const char* variable : {".clean=", ".smudge=", ".process="}) {
            result.insert(result.end(), {"-c", "filter." + driver + variable});
        }
        result.insert(result.end(), {"-c", "filter." + driver + ".required=false"});
    }
    // "git status -v" cannot be told --no-textconv; "cat" converts nothing, and an empty
    // command would make Git fail.
    for (const auto& driver : configuration.diffDrivers()) {
        if (!expressible(driver)) continue;
        result.insert(result.end(),
                      {"-c", "diff." + driver + ".textconv=cat", "-c", "diff." + driver + ".cachetextconv=false"});
    }
    return result;
}

std::vector<std::string> subcommandOptions(std::string_view subcommand) {
    if (subcommand == "diff" || subcommand == "show" || subcommand == "log") return {"--no-ext-diff", "--no-textconv"};
    return {};
}

}  // namespace tessal::GitSafety
