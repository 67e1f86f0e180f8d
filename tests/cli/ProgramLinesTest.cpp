// SPDX-License-Identifier: MIT
// The three programs as a user starts them: their help, their version, and a normal run that
// says nothing on standard error.

#include "BundleInfo.h"
#include "TemporaryDirectory.h"

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::StartsWith;

// Starts the built executables as separate processes and checks their exit codes and both output
// streams. The fixture forks, sends the child's output to two files in a temporary folder,
// replaces the child with the program and waits for it before reading the files back. The tests
// take the programs from one table, so a new program or command is covered by adding it there. The
// code starts at -1, a value no normal exit can give.
struct Outcome {
    int code = -1;
    std::string out;
    std::string err;
};

std::string contentsOf(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

class ProgramLines : public testing::Test {
protected:
    // Runs the program with HOME and the XDG folders in a fresh directory and no runtime folder,
    // as from a cron job or an ssh login.
    Outcome run(const std::string& program, const std::vector<std::string>& arguments)
    {
        // The same two files serve each run of a test. They are truncated on opening, so nothing
        // from an earlier run remains.
        const std::filesystem::path out = home.path() / "out";
        const std::filesystem::path err = home.path() / "err";
        std::vector<std::string> words{program};
        words.insert(words.end(), arguments.begin(), arguments.end());
        // This is the child's entire environment. Nothing is inherited from the test, so
        // XDG_RUNTIME_DIR is absent even when the test's own session has it.
        std::vector<std::string> environment{
            "HOME=" + home.path().string(),
            "XDG_CONFIG_HOME=" + (home.path() / "config").string(),
            "XDG_DATA_HOME=" + (home.path() / "data").string(),
            "PATH=/usr/bin:/bin",
            "POMIRADIO_DEMO=1",
        };
        // The build's modules, which the test is given.
        if (const char* modules = std::getenv("POMIRADIO_MODULE_DIR")) {
            environment.push_back(std::string("POMIRADIO_MODULE_DIR=") + modules);
        }
        const pid_t pid = fork();
        if (pid == 0) {
            const int outFile = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int errFile = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            // Descriptors set up before execve stay open across it, so the program writes to the
            // files without knowing.
            dup2(outFile, STDOUT_FILENO);
            dup2(errFile, STDERR_FILENO);
            // The pointers refer into the strings of words, which must not change or go away
            // before execve. The null pointer at the end marks where the list stops.
            std::vector<char*> argv;
            for (std::string& word : words) {
                argv.push_back(word.data());
            }
            argv.push_back(nullptr);
            std::vector<char*> envp;
            for (std::string& variable : environment) {
                envp.push_back(variable.data());
            }
            envp.push_back(nullptr);
            execve(program.c_str(), argv.data(), envp.data());
            // Reached only when execve fails, since on success it does not return. _exit skips the
            // exit handlers and stream buffers copied from the test process, and 127 is the
            // shell's code for a command it could not find.
            _exit(127);
        }
        int status = 0;
        // Waiting first means the program has finished writing before the files are read.
        waitpid(pid, &status, 0);
        // A program ended by a signal has no exit code and is reported as -1, so a crash cannot
        // pass for a normal exit.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, contentsOf(out), contentsOf(err)};
    }

    TemporaryDirectory home;
};

// The name is what the program calls itself in its messages, not its path. A program with an empty
// command list is still checked for its own help and version.
const struct {
    const char* path;
    const char* name;
    std::vector<std::string> commands;
} programs[] = {
    {POMI_EXECUTABLE, "pomi", {"parse", "now", "history", "bar", "watch", "card"}},
    {POMI_WIDGET_EXECUTABLE,
     "pomiRadioWidget",
     {"placeholder", "snapshot", "timeline", "stations", "render", "reload", "list"}},
    {POMI_ONAIR_EXECUTABLE, "pomiOnAir", {}},
};

TEST_F(ProgramLines, EveryProgramAndCommandPrintsItsHelpAndVersion)
{
    for (const auto& program : programs) {
        SCOPED_TRACE(program.name);
        Outcome result = run(program.path, {"--help"});
        EXPECT_EQ(result.code, 0) << result.err;
        // The space after the name matters: without it "Usage: pomi" would also match the help of
        // pomiRadioWidget.
        EXPECT_THAT(result.out, StartsWith(std::string("Usage: ") + program.name + " "));
        EXPECT_THAT(result.out, testing::HasSubstr("\nOptions:\n"));
        EXPECT_EQ(result.err, "");

        result = run(program.path, {"--version"});
        EXPECT_EQ(result.code, 0) << result.err;
        EXPECT_EQ(result.out, std::string(program.name) + " " + appVersionText() + "\n");

        for (const std::string& command : program.commands) {
            SCOPED_TRACE(command);
            result = run(program.path, {command, "--help"});
            EXPECT_EQ(result.code, 0) << result.err;
            EXPECT_THAT(result.out,
                        StartsWith("Usage: " + std::string(program.name) + " " + command));
            EXPECT_EQ(result.err, "");
        }
    }
}

TEST_F(ProgramLines, UsageErrorsExitTwoAndPointToTheHelp)
{
    for (const auto& program : programs) {
        SCOPED_TRACE(program.name);
        const Outcome result = run(program.path, {"--frobnicate"});
        EXPECT_EQ(result.code, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_THAT(result.err, StartsWith(std::string(program.name) +
                                           ": unexpected argument \"--frobnicate\"\nusage: "));
        // The usage error has to name the program that was started, so the hint can be typed as it
        // stands.
        EXPECT_THAT(result.err,
                    testing::HasSubstr("Try '" + std::string(program.name) + " --help'"));
    }
}

TEST_F(ProgramLines, DrawingWithoutARuntimeFolderSaysNothing)
{
    const std::string png = (home.path() / "card.png").string();
    // The first pair is spelled out so that the type of the list is known and the second can be
    // written with braces alone.
    for (const auto& [program, arguments] :
         {std::pair<std::string, std::vector<std::string>>{POMI_EXECUTABLE,
                                                           {"card", "--loading", "--png", png}},
          {POMI_WIDGET_EXECUTABLE, {"render", "--placeholder", "--png", png}}}) {
        SCOPED_TRACE(program);
        // Both programs draw to the same path. Removing the picture first means the check below
        // can only find one made by this run; a missing file is no error.
        std::filesystem::remove(png);
        const Outcome result = run(program, arguments);
        EXPECT_EQ(result.code, 0);
        // No runtime folder is set in the child's environment, and even a warning about that would
        // fail here.
        EXPECT_EQ(result.err, "");
        EXPECT_TRUE(std::filesystem::exists(png));
    }
}

} // namespace
