// SPDX-License-Identifier: MIT
#include "OffscreenApplication.h"

#include <cstdlib>
#include <string>
#include <system_error>

#include <QApplication>

namespace {

// An empty path means failure, of either the temporary folder's lookup or the making; the
// constructor then leaves XDG_RUNTIME_DIR as it found it.
std::filesystem::path privateRuntimeFolder()
{
    std::error_code error;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    if (error) {
        return {};
    }
    // mkdtemp makes the folder 0700, as a runtime folder must be.
    std::string pattern = (temporary / "pomi-runtime-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in this same buffer, so pattern is the real path
    // afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        return {};
    }
    return pattern;
}

} // namespace

OffscreenApplication::OffscreenApplication(bool platformNamed)
{
    // Both members stay empty here, so the destructor touches neither the application nor the
    // environment.
    if (QCoreApplication::instance() != nullptr) {
        return;
    }
    if (!platformNamed) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0') {
        m_runtime = privateRuntimeFolder();
        if (!m_runtime.empty()) {
            setenv("XDG_RUNTIME_DIR", m_runtime.c_str(), 1);
        }
    }
    // QApplication keeps references to argc and argv for its whole life, so they must outlive this
    // constructor.
    static int argc = 1;
    static char name[] = "pomi";
    static char* argv[] = {name, nullptr};
    m_application = std::make_unique<QApplication>(argc, argv);
}

OffscreenApplication::~OffscreenApplication()
{
    // The application goes first, while its runtime folder still exists.
    m_application.reset();
    if (!m_runtime.empty()) {
        unsetenv("XDG_RUNTIME_DIR");
        std::error_code ignored;
        std::filesystem::remove_all(m_runtime, ignored);
    }
}
