// SPDX-License-Identifier: MIT
#pragma once

// The now-playing core: stations, readings, the reading pipeline and page parsing.
#include "ArtworkDownload.h"
#include "ArtworkURL.h"
#include "FetchError.h"
#include "RadioClient.h"
#include "RadioPageParser.h"
#include "RadioReading.h"
#include "RadioSettings.h"
#include "RadioSource.h"
#include "RadioStation.h"
#include "RadioStatus.h"
#include "RadioTrack.h"
