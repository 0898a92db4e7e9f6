#include "Platform/EngineModule.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <vector>

#include "Platform/Immortal.h"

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

struct Module {
    void* handle = nullptr;
    // The load addresses of the objects its load brought in, itself among them.
    std::set<std::uintptr_t> objects;
};

std::mutex& modulesMutex() {
    static std::mutex mutex;
    return mutex;
}

std::map<std::string, Module>& modules() {
    static auto& loaded = immortal<std::map<std::string, Module>>();
    return loaded;
}

std::set<std::uintptr_t> loadedObjects() {
    std::set<std::uintptr_t> objects;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* found) {
            static_cast<std::set<std::uintptr_t>*>(found)->insert(info->dlpi_addr);
            return 0;
        },
        &objects);
    return objects;
}

// Whether the object's code was patched at its load (text relocations): its read-only
// pages are then copies of ours, not the file's.
bool hasTextRelocations(const dl_phdr_info& info) {
    for (int index = 0; index < info.dlpi_phnum; ++index) {
        const auto& header = info.dlpi_phdr[index];
        if (header.p_type != PT_DYNAMIC) continue;
        for (auto* entry = reinterpret_cast<const ElfW(Dyn)*>(info.dlpi_addr + header.p_vaddr); entry->d_tag != DT_NULL;
             ++entry) {
            if (entry->d_tag == DT_TEXTREL) return true;
            if (entry->d_tag == DT_FLAGS && (entry->d_un.d_val & DF_TEXTREL) != 0) return true;
        }
    }
    return false;
}

struct Release {
    const std::set<std::uintptr_t>* objects;
    std::size_t dropped = 0;
};

}  // namespace

void* function(const std::string& file, const char* function) {
    std::lock_guard lock(modulesMutex());
    auto found = modules().find(file);
    if (found == modules().end()) {
        const auto folder = moduleFolder();
        if (folder.empty()) throw LoadError("The folder of this program could not be found to load " + file);
        const auto path = (folder / file).string();
        const auto before = loadedObjects();
        // Never unloaded: the engine's libraries keep state for the process's life.
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* reason = ::dlerror();
            throw LoadError("The engine module " + path + " could not be loaded: " + (reason ? reason : "unknown"));
        }
        Module module{handle, {}};
        for (const auto object : loadedObjects())
            if (!before.contains(object)) module.objects.insert(object);
        found = modules().emplace(file, std::move(module)).first;
    }
    void* address = ::dlsym(found->second.handle, function);
    if (!address) throw LoadError("The engine module " + file + " has no " + function);
    return address;
}

std::size_t releaseCode(const std::string& file) {
    std::lock_guard lock(modulesMutex());
    const auto found = modules().find(file);
    if (found == modules().end()) return 0;
    Release release{&found->second.objects};
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            auto& release = *static_cast<Release*>(data);
            if (!release.objects->contains(info->dlpi_addr) || hasTextRelocations(*info)) return 0;
            const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
            for (int index = 0; index < info->dlpi_phnum; ++index) {
                const auto& header = info->dlpi_phdr[index];
                // A writable segment holds the object's data and relocations, which are ours.
                if (header.p_type != PT_LOAD || (header.p_flags & PF_W) != 0) continue;
                // Whole pages only: a page the segment shares with the next one may be that one's.
                const std::uintptr_t from = info->dlpi_addr + header.p_vaddr;
                const std::uintptr_t start = (from + page - 1) & ~(page - 1);
                const std::uintptr_t end = (from + header.p_filesz) & ~(page - 1);
                if (end <= start) continue;
                if (::madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED) == 0)
                    release.dropped += end - start;
            }
            return 0;
        },
        &release);
    return release.dropped;
}

}  // namespace tessal::engine_module
