// SPDX-License-Identifier: MIT
#pragma once

#include "Environment.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The file of one of the modules the programs load on first need, in the folder they are
// installed in beside the programs, or for tests and development in the folder that
// POMIRADIO_MODULE_DIR names, such as a build folder's "modules". Nothing else is ever tried: a
// program never looks in the folder it was built in. Nothing when the program's own place is
// unknown.
std::optional<std::filesystem::path>
modulePath(std::string_view fileName, const Environment& environment = processEnvironment());

// Loads the module `fileName` from modulePath(); it stays loaded until the process ends. The
// address of its `symbol`, or null with what went wrong in `why`.
void* loadModuleSymbol(std::string_view fileName, const char* symbol, std::string& why);
