#include "AtomicFile.h"

#include "FileSizeLimit.h"
#include "Fixtures.h"
#include "Sha256.h"
#include "TemporaryDirectory.h"

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

namespace {

std::size_t entriesIn(const std::filesystem::path& folder)
{
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder),
                                                  std::filesystem::directory_iterator()));
}

} // namespace

TEST(AtomicFile, WritesAndReplacesWholeFiles)
{
    TemporaryDirectory folder;
    const std::filesystem::path path = folder.path() / "cover.jpg";
    EXPECT_FALSE(writeFileAtomically(path, Bytes{1, 2, 3}));
    EXPECT_EQ(readFileBytes(path), (Bytes{1, 2, 3}));
    EXPECT_FALSE(writeFileAtomically(path, Bytes{9}));
    EXPECT_EQ(readFileBytes(path), Bytes{9});
    EXPECT_EQ(entriesIn(folder.path()), 1u);

    EXPECT_TRUE(writeFileAtomically(folder.path() / "missing" / "x", Bytes{1}));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "missing"));
}

TEST(AtomicFile, AFailedWriteLeavesTheOldFileAndNoTemporary)
{
    TemporaryDirectory folder;
    const std::filesystem::path path = folder.path() / "cover.jpg";
    ASSERT_FALSE(writeFileAtomically(path, Bytes{7, 7}));

    std::error_code error;
    {
        const FileSizeLimit limit(100);
        error = writeFileAtomically(path, Bytes(1000, 1));
    }

    EXPECT_EQ(error, std::errc::file_too_large);
    EXPECT_EQ(readFileBytes(path), (Bytes{7, 7}));
    EXPECT_EQ(entriesIn(folder.path()), 1u);
}

TEST(Sha256, KnownDigests)
{
    EXPECT_EQ(sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}
