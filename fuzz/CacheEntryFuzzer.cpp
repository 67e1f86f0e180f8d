// SPDX-License-Identifier: MIT
// The reading cache entry: whatever decodes encodes again, that text decodes to the same entry,
// and encoding that entry gives the same text once more.

#include "FuzzCheck.h"
#include "RadioClientCache.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view stored(reinterpret_cast<const char*>(data), size);
    const std::optional<RadioClient::Cache> entry = RadioClient::Cache::decode(stored);
    if (!entry) {
        return 0;
    }
    const std::optional<std::string> encoded = entry->encode();
    FUZZ_CHECK(encoded);
    const std::optional<RadioClient::Cache> again = RadioClient::Cache::decode(*encoded);
    FUZZ_CHECK(again);
    FUZZ_CHECK(*again == *entry);
    FUZZ_CHECK(again->encode() == encoded);
    return 0;
}
