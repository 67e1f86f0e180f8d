// SPDX-License-Identifier: MIT
#pragma once

#include <expected>
#include <string>
#include <string_view>

// The device pixels per point of a picture that a command draws, from its --scale option: a
// plain decimal number above 0 and at most 16. Beyond that a medium widget's picture alone would
// take hundreds of megabytes.
std::expected<double, std::string> pictureScale(std::string_view text);
