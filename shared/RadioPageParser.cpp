#include "RadioPageParser.h"

#include "HtmlText.h"

ParseResult RadioPageParser::parse(std::string_view pageText, RadioStation station,
                                   std::string_view coverImageHost)
{
    if (!HtmlText::isValidUtf8(pageText)) {
        return std::unexpected(RadioSource::Failure::format());
    }
    const std::string_view page = pageText;
    switch (station) {
    case RadioStation::jWave:
        return parseJWave(page, coverImageHost);
    case RadioStation::tokyoFM:
        return parseTokyoFM(page);
    case RadioStation::interFM:
        break;
    }
    return parseInterFM(page);
}
