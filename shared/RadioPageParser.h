// SPDX-License-Identifier: MIT
#pragma once

#include "RadioSource.h"
#include "RadioStation.h"
#include "RadioTrack.h"

#include <expected>
#include <string_view>

using ParseResult = std::expected<RadioTrack, RadioSource::Failure>;

// The one door into station page parsing: hands the page to its station's parser and passes the
// result back unchanged. The page fetch hands in well-formed UTF-8 only; any other text fails
// with format.
// coverImageHost is the cover-image host that the J-WAVE parser accepts covers from.
namespace RadioPageParser {
ParseResult parse(std::string_view pageText, RadioStation station, std::string_view coverImageHost);
} // namespace RadioPageParser

// The station parsers. Each fails with format when the page lacks a usable latest song;
// InterFM also fails with noRecentTracks when its song list is empty.
// Each takes the page as well-formed UTF-8.
ParseResult parseJWave(std::string_view page, std::string_view coverImageHost);
ParseResult parseTokyoFM(std::string_view page);
ParseResult parseInterFM(std::string_view page);
