// SPDX-License-Identifier: MIT
#pragma once

#include "Environment.h"

// Whether a desktop program can open its windows: a Qt platform named in QT_QPA_PLATFORM (the
// user's or a test's choice), or a display to connect to. Without one Qt would abort on start, so
// the programs say so and exit instead, as over ssh or from a plain console.
bool hasDesktopSession(const Environment& environment);
