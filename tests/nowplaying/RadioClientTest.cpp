// SPDX-License-Identifier: MIT
#include "RadioClient.h"

#include "FakeRadioServices.h"
#include "TemporaryDirectory.h"
#include "TestEnvironment.h"
#include "TestImages.h"

#include <map>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// The fake transport answers by URL, so this must equal the page address the client requests for
// jWave. WidgetRunsWaitLess checks that directly.
const std::string pageURL = "https://radio.test/songlist/";
const std::string coverURL = "https://covers.test/image/0123456789abcdef0123456789abcdef01234567";
const std::string otherCoverURL =
    "https://covers.test/image/fedcba9876543210fedcba9876543210fedcba98";

// Builds a page with one song. An empty cover leaves the figure element out entirely, which stands
// for a song without artwork. The hour in 25:10 runs past 24, and the tests expect that text back
// unchanged, not turned into 01:10.
std::string jWavePage(const std::string& cover)
{
    std::string figure;
    if (!cover.empty()) {
        figure = "<figure style=\"background-image: url(" + cover + ")\"></figure>";
    }
    return "<div id=\"block_nowplaying\">" + figure +
           "<div class=\"song_info\"><h4>夜間飛行</h4><p class=\"txt_artist\">Night Owls</p>"
           "<p class=\"time\">25:10</p></div></div><div id=\"block_onair\"></div>";
}

// One station, its page and cover served by a fake transport, a store, a fixed clock and an
// environment the test controls.
class RadioClientTest
    : public testing::Test
    , protected FakeRadioServices {
protected:
    // Large enough that the scaled thumbnail takes fewer bytes, which is how a test tells the two
    // apart.
    Bytes coverJpeg = makeTestJpeg(600, 600);

    // A later call replaces the answer for the same URL, so a test can change the page between two
    // fetches.
    void servePage(const std::string& cover = coverURL)
    {
        transport->answer(pageURL, okResponse(pageURL, jWavePage(cover)));
    }

    // Every cover URL gets the same JPEG, so tests tell covers apart by request counts and not by
    // their bytes.
    void serveCover(const std::string& url = coverURL)
    {
        HttpResponse response = okResponse(url, "", "image/jpeg");
        response.body = coverJpeg;
        transport->answer(url, response);
    }

    void failPage(FakeTransport::Answer answer) { transport->answer(pageURL, std::move(answer)); }

    // Makes a new client for each call, so whatever carries over from one fetch to the next has
    // come through the store. The default stop token has no source behind it and can never signal
    // a stop.
    RadioReading fetch(bool widget = false, std::stop_token stop = {})
    {
        return RadioClient(RadioStation::jWave, widget, services).fetchReading(stop);
    }

    // The same world with another store and transport->
    std::shared_ptr<const RadioServices> servicesWith(std::shared_ptr<DefaultsStore> otherStore,
                                                      std::shared_ptr<HttpTransport> otherTransport)
    {
        return std::make_shared<const RadioServices>(
            RadioServices{.settings = settings,
                          .transport = std::move(otherTransport),
                          .defaults = std::move(otherStore),
                          .now = services->now,
                          .environment = services->environment});
    }

    // Reads without a detail, so two results differ only if the stored entry differs.
    std::optional<RadioReading> cached()
    {
        return RadioClient(RadioStation::jWave, false, services).cachedReading(std::nullopt);
    }
};

TEST_F(RadioClientTest, DemoSwitchIsExactlyTheTextOne)
{
    // Page and cover are served even though the demo must not ask for them: the values in the
    // second loop need them to reach a live reading.
    servePage();
    serveCover();
    environment["POMIRADIO_DEMO"] = "1";
    for (RadioStation station : RadioStations::allCases) {
        EXPECT_EQ(RadioClient(station, true, services).fetchReading(), RadioReading::sample());
    }
    // The sample must come back without a request and without a write, so demo data never ends up
    // in the cache.
    EXPECT_TRUE(transport->requests().empty());
    EXPECT_TRUE(store->values().empty());

    // Near misses, including padded and empty text, must all take the normal path.
    for (const char* value : {"true", "0", " 1", "1 ", ""}) {
        SCOPED_TRACE(value);
        environment["POMIRADIO_DEMO"] = value;
        EXPECT_EQ(fetch().status, RadioStatus::live);
    }
}

