#include "Fixtures.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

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
