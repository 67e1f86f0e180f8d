// SPDX-License-Identifier: MIT
#include "CoverStore.h"
#include "Fixtures.h"
#include "PanelsHarness.h"
#include "RadioPanels.h"
#include "TestImages.h"

#include <fstream>

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

namespace {

// Covers are stored and looked up by track, with no station involved. The tests use this one value
// for both the stored file and the reading so that the lookup finds it.
const RadioTrack citySong{"City Light", "Nora", "12:00", std::nullopt};

RadioReading readingOf(const RadioTrack& track, RadioStatus status = RadioStatus::live)
{
    RadioReading reading;
    reading.track = track;
    reading.status = status;
    return reading;
}

// The dialogs the model asks for, answered by the test.
struct Dialogs {
    int pickers = 0;
    QString pickerTitle;
    std::function<void(const QString&)> picked;
    QStringList alerts;

    // The callbacks capture this object, so it must outlive the panels made with them; the tests
    // declare it first for that reason. pickImage only keeps the continuation and returns, which
    // lets a test change the song before it answers the picker.
    PanelViews views()
    {
        return PanelViews{
            .makeMainWindow = [](RadioPanels&) { return std::make_unique<QWidget>(); },
            .makeDesktopPanel = nullptr,
            .pickImage =
                [this](QWidget&, const QString& title, std::function<void(const QString&)> then) {
                    ++pickers;
                    pickerTitle = title;
                    picked = std::move(then);
                },
            .showAlert = [this](QWidget&, const QString& text) { alerts.push_back(text); },
        };
    }

    // Picks the file in the picker that is open.
    bool pick(const std::filesystem::path& file)
    {
        if (!picked) {
            return false;
        }
        // The continuation is taken out before it is called. A picker opened from inside the call
        // is therefore not wiped afterwards, and a second pick without a new picker returns false.
        std::exchange(picked, nullptr)(QString::fromStdString(file.string()));
        return true;
    }
};

// The model on a station, its fetch answered with the reading, and its main window open.
std::unique_ptr<RadioPanels> showing(PanelsHarness& harness, Dialogs& dialogs, RadioStation station,
                                     const RadioReading& reading)
{
    // The station and its answer are set before the model is made. refresh() only starts the
    // fetch, and finishFetches() delivers the reading. The main window has to be open as well,
    // because chooseCover() asks for no picture without it.
    harness.store.setText("selected-radio-station", rawValue(station));
    harness.source.answer(station, reading);
    auto panels = harness.make(dialogs.views());
    panels->refresh(false);
    harness.finishFetches();
    panels->openMainWindow();
    return panels;
}

// Returns the bytes read back from the covers folder, not those of the picked JPEG, so tests
// compare with what the store really keeps. If storing fails, the expectation reports it and the
// result is empty.
Bytes storedCover(const std::filesystem::path& covers, const RadioTrack& track)
{
    TemporaryDirectory picked;
    writeFileBytes(picked.path() / "cover.jpg", makeTestJpeg(300, 300));
    EXPECT_TRUE(storeCover(picked.path() / "cover.jpg", track, covers));
    return readCover(track, covers).value_or(Bytes{});
}

} // namespace

TEST(RadioPanelsCover, RegisteredCoverShowsOnlyWhereItMay)
{
    const struct {
        const char* name;
        RadioStation station;
        RadioStatus status;
        bool shows;
    } rows[] = {
        {"TOKYO FM", RadioStation::tokyoFM, RadioStatus::live, true},
        {"InterFM lists the same song", RadioStation::interFM, RadioStatus::lastKnown, true},
        {"never on J-WAVE", RadioStation::jWave, RadioStatus::live, false},
        {"never for the demo sample", RadioStation::tokyoFM, RadioStatus::demo, false},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PanelsHarness harness;
        Dialogs dialogs;
        // The cover is stored for each row, also where it must not show. A hidden cover is then
        // due to the station or the status and not to a missing file.
        const Bytes cover = storedCover(harness.covers.path(), citySong);
        RadioReading reading = readingOf(citySong, row.status);
        reading.artwork = Bytes{1, 2, 3};
        const auto panels = showing(harness, dialogs, row.station, reading);

        EXPECT_EQ(panels->localCover(), row.shows ? std::optional(cover) : std::nullopt);
        // The registered image wins over the downloaded artwork.
        EXPECT_EQ(panels->displayedReading().artwork, (row.shows ? cover : Bytes{1, 2, 3}));
        EXPECT_EQ(panels->isCoverEligible(), row.shows);
    }
}

