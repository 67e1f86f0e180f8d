#pragma once

#include <filesystem>
#include <string>

// The bytes of a file under tests/fixtures.
std::string readFixture(const std::filesystem::path& relativePath);