TEST_F(RadioClientTest, LiveReadingDownloadsTheCoverAndStoresTheEntry)
{
    servePage();
    serveCover();

    const RadioReading reading = fetch();

    EXPECT_EQ(reading.status, RadioStatus::live);
    ASSERT_TRUE(reading.track);
    EXPECT_EQ(reading.track->title, "夜間飛行");
    EXPECT_EQ(reading.track->airedAt, "25:10");
    EXPECT_EQ(reading.track->artworkURL, coverURL);
    EXPECT_EQ(reading.checkedAt, now);
    EXPECT_EQ(reading.detail, std::nullopt);
    ASSERT_TRUE(reading.artwork);
    EXPECT_LT(reading.artwork->size(), coverJpeg.size()); // the thumbnail, not the download

    // The entry holds the same artwork bytes as the reading, so what is stored is the thumbnail
    // and not the full download.
    const std::optional<RadioReading> entry = cached();
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->track, reading.track);
    EXPECT_EQ(entry->checkedAt, now);
    EXPECT_EQ(entry->artwork, reading.artwork);
    EXPECT_TRUE(store->data("last-radio-track.v1"));
}

TEST_F(RadioClientTest, LiveSongsAreRecordedBesideTheReadingUnchanged)
{
    TemporaryDirectory directory;
    auto opened = SongHistory::open(directory.path() / "history.sqlite3");
    ASSERT_TRUE(opened);
    std::shared_ptr<SongHistory> history = std::move(*opened);
    // A copy of the bundle that differs only in its history; it still shares the fixture's
    // transport and store.
    RadioServices withHistory = *services;
    withHistory.history = history;
    const RadioClient recording(RadioStation::jWave, false,
                                std::make_shared<const RadioServices>(withHistory));
    servePage();
    serveCover();

    // The clock stands still between the two fetches, so the readings can be compared as a whole,
    // checkedAt included.
    const RadioReading plain = fetch();
    EXPECT_EQ(recording.fetchReading(), plain);
    // A failed fetch answers with the cached song. The history must still show a single play
    // afterwards.
    transport->answer(pageURL, std::unexpected(TransportError{28, "時間切れ"}));
    EXPECT_EQ(recording.fetchReading().status, RadioStatus::lastKnown);

    const auto plays = history->plays({});
    ASSERT_TRUE(plays);
    ASSERT_EQ(plays->size(), 1U);
    EXPECT_EQ(plays->front().title, "夜間飛行");
    EXPECT_EQ(plays->front().artworkURL, coverURL);
    EXPECT_EQ(plays->front().lastSeen, now);
}

TEST_F(RadioClientTest, ClientKeepsWhatItUsesAlive)
{
    // Built from a temporary bundle whose transport and store have no other owner: a client
    // that only pointed at them would read freed memory here.
    const RadioClient client = [this] {
        auto ownTransport = std::make_shared<FakeTransport>();
        ownTransport->answer(pageURL, okResponse(pageURL, jWavePage("")));
        return RadioClient(RadioStation::jWave, false,
                           std::make_shared<const RadioServices>(
                               RadioServices{.settings = settings,
                                             .transport = std::move(ownTransport),
                                             .defaults = std::make_shared<MemoryDefaultsStore>()}));
    }();
    // The copy shares its services with the original: the entry that one writes during the fetch
    // is read back through the other.
    const RadioClient copy = client;
    EXPECT_EQ(copy.fetchReading().status, RadioStatus::live);
    EXPECT_EQ(client.cachedReading(std::nullopt)->status, RadioStatus::lastKnown);

    // A missing bundle and a bundle without a store are both refused in the constructor, before
    // any fetch could use the null pointer.
    EXPECT_THROW(RadioClient(RadioStation::jWave, false, nullptr), std::invalid_argument);
    EXPECT_THROW(RadioClient(RadioStation::jWave, false,
                             std::make_shared<const RadioServices>(RadioServices{
                                 .settings = settings, .transport = transport, .defaults = {}})),
                 std::invalid_argument);
}

