// SPDX-License-Identifier: MIT
#pragma once

#include "Bytes.h"

#include <filesystem>
#include <string>

// The bytes of a file under tests/fixtures.
std::string readFixture(const std::filesystem::path& relativePath);

// A whole file's bytes (none when it cannot be read), and a file made of these bytes.
Bytes readFileBytes(const std::filesystem::path& path);
void writeFileBytes(const std::filesystem::path& path, const Bytes& bytes);
