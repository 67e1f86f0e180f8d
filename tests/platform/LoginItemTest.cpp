// SPDX-License-Identifier: MIT
#include "LoginItem.h"

#include "TemporaryDirectory.h"
#include "TestEnvironment.h"

#include <fstream>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::HasSubstr;

namespace {

// Checks the autostart entry that starts the program at login, and the quoting of its Exec value.
// The fixture points XDG_CONFIG_HOME at a temporary folder, and the tests switch the item on and
// off and then inspect the file on disk. Switching returns an error that is false on success. The
// helpers write entries by hand, to imitate changes made by a desktop, and read back the whole
// text.
std::string readFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void writeFile(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

class LoginItemTest : public testing::Test {
protected:
    // Builds a new object on each call, so a state seen by one call and set by another must have
    // travelled through the file and not through memory.
    LoginItem item(const std::filesystem::path& executable = "/usr/bin/pomiOnAir") const
    {
        return LoginItem("jp.pomi.pomiOnAir.desktop", "pomiOnAir", "jp.pomi.pomiOnAir", executable,
                         environmentOf({{"XDG_CONFIG_HOME", m_config.path()}}));
    }

    std::filesystem::path entryPath() const
    {
        return m_config.path() / "autostart" / "jp.pomi.pomiOnAir.desktop";
    }

    TemporaryDirectory m_config;
};

} // namespace

TEST_F(LoginItemTest, IsOffUntilAskedThenWritesAndRemovesItsEntry)
{
    EXPECT_EQ(item().path(), entryPath());
    EXPECT_FALSE(item().isEnabled());
    // Asking for the path and the state must not create the folder; that is left to switching on.
    EXPECT_FALSE(std::filesystem::exists(m_config.path() / "autostart"));

    ASSERT_FALSE(item().setEnabled(true));
    EXPECT_TRUE(item().isEnabled());
    EXPECT_EQ(readFile(entryPath()), "[Desktop Entry]\n"
                                     "Type=Application\n"
                                     "Name=pomiOnAir\n"
                                     "Icon=jp.pomi.pomiOnAir\n"
                                     "Exec=/usr/bin/pomiOnAir\n"
                                     "Terminal=false\n"
                                     "X-GNOME-Autostart-enabled=true\n");

    ASSERT_FALSE(item().setEnabled(false));
    EXPECT_FALSE(item().isEnabled());
    EXPECT_FALSE(std::filesystem::exists(entryPath()));
    // Turning off what is already off is no failure.
    EXPECT_FALSE(item().setEnabled(false));
}

TEST_F(LoginItemTest, AnEntryTheDesktopHidHasTheItemOffAndTurningItOnReplacesIt)
{
    // Either key alone is enough to switch the entry off. Switching on must drop the line, not
    // just add a contrary one.
    for (const char* hidden : {"Hidden=true", "X-GNOME-Autostart-enabled=false"}) {
        SCOPED_TRACE(hidden);
        writeFile(entryPath(), std::string("[Desktop Entry]\nType=Application\nExec=pomiOnAir\n") +
                                   hidden + "\n");
        EXPECT_FALSE(item().isEnabled());
        ASSERT_FALSE(item().setEnabled(true));
        EXPECT_TRUE(item().isEnabled());
        EXPECT_THAT(readFile(entryPath()), testing::Not(HasSubstr(hidden)));
    }
    // The same key in another group is an action's, not the entry's.
    writeFile(
        entryPath(),
        "[Desktop Entry]\nType=Application\nExec=pomiOnAir\n[Desktop Action x]\nHidden=true\n");
    EXPECT_TRUE(item().isEnabled());
}

TEST_F(LoginItemTest, AFolderThatCannotBeMadeIsReportedAndLeavesTheItemOff)
{
    // A plain file occupies the name of the folder, so creating the folder fails even when the
    // tests run as root.
    writeFile(m_config.path() / "autostart", "not a folder");
    EXPECT_TRUE(item().setEnabled(true));
    EXPECT_FALSE(item().isEnabled());
}

TEST(DesktopExecArgument, QuotesAndEscapesWhatTheLauncherWouldReadOtherwise)
{
    const std::pair<std::string, std::string> cases[] = {
        {"/usr/bin/pomiOnAir", "/usr/bin/pomiOnAir"},
        {"/home/a b/pomiOnAir", "\"/home/a b/pomiOnAir\""},
        {"/opt/100%/pomiOnAir", "/opt/100%%/pomiOnAir"},
        // Inside quotes " ` $ \ take a backslash, and the value doubles every backslash.
        {"/tmp/$x\"y`z\\w", "\"/tmp/\\\\$x\\\\\"y\\\\`z\\\\\\\\w\""},
        {"/tmp/it's", "\"/tmp/it's\""},
        {"/tmp/a\nb", "\"/tmp/a\\nb\""},
    };
    for (const auto& [argument, value] : cases) {
        EXPECT_EQ(desktopExecArgument(argument), value) << argument;
    }
}
