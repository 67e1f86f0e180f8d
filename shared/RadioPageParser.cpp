// SPDX-License-Identifier: MIT
#include "RadioPageParser.h"

#include "HtmlText.h"

// Rejects a page that is not valid UTF-8 before a station parser sees it, then picks the parser by
// station. Only the J-WAVE parser needs the cover host.
ParseResult RadioPageParser::parse(std::string_view page, RadioStation station,
                                   std::string_view coverImageHost)
{
    if (!HtmlText::isValidUtf8(page)) {
        return std::unexpected(RadioSource::Failure::format());
    }
    switch (station) {
    case RadioStation::jWave:
        return parseJWave(page, coverImageHost);
    case RadioStation::tokyoFM:
        return parseTokyoFM(page);
    // InterFM leaves the switch for the final return, so every path returns a result.
    case RadioStation::interFM:
        break;
    }
    return parseInterFM(page);
}
