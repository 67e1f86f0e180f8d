#pragma once

#include "Environment.h"
#include "RadioServices.h"
#include "RadioSettings.h"

#include <iosfwd>
#include <memory>
#include <string_view>

// What a program reads stations with: curl as the environment says, the program's own store
// ($XDG_CONFIG_HOME/<program>/defaults.sqlite3), which holds its reading cache, and the song
// history that every program shares. A store that cannot be opened is reported on err and costs
// what it would keep (the cache, the program's settings); a history that cannot be opened costs
// the history only.
std::shared_ptr<const RadioServices> programServices(std::string_view program,
                                                     RadioSettings settings,
                                                     const Environment& environment,
                                                     std::ostream& err);
