#include "Platform/EngineModule.h"

#include <dlfcn.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>

namespace tessal::engine_module {
namespace {

// Beside the program in the build tree (bin/, tests/, bench/ over lib/tessal) and when
// installed (bin/ over lib/tessal).
std::filesystem::path moduleFolder() {
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    return program.parent_path().parent_path() / "lib" / "tessal";
}

}  // namespace

void* function(const std::string& file, const char* function) {
    static std::mutex mutex;
    static std::map<std::string, void*> loaded;
    std::lock_guard lock(mutex);
    auto found = loaded.find(file);
    if (found == loaded.end()) {
        const auto folder = moduleFolder();
        if (folder.empty()) throw LoadError("The folder of this program could not be found to load " + file);
        const auto path = (folder / file).string();
        // Never unloaded: the engine's libraries keep state for the process's life.
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* reason = ::dlerror();
            throw LoadError("The engine module " + path + " could not be loaded: " + (reason ? reason : "unknown"));
        }
        found = loaded.emplace(file, handle).first;
    }
    void* address = ::dlsym(found->second, function);
    if (!address) throw LoadError("The engine module " + file + " has no " + function);
    return address;
}

}  // namespace tessal::engine_module
