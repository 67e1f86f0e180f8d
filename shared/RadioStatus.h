// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

enum class RadioStatus { demo, live, lastKnown, unavailable, loading };

// The badge label of a status, as every view and log shows it.
std::string_view statusLabel(RadioStatus status);
// The case name ("lastKnown"), for machine-readable output.
std::string_view statusName(RadioStatus status);
