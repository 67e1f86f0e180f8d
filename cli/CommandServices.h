#pragma once

#include "Environment.h"
#include "RadioServices.h"
#include "RadioSettings.h"

#include <iosfwd>
#include <memory>

// What pomi reads stations with: curl as the settings say, pomi's own store for the cache and
// the shared song history. A store that cannot open costs the cache only, with a warning; a
// history that cannot open costs the history only.
std::shared_ptr<const RadioServices>
commandServices(const RadioSettings& settings, const Environment& environment, std::ostream& err);
