#include <memory>

#include <gtest/gtest.h>

#include <QApplication>

namespace {

// Fonts, image plugins, palettes and widgets need an application; the tests draw off screen (the
// test runner sets QT_QPA_PLATFORM=offscreen).
class TestApplication : public testing::Environment {
public:
    void SetUp() override { m_application = std::make_unique<QApplication>(m_argc, m_argv); }

    void TearDown() override { m_application.reset(); }

private:
    int m_argc = 1;
    char m_name[16] = "widget_tests";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_application;
};

[[maybe_unused]] testing::Environment* const registered =
    testing::AddGlobalTestEnvironment(new TestApplication);

} // namespace
