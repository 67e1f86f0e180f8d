#include "CardModule.h"
#include "Commands.h"

#include <dlfcn.h>
#include <filesystem>
#include <ostream>
#include <vector>

namespace {

// Next to the program as installed, else where this build put it.
std::vector<std::filesystem::path> cardModuleCandidates()
{
    std::vector<std::filesystem::path> candidates;
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        candidates.push_back(program.parent_path() / POMI_CARD_MODULE_FROM_BINDIR);
    }
    candidates.emplace_back(POMI_CARD_MODULE_BUILD_PATH);
    return candidates;
}

} // namespace

int runCardModule(std::span<const std::string> arguments, std::ostream& out, std::ostream& err,
                  const Environment& environment)
{
    std::string why;
    for (const std::filesystem::path& candidate : cardModuleCandidates()) {
        // Kept loaded until the process ends: Qt's libraries do not unload cleanly.
        void* handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            why = dlerror();
            continue;
        }
        if (const auto command =
                reinterpret_cast<CardCommandFunction>(dlsym(handle, cardCommandSymbol))) {
            return command(arguments, out, err, environment);
        }
        why = candidate.string() + ": no " + cardCommandSymbol;
    }
    err << "pomi: cannot load the card module (" << why << ")\n";
    return exitFailure;
}
