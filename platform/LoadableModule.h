#pragma once

#include <string>

// A module that a program loads on first need, installed beside the programs' libraries: looked
// for at `fromBindir` (a path relative to the running program's folder), then, in a build tree,
// at `buildPath`. It stays loaded until the process ends. The address of its `symbol`, or null
// with what went wrong in `why`.
void* loadModuleSymbol(const char* fromBindir, const char* buildPath, const char* symbol,
                       std::string& why);
