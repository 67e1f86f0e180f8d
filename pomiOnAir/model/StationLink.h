#pragma once

#include "RadioStation.h"

#include <optional>
#include <string_view>

// The station a pomionair://station/<raw value> link names. Scheme and host are compared as
// written; only the last path component counts, percent-decoded and without a trailing "/", and
// the query and fragment play no part. Nothing for any other text.
std::optional<RadioStation> stationFromLink(std::string_view url);
