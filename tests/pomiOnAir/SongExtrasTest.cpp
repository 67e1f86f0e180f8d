#include "SongExtras.h"

#include "PanelsHarness.h"
#include "RadioMenuView.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

namespace {

using namespace std::chrono_literals;

class RecordingSender final : public NotificationSender {
public:
    explicit RecordingSender(std::vector<QString>& summaries)
        : m_summaries(summaries)
    {
    }

    void send(const SongNotification& notification) override
    {
        m_summaries.push_back(notification.summary);
    }

private:
    std::vector<QString>& m_summaries;
};

QAction* actionNamed(const QMenu& menu, const QString& text)
{
    for (QAction* action : menu.actions()) {
        if (action->text() == text) {
            return action;
        }
    }
    return nullptr;
}

QStringList texts(const QMenu& menu)
{
    QStringList result;
    for (const QAction* action : menu.actions()) {
        if (action->isVisible()) {
            result.push_back(action->isSeparator() ? QStringLiteral("-") : action->text());
        }
    }
    return result;
}

// The model with a history of its own and the extras in the tray menu.
struct ExtrasFixture {
    PanelsHarness harness;
    TemporaryDirectory folder;
    std::shared_ptr<SongHistory> history = [this] {
        auto opened = SongHistory::open(folder.path() / "history.sqlite3");
        EXPECT_TRUE(opened);
        return std::shared_ptr<SongHistory>(std::move(*opened));
    }();
    std::unique_ptr<RadioPanels> panels = [this] {
        PanelServices services = harness.services();
        services.history = history;
        return std::make_unique<RadioPanels>(services, PanelViews{});
    }();
    std::vector<QString> notified;
    SongExtras extras{*panels, std::make_unique<RecordingSender>(notified)};
    RadioMenuView menu{*panels,
                       RadioMenuParts{.quit = {}, .extras = &extras, .loginItem = nullptr}};

    // A fetch of the song, recorded as the pipeline would record it.
    void play(const std::string& title)
    {
        harness.clock.advance(90s);
        RadioReading reading = ScriptedSource::live(RadioStation::jWave, title);
        reading.checkedAt = harness.clock.now();
        history->record(RadioStation::jWave, reading);
        harness.source.answer(RadioStation::jWave, reading);
        panels->refresh(false);
        harness.finishFetches();
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST(SongExtras, FollowTheSummaryAndCopyNotifyAndList)
{
    ExtrasFixture fixture;
    fixture.play("First");

    const QStringList items = texts(fixture.menu);
    ASSERT_GE(items.size(), 7);
    EXPECT_EQ(items.mid(3, 4), QStringList({"履歴", "曲名をコピー", "曲が変わったら通知", "-"}));

    actionNamed(fixture.menu, "曲名をコピー")->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "First / Artist");

    // Off until chosen: a new song tells nothing, and is not news once it is switched on.
    fixture.play("Second");
    EXPECT_TRUE(fixture.notified.empty());
    QAction* notify = actionNamed(fixture.menu, "曲が変わったら通知");
    ASSERT_TRUE(notify->isCheckable());
    EXPECT_FALSE(notify->isChecked());
    notify->trigger();
    EXPECT_EQ(fixture.harness.store.text(SongExtras::notifyKey), "1");
    fixture.play("Second");
    fixture.play("Third");
    EXPECT_EQ(fixture.notified, std::vector<QString>({"Third"}));
    EXPECT_TRUE(actionNamed(fixture.menu, "曲が変わったら通知")->isChecked());

    // The history is read as the menu opens.
    Q_EMIT fixture.menu.aboutToShow();
    QMenu* history = actionNamed(fixture.menu, "履歴")->menu();
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(texts(*history), QStringList({"12:00  Third / Artist", "12:00  Second / Artist",
                                            "12:00  First / Artist"}));
    history->actions().at(1)->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Second / Artist");
}
