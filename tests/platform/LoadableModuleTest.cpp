// SPDX-License-Identifier: MIT
#include "LoadableModule.h"

#include "TestEnvironment.h"

#include <filesystem>

#include <gtest/gtest.h>

// Checks where a loadable module is looked for: in the folder named by POMIRADIO_MODULE_DIR when
// that is set, otherwise in a library folder found relative to the running program.
TEST(LoadableModule, TheInstalledFolderBesideTheProgramUnlessTheDevelopmentFolderIsNamed)
{
    EXPECT_EQ(modulePath("pomi-vips-thumbnail.so",
                         environmentOf({{"POMIRADIO_MODULE_DIR", "/srv/build/modules"}})),
              std::filesystem::path("/srv/build/modules/pomi-vips-thumbnail.so"));

    // As installed, the programs' folder is bin/ and the modules are in lib/…/pomi/ beside it.
    const std::filesystem::path prefix =
        std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
    const std::optional<std::filesystem::path> installed =
        modulePath("pomi-vips-thumbnail.so", environmentOf({}));
    ASSERT_TRUE(installed);
    // Normalising removes any dot-dot steps before the path is compared with the prefix. The
    // folders between lib and pomi are left open, as they may differ between systems.
    const std::filesystem::path relative = installed->lexically_normal().lexically_relative(prefix);
    EXPECT_EQ(*relative.begin(), "lib") << *installed;
    EXPECT_EQ(relative.parent_path().filename(), "pomi") << *installed;
    EXPECT_EQ(relative.filename(), "pomi-vips-thumbnail.so") << *installed;
}