TEST_F(RadioClientTest, UnchangedCoverIsReusedFromTheCache)
{
    servePage();
    serveCover();
    const RadioReading first = fetch();
    // Moving the clock shows that the page is checked anew, and checkedAt advances, although the
    // cover comes from the cache.
    now += 90s;
    const RadioReading second = fetch();

    EXPECT_EQ(transport->requestCount(coverURL), 1u);
    EXPECT_EQ(second.artwork, first.artwork);
    EXPECT_EQ(second.checkedAt, now);
}

TEST_F(RadioClientTest, CoverIsDownloadedAgainWhenTheCacheHasNoBytesOrAnotherURL)
{
    servePage();
    // A failed cover download does not make the reading less than live. The entry is stored with
    // the cover's URL but no bytes.
    transport->answer(coverURL, std::unexpected(TransportError{28, "timeout"}));
    const RadioReading withoutCover = fetch();
    EXPECT_EQ(withoutCover.status, RadioStatus::live);
    EXPECT_EQ(withoutCover.artwork, std::nullopt);
    EXPECT_EQ(cached()->artwork, std::nullopt);

    serveCover();
    // The cached URL matches, but without bytes there is nothing to reuse, so a second request is
    // needed. Reuse takes both.
    EXPECT_TRUE(fetch().artwork);
    EXPECT_EQ(transport->requestCount(coverURL), 2u);

    // Now the cache does have bytes, but for a different URL, so they must not be shown for this
    // song.
    servePage(otherCoverURL);
    serveCover(otherCoverURL);
    EXPECT_TRUE(fetch().artwork);
    EXPECT_EQ(transport->requestCount(otherCoverURL), 1u);
}

TEST_F(RadioClientTest, TrackWithoutCoverClearsTheCachedArtwork)
{
    servePage();
    serveCover();
    ASSERT_TRUE(fetch().artwork);

    // The song text stays the same and only the cover goes, so a leftover image could come only
    // from the earlier entry.
    servePage("");
    const RadioReading reading = fetch();

    EXPECT_EQ(reading.status, RadioStatus::live);
    EXPECT_EQ(reading.artwork, std::nullopt);
    EXPECT_EQ(cached()->artwork, std::nullopt);
    EXPECT_EQ(cached()->track->artworkURL, std::nullopt);
}

TEST_F(RadioClientTest, FailureFallsBackToTheCacheOrIsUnavailable)
{
    // An entry from an earlier run, with its cover.
    servePage();
    serveCover();
    const RadioReading earlier = fetch();
    // Kept aside because now moves on: a fallback reading must carry the time of the last success,
    // not the time of the failure.
    const RadioTime earlierCheck = now;
    now += 90s;

    const HttpResponse unavailable503{
        .status = 503, .finalURL = pageURL, .mimeType = "text/html", .body = {}};

    // The detail is the transport's own description when it has one and a general message
    // otherwise. An HTTP failure puts the status code in the text.
    const struct {
        const char* name;
        FakeTransport::Answer answer;
        std::string detail;
    } rows[] = {
        {"HTTP status", unavailable503, "公式サイトから取得できません（HTTP 503）"},
        {"page without a song", okResponse(pageURL, "<html></html>"),
         "公式サイトの曲情報を読み取れませんでした"},
        {"transport error with a description", std::unexpected(TransportError{28, "時間切れ"}),
         "時間切れ"},
        {"transport error without one", std::unexpected(TransportError{55, ""}),
         "通信できませんでした"},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        failPage(row.answer);

        const RadioReading lastKnown = fetch();
        EXPECT_EQ(lastKnown.status, RadioStatus::lastKnown);
        EXPECT_EQ(lastKnown.track, earlier.track);
        EXPECT_EQ(lastKnown.checkedAt, earlierCheck);
        EXPECT_EQ(lastKnown.artwork, earlier.artwork);
        EXPECT_EQ(lastKnown.detail, row.detail);

        // The same failure with an empty store has no song to fall back on. It must give an
        // unavailable reading with the same detail, and leave the store empty.
        const auto empty = std::make_shared<MemoryDefaultsStore>();
        const auto withoutCache = servicesWith(empty, transport);
        const RadioReading unavailable =
            RadioClient(RadioStation::jWave, false, withoutCache).fetchReading();
        EXPECT_EQ(unavailable, (RadioReading{.track = std::nullopt,
                                             .checkedAt = std::nullopt,
                                             .status = RadioStatus::unavailable,
                                             .detail = row.detail,
                                             .artwork = std::nullopt}));
        EXPECT_TRUE(empty->values().empty());
    }
    EXPECT_EQ(cached()->checkedAt, earlierCheck); // failures never write
}

