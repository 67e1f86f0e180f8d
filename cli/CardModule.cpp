// SPDX-License-Identifier: MIT
#include "CardModule.h"

#include "Commands.h"

extern "C" __attribute__((visibility("default"))) int
pomi_card_command(std::span<const std::string> arguments, std::ostream& out, std::ostream& err,
                  const Environment& environment)
{
    return runCardCommand(arguments, out, err, environment);
}

// The loader takes the entry by this type; a change on either side fails to build.
[[maybe_unused]] constexpr CardCommandFunction cardCommandEntry = &pomi_card_command;