TEST(RadioPanelsCover, ChoosingAnImageRegistersItForTheSongShownWhenPicked)
{
    PanelsHarness harness;
    Dialogs dialogs;
    const auto panels = showing(harness, dialogs, RadioStation::tokyoFM, readingOf(citySong));
    TemporaryDirectory picked;
    writeFileBytes(picked.path() / "photo.jpg", makeTestJpeg(1000, 800));

    // The picker belongs to the song shown at this moment, as its title says. The picture picked
    // later must still go to City Light, although Next is on display by then.
    panels->chooseCover();
    EXPECT_EQ(dialogs.pickerTitle, QStringLiteral("「City Light」のジャケット画像"));

    // Another song arrives while the picker is open.
    const RadioTrack nextSong{"Next", "Someone", "12:05", std::nullopt};
    harness.clock.advance(std::chrono::seconds(20));
    harness.source.answer(RadioStation::tokyoFM, readingOf(nextSong));
    panels->refresh(false);
    harness.finishFetches();
    // Asserted before the pick, because the checks below prove nothing about the song change
    // unless the new song has really arrived.
    ASSERT_EQ(panels->reading().track, nextSong);

    ASSERT_TRUE(dialogs.pick(picked.path() / "photo.jpg"));
    harness.finishFetches();

    EXPECT_TRUE(readCover(citySong, harness.covers.path()).has_value());
    EXPECT_FALSE(readCover(nextSong, harness.covers.path()).has_value());
    EXPECT_EQ(panels->localCover(), std::nullopt);
}

TEST(RadioPanelsCover, ChoosingThenShowsTheNewCover)
{
    PanelsHarness harness;
    Dialogs dialogs;
    const auto panels = showing(harness, dialogs, RadioStation::interFM, readingOf(citySong));
    TemporaryDirectory picked;
    writeFileBytes(picked.path() / "photo.png",
                   TestImages::encode(TestImages::plain(50, 50, 90), ".png"));
    // Created after the first reading was delivered, so that the signals from opening on this song
    // are not counted.
    QSignalSpy coverChanged(panels.get(), &RadioPanels::localCoverChanged);

    panels->chooseCover();
    ASSERT_TRUE(dialogs.pick(picked.path() / "photo.png"));
    // Decoded away from the GUI thread: nothing is stored or shown until that work is done.
    EXPECT_FALSE(readCover(citySong, harness.covers.path()).has_value());
    EXPECT_EQ(coverChanged.count(), 0);
    harness.finishFetches();

    EXPECT_EQ(coverChanged.count(), 1);
    EXPECT_EQ(panels->localCover(), readCover(citySong, harness.covers.path()));
    // Needed beside the comparison above, which would also hold if both sides had no cover.
    EXPECT_TRUE(panels->localCover().has_value());
}

TEST(RadioPanelsCover, ACoverFinishedAfterTheSongChangedIsNotShownForTheNextSong)
{
    PanelsHarness harness;
    Dialogs dialogs;
    const auto panels = showing(harness, dialogs, RadioStation::tokyoFM, readingOf(citySong));
    TemporaryDirectory picked;
    writeFileBytes(picked.path() / "photo.jpg", makeTestJpeg(1000, 800));
    panels->chooseCover();

    // The next song's fetch is under way when the picture is picked, and arrives while the
    // picture is still being decoded.
    const RadioTrack nextSong{"Next", "Someone", "12:05", std::nullopt};
    harness.clock.advance(std::chrono::seconds(20));
    harness.source.answer(RadioStation::tokyoFM, readingOf(nextSong));
    // The fetch is started but not finished, so the model still shows City Light when the picture
    // is picked. The single finishFetches() below then completes both the fetch and the decoding.
    panels->refresh(false);
    ASSERT_TRUE(dialogs.pick(picked.path() / "photo.jpg"));
    QSignalSpy coverChanged(panels.get(), &RadioPanels::localCoverChanged);
    harness.finishFetches();

    // The finished picture is still stored for City Light, so it is there when that song is shown
    // again. Only its display is held back, because Next is now the current track.
    EXPECT_TRUE(readCover(citySong, harness.covers.path()).has_value());
    EXPECT_EQ(panels->reading().track, nextSong);
    EXPECT_EQ(panels->localCover(), std::nullopt);
    // The new song's own lookup, and no second one for the picture.
    EXPECT_EQ(coverChanged.count(), 1);
}

