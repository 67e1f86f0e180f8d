// SPDX-License-Identifier: MIT
#pragma once

#include "Environment.h"
#include "RadioServices.h"
#include "RadioSettings.h"

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// What a program reads stations with: curl as the environment says, the program's own store
// ($XDG_CONFIG_HOME/<program>/defaults.sqlite3), which holds its reading cache, and the song
// history that every program shares. A store that cannot be opened costs what it would keep
// across runs (the cache, the program's settings): the program keeps them in memory instead. A
// history that cannot be opened costs the history only.
struct OpenedServices {
    std::shared_ptr<const RadioServices> services;
    // Why the store could not be opened, when it could not.
    std::optional<std::string> storeProblem;
    // Why there is no history, when there is none.
    std::optional<std::string> historyProblem;
};

// Whether the services carry the song history, which their readings then record in.
enum class WithHistory : bool { no, yes };

OpenedServices openProgramServices(std::string_view program, RadioSettings settings,
                                   const Environment& environment,
                                   WithHistory withHistory = WithHistory::yes);

// The same, with a store that cannot be opened reported on err.
std::shared_ptr<const RadioServices> programServices(std::string_view program,
                                                     RadioSettings settings,
                                                     const Environment& environment,
                                                     std::ostream& err);
