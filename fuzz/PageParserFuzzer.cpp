// SPDX-License-Identifier: MIT
// The page parser with the station picked by the first byte and the rest as the page. Whatever
// it returns must be a track the system can show: fields of valid UTF-8 with 1 to 220
// characters, the aired time in the station's clock form, and a cover only from J-WAVE and only
// in the plain form.

#include "FuzzCheck.h"
#include "RadioPageParser.h"
#include "RadioSettings.h"
#include "TextReference.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

// H:MM or HH:MM, the hour at most maxHour, the minutes 00 to 59.
bool isClockTime(std::string_view text, int maxHour)
{
    const std::size_t colon = text.find(':');
    if (colon != 1 && colon != 2) {
        return false;
    }
    const std::string_view hour = text.substr(0, colon);
    const std::string_view minutes = text.substr(colon + 1);
    for (char c : hour) {
        if (!isAsciiDigit(c)) {
            return false;
        }
    }
    const int hourValue = hour.size() == 1 ? hour[0] - '0' : (hour[0] - '0') * 10 + (hour[1] - '0');
    return hourValue <= maxHour && minutes.size() == 2 && minutes[0] >= '0' && minutes[0] <= '5' &&
           isAsciiDigit(minutes[1]);
}

bool isHexDigit(char c)
{
    return isAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isPlainCoverURL(std::string_view url, std::string_view host)
{
    const std::string prefix = "https://" + std::string(host) + "/image/";
    if (!url.starts_with(prefix) || url.size() != prefix.size() + 40) {
        return false;
    }
    for (char c : url.substr(prefix.size())) {
        if (!isHexDigit(c)) {
            return false;
        }
    }
    return true;
}

bool isShownField(std::string_view text)
{
    return TextReference::isValidUtf8(text) &&
           TextReference::isTrackField(TextReference::decodeUtf8(text));
}

constexpr std::array stations{RadioStation::jWave, RadioStation::tokyoFM, RadioStation::interFM};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return -1;
    }
    const RadioStation station = stations[data[0] % stations.size()];
    const std::string_view page(reinterpret_cast<const char*>(data) + 1, size - 1);
    // The page fetch hands over only well-formed UTF-8.
    if (!TextReference::isValidUtf8(page)) {
        return -1;
    }
    static const std::string coverHost = RadioSettings::builtIn().coverImageHost;

    const ParseResult result = RadioPageParser::parse(page, station, coverHost);
    if (!result) {
        return 0;
    }
    FUZZ_CHECK(isShownField(result->title));
    FUZZ_CHECK(isShownField(result->artist));
    FUZZ_CHECK(isClockTime(result->airedAt, station == RadioStation::interFM ? 23 : 29));
    if (result->artworkURL) {
        FUZZ_CHECK(station == RadioStation::jWave);
        FUZZ_CHECK(isPlainCoverURL(*result->artworkURL, coverHost));
    }
    return 0;
}
