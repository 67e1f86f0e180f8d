// SPDX-License-Identifier: MIT
#pragma once

#include "DesktopSurface.h"

#include <memory>

class QWidget;

// The desktop surface for this session's window system, with the content given (which must not
// have a parent). The one place where a program's surfaces get their backend.
std::unique_ptr<DesktopSurface> makeDesktopSurface(DesktopSurface::Options options,
                                                   QWidget* content);
