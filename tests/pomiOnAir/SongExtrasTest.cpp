// SPDX-License-Identifier: MIT
#include "SongExtras.h"

#include "OnAirSettings.h"
#include "PanelsHarness.h"
#include "RadioMenuView.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>

namespace {

using namespace std::chrono_literals;

// Checks the menu items that SongExtras adds: the history, copying the song, and the notification
// of a new one. The fixture's play() puts a song into both the history and the scripted source,
// lets the model fetch it and runs the events, so a real RadioMenuView shows it. The tests then
// trigger items and read the clipboard, the store and the summaries collected here. The extras own
// the sender, so it writes into a list that the fixture keeps and the test can read.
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
    // Members are built in the order they are declared: the folder first, then the history in it,
    // then the model that shares the history.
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
    // Comes before the extras, whose sender holds a reference to it, and so it also outlives them.
    std::vector<QString> notified;
    SongExtras extras{*panels, std::make_unique<RecordingSender>(notified)};
    RadioMenuView menu{*panels, RadioMenuParts{.quit = {},
                                               .extras = &extras,
                                               .favourites = nullptr,
                                               .openFavourites = {},
                                               .openLink = {},
                                               .loginItem = nullptr}};

    // A fetch of the song, recorded as the pipeline would record it.
    void play(const std::string& title, const std::string& artist = "Artist")
    {
        // Moves past the cooldown, so that refresh(false) below really starts a fetch, and gives
        // each song its own checking time.
        harness.clock.advance(90s);
        RadioReading reading = ScriptedSource::live(RadioStation::jWave, title);
        reading.track->artist = artist;
        reading.checkedAt = harness.clock.now();
        history->record(RadioStation::jWave, reading);
        // The answer must be in place before the refresh. The fetch runs in finishFetches(), and
        // the menu takes the result up when the events run.
        harness.source.answer(RadioStation::jWave, reading);
        panels->refresh(false);
        harness.finishFetches();
        QCoreApplication::processEvents();
    }
};

// Each visible item reads as its entry's text, as Qt's accessibility layer reads a menu item: a
// lone "&" there marks a shortcut letter and is not shown, as the menu does when it draws it.
void expectShownVerbatim(QMenu& menu, const std::vector<RadioMenuContent::Entry>& entries)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&menu);
    ASSERT_NE(face, nullptr);
    const QList<QAction*> actions = menu.actions();
    // Counts entries while index counts actions. They drift apart because a hidden action has no
    // entry.
    std::size_t next = 0;
    for (qsizetype index = 0; index < actions.size(); ++index) {
        if (!actions[index]->isVisible()) {
            continue;
        }
        ASSERT_LT(next, entries.size());
        const RadioMenuContent::Entry& entry = entries[next++];
        if (entry.kind == RadioMenuContent::Entry::Kind::separator) {
            continue;
        }
        // The child is asked for by the action's index, with hidden actions counted, not by the
        // entry's number.
        EXPECT_EQ(face->child(static_cast<int>(index))->text(QAccessible::Name).toStdString(),
                  entry.text);
        if (entry.kind == RadioMenuContent::Entry::Kind::submenu) {
            expectShownVerbatim(*actions[index]->menu(), entry.items);
        }
    }
    // Entries left over would mean that the menu shows fewer items than its content has.
    EXPECT_EQ(next, entries.size());
}

} // namespace

TEST(SongExtras, AmpersandsInSongsShowAsTheyAre)
{
    ExtrasFixture fixture;
    // Without escaping, "Sun && Moon &" would read as "Sun & Moon", because Qt shows a doubled "&"
    // as one and drops a lone one.
    fixture.play("Coast & Harbor", "Sun && Moon &");
    fixture.play("&Dawn", "R&B");
    // The history submenu is filled as the menu opens, so the signal stands for opening it.
    Q_EMIT fixture.menu.aboutToShow();

    const auto entries = RadioMenuContent::entries(fixture.menu.state());
    // The entries must carry the raw text, or the comparison below would hold for ampersands
    // already lost. Entry 3 is the history, and its item 1 is the older song.
    ASSERT_EQ(entries.at(0).text, "&Dawn");
    ASSERT_EQ(entries.at(3).items.at(1).text, "12:00  Coast & Harbor / Sun && Moon &");
    expectShownVerbatim(fixture.menu, entries);
}

TEST(SongExtras, FollowTheSummaryAndCopyNotifyAndList)
{
    ExtrasFixture fixture;
    fixture.play("First");

    const QStringList items = texts(fixture.menu);
    ASSERT_GE(items.size(), 7);
    // Skips the three summary lines; the extras come right after them.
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
    EXPECT_EQ(fixture.harness.store.text(OnAirSettings::songChangeNotifications.key), "1");
    // "Second" was seen while the switch was off, so playing it again is no change; only "Third"
    // is notified.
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
    // The newest song is at the top, so index 1 is "Second". The copied text leaves out the time
    // that the item shows.
    history->actions().at(1)->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Second / Artist");
}
