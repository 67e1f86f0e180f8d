// SPDX-License-Identifier: MIT
#pragma once

#include "Logger.h"

// The widget program's logger (category "RadioTimeline", the widget's identifier as subsystem):
// built on first use, safely under concurrent first use, and shared afterwards.
const Logger& widgetLog();
