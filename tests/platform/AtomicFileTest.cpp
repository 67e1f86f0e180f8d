// SPDX-License-Identifier: MIT
#include "AtomicFile.h"

#include "FileSizeLimit.h"
#include "Fixtures.h"
#include "Sha256.h"
#include "TemporaryDirectory.h"

#include <csignal>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Exercises whole-file replacement in a real temporary folder, then checks two known digests. The
// writer returns an error code that is false on success, so EXPECT_FALSE around it means the write
// worked. The tests read the target back and count the folder's entries; the count includes dot
// files, which is how a leftover temporary shows up. The last file test kills a forked writer and
// then runs the cleanup on what it left.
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

    // The parent folder does not exist, so the write must report an error and must not create the
    // folder on the way.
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
        // The block ends the limit object's life right after the one write it is meant for: 1000
        // bytes against a limit of 100. The checks below run without it.
        const FileSizeLimit limit(100);
        error = writeFileAtomically(path, Bytes(1000, 1));
    }

    EXPECT_EQ(error, std::errc::file_too_large);
    EXPECT_EQ(readFileBytes(path), (Bytes{7, 7}));
    EXPECT_EQ(entriesIn(folder.path()), 1u);
}

TEST(AtomicFile, WhatAKilledWriteLeftIsRemovedNextTime)
{
    TemporaryDirectory folder;
    const std::filesystem::path path = folder.path() / "cover.jpg";
    ASSERT_FALSE(writeFileAtomically(path, Bytes{7, 7}));
    writeFileBytes(folder.path() / "notes.txt", Bytes{1});
    writeFileBytes(folder.path() / ".hidden", Bytes{1});

    // A writer killed in the middle of its write, as a user's logout or the OOM killer does.
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        // At 64 MiB a write lasts long enough for the parent to see its temporary, and the endless
        // loop keeps the child from returning into the test code.
        const Bytes large(64 * 1024 * 1024, 1);
        for (;;) {
            writeFileAtomically(path, large);
        }
    }
    const auto temporaryExists = [&] {
        for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
            if (entry.path().filename().string().starts_with(".cover.jpg.")) {
                return true;
            }
        }
        return false;
    };
    while (!temporaryExists()) {
        std::this_thread::yield();
    }
    kill(writer, SIGKILL);
    int status = 0;
    // Once reaped, the child can write nothing more, so the count holds still: cover.jpg,
    // notes.txt, .hidden and one temporary. The cleanup must take away just the last.
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    ASSERT_EQ(entriesIn(folder.path()), 4u);

    removeLeftoverTemporaryFiles(folder.path());

    EXPECT_EQ(entriesIn(folder.path()), 3u);
    EXPECT_FALSE(temporaryExists());
    EXPECT_TRUE(std::filesystem::exists(folder.path() / ".hidden"));
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "notes.txt"));
    // Either the old file or a whole new one, never part of one.
    const std::uintmax_t size = std::filesystem::file_size(path);
    EXPECT_TRUE(size == 2 || size == 64 * 1024 * 1024) << size;
}

TEST(Sha256, KnownDigests)
{
    EXPECT_EQ(sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}
