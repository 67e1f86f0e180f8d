// SPDX-License-Identifier: MIT
#pragma once

#include <QIcon>

// The mark before the current station in the station menu.
QIcon checkmarkIcon();
