#pragma once

#include "Bytes.h"

// A JPEG of the given size, made with libvips, for tests that need real image bytes.
Bytes makeTestJpeg(int width, int height);
