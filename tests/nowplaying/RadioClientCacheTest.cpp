// SPDX-License-Identifier: MIT
#include "RadioClientCache.h"

#include "FakeTransport.h"
#include "MemoryDefaultsStore.h"
#include "SqliteDefaultsStore.h"
#include "TemporaryDirectory.h"

#include <chrono>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using std::chrono::December;
using std::chrono::January;

// sys_days counts whole days from 1970 in UTC, so the result does not depend on the machine's time
// zone. The offset may carry a fraction of a second, as the timestamp rows need.
RadioTime at(std::chrono::year_month_day day, std::chrono::nanoseconds sinceMidnight = 0ns)
{
    return RadioTime(std::chrono::sys_days(day) + sinceMidnight);
}

// Zero point of the stored timestamps: an entry with "timestamp":0 decodes to this moment, and
// earlier times are negative.
const RadioTime referenceDate = at(std::chrono::year{2001} / January / 1);

// Copies the characters one for one and adds no terminator, so the result can be compared byte for
// byte with what the store holds, UTF-8 text included.
Bytes bytesOf(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

// A known entry: a cover URL and artwork whose Base64 text holds a "/".
RadioClient::Cache knownEntry()
{
    // The time is one day and half a second after referenceDate, which gives 86400.5. The bytes
    // 0xfb 0xff split into the six-bit groups 111110, 111111 and 111100 (padded), which Base64
    // writes as "+/8=".
    return {RadioTrack{"東京の夜", "Band/Duo", "14:38", "https://covers.example/image/ab12"},
            at(std::chrono::year{2001} / January / 2, 500ms), Bytes{0xfb, 0xff}};
}

// The exact text for knownEntry(): keys in alphabetical order at both levels, no white space
// between tokens, each "/" written as "\/", and Japanese text left as raw UTF-8. Tests compare the
// whole string, so a change in any of these shows up.
constexpr std::string_view knownEntryText =
    R"({"artwork":"+\/8=","timestamp":86400.5,"track":{"airedAt":"14:38","artist":"Band\/Duo",)"
    R"("artworkURL":"https:\/\/covers.example\/image\/ab12","title":"東京の夜"}})";

// The tests here go through encode, decode, writeCache and cachedReading and never fetch, so the
// transport needs no answers. GoogleTest builds a new fixture for each test, so each one starts
// with its own new store.
class RadioClientCacheTest : public testing::Test {
protected:
    // The bundle is filled by position: settings, transport and store must stay in that order.
    // Clients given the same store see each other's entries, which lets a test write with one
    // client and read with another.
    RadioClient clientFor(RadioStation station, std::shared_ptr<DefaultsStore> defaults)
    {
        return RadioClient(station, false,
                           std::make_shared<const RadioServices>(RadioServices{
                               RadioSettings::builtIn(), m_transport, std::move(defaults)}));
    }

    std::shared_ptr<FakeTransport> m_transport = std::make_shared<FakeTransport>();
    std::shared_ptr<MemoryDefaultsStore> m_store = std::make_shared<MemoryDefaultsStore>();
};

// Both directions are checked against the same literal, so matching mistakes in encode and decode
// cannot cancel out.
TEST_F(RadioClientCacheTest, EncodesCompactJsonWithEscapedSlashes)
{
    EXPECT_EQ(knownEntry().encode(), knownEntryText);
    EXPECT_EQ(RadioClient::Cache::decode(knownEntryText), knownEntry());

    // Optional values that are absent leave their keys out altogether; they are not written as
    // null.
    RadioClient::Cache bare = knownEntry();
    bare.track.artworkURL.reset();
    bare.artwork.reset();
    EXPECT_EQ(bare.encode(), R"({"timestamp":86400.5,"track":{"airedAt":"14:38",)"
                             R"("artist":"Band\/Duo","title":"東京の夜"}})");
}

TEST_F(RadioClientCacheTest, EncodingInvalidUtf8GivesNothingAndWritesNothing)
{
    RadioClient::Cache entry = knownEntry();
    // The byte 0xff never occurs in valid UTF-8, so the title cannot become JSON text. The space
    // after it also ends the hex escape; without it the "b" of "byte" would be read as another hex
    // digit.
    entry.track.title = "bad \xff byte";
    EXPECT_EQ(entry.encode(), std::nullopt);

    // With nothing to encode, writeCache must leave the store untouched and not save an empty or
    // partial entry.
    clientFor(RadioStation::interFM, m_store).writeCache(entry);
    EXPECT_TRUE(m_store->values().empty());
}

// Covers shapes that encode does not produce: other key orders, plain slashes, white space,
// unknown keys and nulls.
TEST_F(RadioClientCacheTest, DecodesHandWrittenDocuments)
{
    const RadioTrack plainTrack{"A", "B", "09:00", std::nullopt};

    struct Row {
        const char* name;
        std::string_view document;
        RadioClient::Cache expected;
    };

    const Row rows[] = {
        {"escaped slashes and unicode escapes",
         R"({"track":{"title":"\u6771\u4eac \ud83c\udfb5\t\"q\"","artist":"x\\y",)"
         R"("airedAt":"14:38","artworkURL":"https:\/\/covers.example\/image\/ab12"},)"
         R"("timestamp":86400.5,"artwork":"+\/8="})",
         {{"東京 🎵\t\"q\"", "x\\y", "14:38", "https://covers.example/image/ab12"},
          at(std::chrono::year{2001} / January / 2, 500ms),
          Bytes{0xfb, 0xff}}},
        {"no escapes, spaces and newlines",
         "{ \"track\" : { \"title\":\"A\", \"artist\":\"B\", \"airedAt\":\"09:00\",\n"
         "\"artworkURL\":\"https://covers.example/image/ab12\" },\n \"timestamp\": 0,"
         " \"artwork\": \"+/8=\" }",
         {{"A", "B", "09:00", "https://covers.example/image/ab12"},
          referenceDate,
          Bytes{0xfb, 0xff}}},
        {"unknown keys ignored",
         R"({"version":2,"track":{"title":"A","artist":"B","airedAt":"09:00","rank":1},)"
         R"("timestamp":0.0,"station":"jWave"})",
         {plainTrack, referenceDate, std::nullopt}},
        {"null artwork and null artworkURL",
         R"({"track":{"title":"A","artist":"B","airedAt":"09:00","artworkURL":null},)"
         R"("timestamp":0,"artwork":null})",
         {plainTrack, referenceDate, std::nullopt}},
        {"empty artwork",
         R"({"track":{"title":"A","artist":"B","airedAt":"09:00"},"timestamp":0,"artwork":""})",
         {plainTrack, referenceDate, Bytes{}}},
        // Absolute URLs with no "//": never a cover, but no reason to lose the song.
        {"mailto artworkURL",
         R"({"track":{"title":"A","artist":"B","airedAt":"09:00","artworkURL":"mailto:dj@radio.example"},)"
         R"("timestamp":0})",
         {{"A", "B", "09:00", "mailto:dj@radio.example"}, referenceDate, std::nullopt}},
        {"urn artworkURL",
         R"({"track":{"title":"A","artist":"B","airedAt":"09:00","artworkURL":"urn:isbn:0451450523"},)"
         R"("timestamp":0})",
         {{"A", "B", "09:00", "urn:isbn:0451450523"}, referenceDate, std::nullopt}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(RadioClient::Cache::decode(row.document), row.expected);
    }
}

TEST_F(RadioClientCacheTest, TimestampsCountSecondsFrom2001BothWays)
{
    struct Row {
        const char* text;
        RadioTime time;
    };

    // -0.25 is a quarter second before 2001, so 23:59:59.75 on 31 December 2000. -978307200 is the
    // 11323 days from 1970 to 2001 times 86400, which lands on the clock's own epoch. The last row
    // is 8825 days plus 45296.75 seconds. The fractions are halves and quarters, which a double
    // holds exactly, so the round trip can be compared for equality.
    const Row rows[] = {
        {"0.0", referenceDate},
        {"86400.5", at(std::chrono::year{2001} / January / 2, 500ms)},
        {"-0.25", at(std::chrono::year{2000} / December / 31, 24h - 250ms)},
        {"-978307200.0", RadioTime{}},
        {"762525296.75",
         at(std::chrono::year{2025} / std::chrono::March / 1, 12h + 34min + 56s + 750ms)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const RadioClient::Cache entry{{"A", "B", "09:00", std::nullopt}, row.time, std::nullopt};
        const std::optional<std::string> encoded = entry.encode();
        ASSERT_TRUE(encoded);
        // Looking for the key together with the number also fixes how it is written: a whole
        // number keeps its ".0", so zero appears as 0.0 and not 0.
        EXPECT_NE(encoded->find(std::string("\"timestamp\":") + row.text), std::string::npos)
            << *encoded;
        EXPECT_EQ(RadioClient::Cache::decode(*encoded), entry);
    }
}

// One bad field drops the whole entry: a relative artworkURL loses the song too, and is not merely
// read as a track without a cover.
TEST_F(RadioClientCacheTest, DamagedEntriesReadAsNothingAndStayInPlace)
{
    struct Row {
        const char* name;
        std::string_view stored;
    };

    // The rows go from text that is not JSON, through JSON of the wrong shape, to well-formed
    // values that are refused, such as 1e300 for its size or "+/8" for its missing padding. In the
    // raw strings a backslash reaches the decoder as it stands, so "\x41" arrives as an escape
    // JSON does not have. The invalid UTF-8 row uses an ordinary string so that \xff becomes a
    // real byte.
    const Row rows[] = {
        {"empty", ""},
        {"not JSON", "last track: A / B"},
        {"truncated", R"({"track":{"title":"A","artist":"B","airedAt":"09:00"},"timest)"},
        {"trailing text",
         R"({"track":{"title":"A","artist":"B","airedAt":"09:00"},"timestamp":0}x)"},
        {"an array", R"([{"title":"A","artist":"B","airedAt":"09:00"},0])"},
        {"missing track", R"({"timestamp":0})"},
        {"missing timestamp", R"({"track":{"title":"A","artist":"B","airedAt":"09:00"}})"},
        {"timestamp as text",
         R"({"track":{"title":"A","artist":"B","airedAt":"09:00"},"timestamp":"0"})"},
        {"timestamp out of range",
         R"({"track":{"title":"A","artist":"B","airedAt":"09:00"},"timestamp":1e300})"},
        {"track as text", R"({"track":"A - B","timestamp":0})"},
        {"missing airedAt", R"({"track":{"title":"A","artist":"B"},"timestamp":0})"},
        {"title a number", R"({"track":{"title":1,"artist":"B","airedAt":"09:00"},"timestamp":0})"},
        {"relative artworkURL",
         R"({"track":{"title":"A","artist":"B","airedAt":"09:00","artworkURL":"image\/ab"},)"
         R"("timestamp":0})"},
        {"artworkURL with a space",
         R"({"track":{"title":"A","artist":"B","airedAt":"09:00","artworkURL":"https:\/\/h\/a b"},)"
         R"("timestamp":0})"},
        {"artworkURL with a control character",
         R"({"track":{"title":"A","artist":"B","airedAt":"09:00","artworkURL":"https:\/\/h\/\u0000"},)"
         R"("timestamp":0})"},
        {"artwork not Base64",
         R"({"track":{"title":"A","artist":"B","airedAt":"09:00"},"timestamp":0,"artwork":"+/8"})"},
        {"artwork a number",
         R"({"track":{"title":"A","artist":"B","airedAt":"09:00"},"timestamp":0,"artwork":7})"},
        {"invalid UTF-8 in a string",
         "{\"track\":{\"title\":\"\xff\",\"artist\":\"B\",\"airedAt\":\"09:00\"},\"timestamp\":0}"},
        {"invalid escape",
         R"({"track":{"title":"\x41","artist":"B","airedAt":"09:00"},"timestamp":0})"},
    };
    const RadioClient client = clientFor(RadioStation::tokyoFM, m_store);
    const std::string key(RadioClient::cacheKey(RadioStation::tokyoFM));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Puts the bytes straight into the store, since writeCache could not produce these
        // entries.
        ASSERT_TRUE(m_store->setData(key, bytesOf(row.stored)));
        EXPECT_EQ(client.cachedReading("detail"), std::nullopt);
        // Reading must neither delete nor repair what it cannot decode.
        EXPECT_EQ(m_store->data(key), bytesOf(row.stored));
    }
}

// The text is a document that decodes when stored as data, so the empty result comes only from the
// kind of value found under the key.
TEST_F(RadioClientCacheTest, TextValueUnderTheKeyReadsAsNothingAndStays)
{
    const std::string key(RadioClient::cacheKey(RadioStation::interFM));
    ASSERT_TRUE(m_store->setText(key, knownEntryText));
    EXPECT_EQ(clientFor(RadioStation::interFM, m_store).cachedReading(std::nullopt), std::nullopt);
    EXPECT_EQ(m_store->text(key), knownEntryText);
}

TEST_F(RadioClientCacheTest, WrittenEntryReadsBackAsLastKnownWithTheGivenDetail)
{
    const RadioClient client = clientFor(RadioStation::tokyoFM, m_store);
    client.writeCache(knownEntry());

    const RadioClient::Cache entry = knownEntry();
    // The entry's timestamp becomes the reading's checkedAt, so the caller sees when the song was
    // confirmed and not when the cache was read. The detail comes from the argument and is not
    // part of the stored entry.
    EXPECT_EQ(client.cachedReading("通信できませんでした"),
              (RadioReading{entry.track, entry.timestamp, RadioStatus::lastKnown,
                            "通信できませんでした", entry.artwork}));
    EXPECT_EQ(client.cachedReading(std::nullopt),
              (RadioReading{entry.track, entry.timestamp, RadioStatus::lastKnown, std::nullopt,
                            entry.artwork}));
    // Stored as binary data holding the document itself.
    EXPECT_EQ(m_store->data("last-radio-track.tokyoFM.v1"), bytesOf(knownEntryText));
    // The same store holds an entry for tokyoFM, yet a client for another station finds nothing.
    EXPECT_EQ(clientFor(RadioStation::interFM, m_store).cachedReading(std::nullopt), std::nullopt);
}

// The keys are literals because saved entries are found by them: a changed key would leave earlier
// entries unread.
TEST_F(RadioClientCacheTest, EachStationHasItsOwnKeyAndJWaveKeepsTheShortOne)
{
    EXPECT_EQ(RadioClient::cacheKey(RadioStation::jWave), "last-radio-track.v1");
    EXPECT_EQ(RadioClient::cacheKey(RadioStation::tokyoFM), "last-radio-track.tokyoFM.v1");
    EXPECT_EQ(RadioClient::cacheKey(RadioStation::interFM), "last-radio-track.interFM.v1");

    clientFor(RadioStation::jWave, m_store).writeCache(knownEntry());
    const auto values = m_store->values();
    // Exactly one value rules out a second copy under a longer key with the station's name in it.
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values.begin()->first, "last-radio-track.v1");
}

