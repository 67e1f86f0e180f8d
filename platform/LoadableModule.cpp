// SPDX-License-Identifier: MIT
#include "LoadableModule.h"

#include <dlfcn.h>
#include <system_error>

// Finds a module's file and looks up one symbol in it through the dynamic loader.
// loadModuleSymbol() gets the path from modulePath() and turns a failure at any step into null and
// a text in why.
std::optional<std::filesystem::path> modulePath(std::string_view fileName,
                                                const Environment& environment)
{
    if (const std::optional<std::string> folder = environment("POMIRADIO_MODULE_DIR")) {
        return std::filesystem::path(*folder) / fileName;
    }
    std::error_code error;
    // The link names the running program's file, so the result does not depend on the working
    // directory or PATH.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return std::nullopt;
    }
    return program.parent_path() / POMI_MODULE_DIR_FROM_BINDIR / fileName;
}

void* loadModuleSymbol(std::string_view fileName, const char* symbol, std::string& why)
{
    const std::optional<std::filesystem::path> path = modulePath(fileName);
    if (!path) {
        why = "the program's own place is unknown";
        return nullptr;
    }
    // RTLD_NOW makes an unresolved function fail here instead of at its first call.
    void* handle = dlopen(path->c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        why = dlerror();
        return nullptr;
    }
    if (void* found = dlsym(handle, symbol)) {
        // The handle is deliberately left open, as closing it could unload the code behind the
        // address.
        return found;
    }
    why = path->string() + ": no " + symbol;
    dlclose(handle);
    return nullptr;
}
