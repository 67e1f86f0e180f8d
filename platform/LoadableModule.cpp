#include "LoadableModule.h"

#include <dlfcn.h>
#include <filesystem>
#include <vector>

void* loadModuleSymbol(const char* fromBindir, const char* buildPath, const char* symbol,
                       std::string& why)
{
    std::vector<std::filesystem::path> candidates;
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        candidates.push_back(program.parent_path() / fromBindir);
    }
    candidates.emplace_back(buildPath);
    for (const std::filesystem::path& candidate : candidates) {
        void* handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            why = dlerror();
            continue;
        }
        if (void* found = dlsym(handle, symbol)) {
            return found;
        }
        why = candidate.string() + ": no " + symbol;
        dlclose(handle);
    }
    return nullptr;
}
