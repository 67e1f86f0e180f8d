// SPDX-License-Identifier: MIT
#include "CardModule.h"
#include "Commands.h"
#include "LoadableModule.h"

#include <ostream>

int runCardModule(std::span<const std::string> arguments, std::ostream& out, std::ostream& err,
                  const Environment& environment)
{
    std::string why;
    // Kept loaded until the process ends: Qt's libraries do not unload cleanly.
    const auto command = reinterpret_cast<CardCommandFunction>(
        loadModuleSymbol("pomi-card.so", cardCommandSymbol, why));
    if (command == nullptr) {
        err << "pomi: cannot load the card module (" << why << ")\n";
        return exitFailure;
    }
    return command(arguments, out, err, environment);
}
