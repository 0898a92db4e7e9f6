#pragma once

// One checked call of the agent's six native project tools (list_files, read_file,
// search, write_file, edit_file, run_command), decoded strictly from the model's
// arguments: unknown keys, wrong JSON types, empty or oversized texts, out-of-range
// integers and paths that leave the project or name secrets are refused with one
// sentence for the model.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "ModelDomain/Development/DevelopmentToolCall.h"

namespace tessal {

struct DevelopmentInvocation {
    enum class Kind { list, read, search, write, edit, command };

    struct List {
        std::int64_t limit = 200;
        bool operator==(const List&) const = default;
    };
    struct Read {
        std::string path;
        bool operator==(const Read&) const = default;
    };
    struct Search {
        std::string query;
        std::int64_t limit = 30;
        bool operator==(const Search&) const = default;
    };
    struct Write {
        std::string path;
        std::string content;
        bool operator==(const Write&) const = default;
    };
    struct Edit {
        std::string path;
        std::string oldText;
        std::string newText;
        bool operator==(const Edit&) const = default;
    };
    struct Command {
        std::string command;
        double timeout = 120;  // seconds
        bool operator==(const Command&) const = default;
    };

    std::variant<List, Read, Search, Write, Edit, Command> value;

    Kind kind() const { return static_cast<Kind>(value.index()); }
    template <class Case>
    const Case& as() const {
        return std::get<Case>(value);
    }

    // Throws DevelopmentAgentError::invalidTool with "This tool is not available.",
    // "Unknown arguments are not supported.", "Invalid <key> argument." or "Paths must
    // stay inside the selected project and exclude secrets.". No side effects.
    static DevelopmentInvocation decode(const DevelopmentToolCall& call);

    bool operator==(const DevelopmentInvocation&) const = default;
};

}  // namespace tessal