TEST_F(RadioClientCacheTest, RefusedWriteLeavesTheEarlierEntry)
{
    const RadioClient client = clientFor(RadioStation::jWave, m_store);
    client.writeCache(knownEntry());
    const std::optional<RadioReading> before = client.cachedReading(std::nullopt);
    ASSERT_TRUE(before);

    // From here the store refuses writes. Both title and timestamp change in the newer entry, so
    // even a partial update would show in the comparisons below.
    m_store->failWrites(true);
    RadioClient::Cache newer = knownEntry();
    newer.track.title = "次の曲";
    newer.timestamp += 2min;
    client.writeCache(newer);

    EXPECT_EQ(client.cachedReading(std::nullopt), before);
    EXPECT_EQ(m_store->data("last-radio-track.v1"), bytesOf(knownEntryText));
}

// Both clients serve the same station and so use the same key; only the separate database paths
// keep their entries apart.
TEST_F(RadioClientCacheTest, EachProgramKeepsItsOwnCache)
{
    // Declared first so that it is destroyed last: the environment reads it by reference, and the
    // clients hold stores opened beneath it.
    TemporaryDirectory configHome;
    const Environment environment = [&configHome](std::string_view name) {
        return name == "XDG_CONFIG_HOME" ? std::optional<std::string>(configHome.path().string())
                                         : std::nullopt;
    };
    auto application =
        SqliteDefaultsStore::open(SqliteDefaultsStore::pathForProgram("pomiOnAir", environment));
    auto widget = SqliteDefaultsStore::open(
        SqliteDefaultsStore::pathForProgram("pomiRadioWidget", environment));
    ASSERT_TRUE(application) << application.error();
    ASSERT_TRUE(widget) << widget.error();

    // The move takes the store out of the result, so the result is not used again after the client
    // is built.
    const RadioClient applicationClient = clientFor(RadioStation::jWave, std::move(*application));
    const RadioClient widgetClient = clientFor(RadioStation::jWave, std::move(*widget));
    applicationClient.writeCache(knownEntry());
    EXPECT_EQ(widgetClient.cachedReading(std::nullopt), std::nullopt);
    EXPECT_EQ(applicationClient.cachedReading(std::nullopt)->track, knownEntry().track);

    // The second half checks the other direction: the widget's write must not replace the
    // application's entry.
    RadioClient::Cache widgetEntry = knownEntry();
    widgetEntry.track.title = "ウィジェットの曲";
    widgetClient.writeCache(widgetEntry);
    EXPECT_EQ(widgetClient.cachedReading(std::nullopt)->track, widgetEntry.track);
    EXPECT_EQ(applicationClient.cachedReading(std::nullopt)->track, knownEntry().track);
}

} // namespace