TEST(RadioPanelsCover, ADamagedPickEndsInTheAlertAndWritesNothing)
{
    PanelsHarness harness;
    Dialogs dialogs;
    const auto panels = showing(harness, dialogs, RadioStation::tokyoFM, readingOf(citySong));
    TemporaryDirectory picked;
    writeFileBytes(picked.path() / "broken.jpg", Bytes{0xFF, 0xD8, 0xFF, 0x00, 0x13, 0x37});

    panels->chooseCover();
    ASSERT_TRUE(dialogs.pick(picked.path() / "broken.jpg"));
    harness.finishFetches();

    // The whole list is compared, so exactly one alert is expected. The empty folder below rules
    // out a partial or temporary file as well as a finished cover.
    EXPECT_EQ(dialogs.alerts,
              QStringList{"画像を登録できませんでした。別の画像をお試しください。"});
    EXPECT_TRUE(std::filesystem::is_empty(harness.covers.path()));
}

TEST(RadioPanelsCover, TheLaunchClearsWhatAnInterruptedWriteLeft)
{
    PanelsHarness harness;
    const Bytes cover = storedCover(harness.covers.path(), citySong);
    // The leftover's name is the cover's own file name with a dot before it and a suffix after it.
    // The clean-up has to tell the two apart, since the real cover lies in the same folder and
    // must survive.
    const std::filesystem::path leftover =
        harness.covers.path() / ("." + coverFileName(citySong) + ".Ab12Cd");
    writeFileBytes(leftover, Bytes(100, 1));
    harness.store.setText("selected-radio-station", "tokyoFM");
    // The song comes from the cached reading. No fetch is finished in this test, so the cover must
    // be found from the cache during launch.
    harness.source.cache(RadioStation::tokyoFM, readingOf(citySong, RadioStatus::lastKnown));
    const auto panels = harness.make();

    panels->finishLaunching();

    EXPECT_FALSE(std::filesystem::exists(leftover));
    EXPECT_EQ(panels->localCover(), cover);
}

TEST(RadioPanelsCover, ChoosingIsNotOfferedWhereItMayNot)
{
    // Each row breaks one condition and meets the others: a station that allows covers, a track,
    // and an open main window.
    const struct {
        const char* name;
        RadioStation station;
        RadioReading reading;
        bool mainWindow;
    } rows[] = {
        {"J-WAVE", RadioStation::jWave, readingOf(citySong), true},
        {"no track", RadioStation::tokyoFM, RadioReading::loadingPlaceholder(), true},
        {"no main window", RadioStation::tokyoFM, readingOf(citySong), false},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PanelsHarness harness;
        harness.store.setText("selected-radio-station", rawValue(row.station));
        harness.source.answer(row.station, row.reading);
        Dialogs dialogs;
        const auto panels = harness.make(dialogs.views());
        panels->refresh(false);
        // The reading must have arrived before the call. Otherwise the row without a main window
        // could pass merely because there was no track yet.
        harness.finishFetches();
        if (row.mainWindow) {
            panels->openMainWindow();
        }
        panels->chooseCover();
        EXPECT_EQ(dialogs.pickers, 0);
    }
}

TEST(RadioPanelsCover, RemovingAMissingCoverQuietlySucceeds)
{
    PanelsHarness harness;
    Dialogs dialogs;
    storedCover(harness.covers.path(), citySong);
    const auto panels = showing(harness, dialogs, RadioStation::tokyoFM, readingOf(citySong));
    // Makes sure the model has already loaded the cover, so that the removal below has a cover to
    // clear although its file is gone.
    ASSERT_TRUE(panels->localCover().has_value());

    // Deleted behind the application's back.
    std::filesystem::remove(harness.covers.path() / coverFileName(citySong));
    panels->removeCover();

    EXPECT_EQ(panels->localCover(), std::nullopt);
    EXPECT_TRUE(dialogs.alerts.isEmpty());
}

TEST(RadioPanelsCover, RemovingReallyRemovesOrAlerts)
{
    PanelsHarness harness;
    Dialogs dialogs;
    storedCover(harness.covers.path(), citySong);
    const auto panels = showing(harness, dialogs, RadioStation::tokyoFM, readingOf(citySong));

    panels->removeCover();
    EXPECT_EQ(panels->localCover(), std::nullopt);
    EXPECT_EQ(readCover(citySong, harness.covers.path()), std::nullopt);

    // A folder in the file's place cannot be removed as a file.
    std::filesystem::create_directories(harness.covers.path() / coverFileName(citySong) / "x");
    panels->removeCover();
    // One alert in total also shows that the first removal, which succeeded, raised none.
    EXPECT_EQ(dialogs.alerts, QStringList{"登録した画像を外せませんでした。"});
}
