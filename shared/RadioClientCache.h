// SPDX-License-Identifier: MIT
#pragma once

#include "Bytes.h"
#include "RadioClient.h"
#include "RadioReading.h"
#include "RadioTrack.h"

#include <optional>
#include <string>
#include <string_view>

// The reading cache entry of a station: the last track a successful fetch produced.
struct RadioClient::Cache {
    RadioTrack track;
    RadioTime timestamp;
    std::optional<Bytes> artwork;

    bool operator==(const Cache&) const = default;

    // Compact JSON with "/" written as "\/"; nothing when the entry cannot be encoded.
    std::optional<std::string> encode() const;
    // Nothing for anything but a well-formed entry document.
    static std::optional<Cache> decode(std::string_view json);
};