TEST_F(RadioClientTest, DamagedEntryCountsAsNone)
{
    // These two bytes are not JSON. The fetch then acts as if there were no entry, but leaves the
    // bytes in place.
    store->setData("last-radio-track.v1", Bytes{'{', 'x'});
    failPage(std::unexpected(TransportError{7, ""}));
    EXPECT_EQ(fetch().status, RadioStatus::unavailable);
    EXPECT_EQ(store->data("last-radio-track.v1"), (Bytes{'{', 'x'}));
}

TEST_F(RadioClientTest, CancelledAfterTheParseAnswersLiveButKeepsTheCache)
{
    // Stores an entry without a cover. The later fetch has another time and a page with a cover,
    // so any write would change the comparison at the end.
    servePage("");
    ASSERT_EQ(fetch().status, RadioStatus::live);
    const std::optional<RadioReading> before = cached();

    now += 90s;
    servePage();
    serveCover();
    std::stop_source stop;
    // The stop is requested while the page request is being handled, so it is already set once the
    // page arrives. The page still parses into a live reading, but the cache write is skipped.
    transport->onRequest([&](const HttpRequest& request) {
        if (request.url == pageURL) {
            stop.request_stop();
        }
    });
    const RadioReading reading = fetch(false, stop.get_token());

    EXPECT_EQ(reading.status, RadioStatus::live);
    EXPECT_EQ(reading.checkedAt, now);
    EXPECT_EQ(cached(), before);
}

TEST_F(RadioClientTest, RefusedCacheWriteStillAnswersLive)
{
    servePage();
    serveCover();
    store->failWrites(true);
    const RadioReading reading = fetch();
    EXPECT_EQ(reading.status, RadioStatus::live);
    EXPECT_TRUE(reading.artwork);
    // Confirms that the write really was refused, so the live answer above did not depend on it.
    EXPECT_EQ(cached(), std::nullopt);
}

TEST_F(RadioClientTest, WidgetRunsWaitLess)
{
    servePage();
    serveCover();

    const struct {
        bool widget;
        std::chrono::milliseconds pageIdle, pageTotal, coverIdle, coverTotal;
    } rows[] = {
        {false, 12s, 18s, 4s, 5s},
        {true, 6s, 6s, 3s, 3s},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.widget ? "widget" : "application");
        // Each row needs its own store: with a shared one, the second run would find the cover in
        // the cache and send only the page request.
        const auto empty = std::make_shared<MemoryDefaultsStore>();
        const auto counting = std::make_shared<FakeTransport>();
        counting->answer(pageURL, okResponse(pageURL, jWavePage(coverURL)));
        const auto fresh = servicesWith(empty, counting);
        RadioClient(RadioStation::jWave, row.widget, fresh).fetchReading();

        const std::vector<HttpRequest> requests = counting->requests();
        // Must stop the test on a mismatch, since the lines below index both requests. The page
        // comes first because the cover's URL is known only from its content.
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[0].url, pageURL);
        EXPECT_EQ(requests[0].idleTimeout, row.pageIdle);
        EXPECT_EQ(requests[0].totalTimeout, row.pageTotal);
        EXPECT_EQ(requests[1].url, coverURL);
        EXPECT_EQ(requests[1].idleTimeout, row.coverIdle);
        EXPECT_EQ(requests[1].totalTimeout, row.coverTotal);
    }
}

} // namespace
