// SPDX-License-Identifier: MIT
#include "Fixtures.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

// Moves whole files between disk and memory in binary mode, so line endings and zero bytes come
// through unchanged. A fixture that cannot be opened throws with its full path instead of giving
// the test an empty page.
std::string readFixture(const std::filesystem::path& relativePath)
{
    const std::filesystem::path path = std::filesystem::path(POMI_FIXTURES_DIR) / relativePath;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot open fixture " + path.string());
    }
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

Bytes readFileBytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return Bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void writeFileBytes(const std::filesystem::path& path, const Bytes& bytes)
{
    // Opening truncates, so a file already there is replaced, but a missing parent folder is not
    // created.
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    if (!file) {
        throw std::runtime_error("cannot write " + path.string());
    }
}
