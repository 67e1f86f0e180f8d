// SPDX-License-Identifier: MIT
#include "CoverStore.h"

#include "FileSizeLimit.h"
#include "Fixtures.h"
#include "TemporaryDirectory.h"
#include "TestImages.h"

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <vips/vips.h>

using namespace TestImages;
using testing::ElementsAre;

namespace {

// The airing time is the same for every song and there is no cover address; neither enters the
// key, so tests need only the two texts.
RadioTrack song(std::string title, std::string artist)
{
    return RadioTrack{std::move(title), std::move(artist), "12:00", std::nullopt};
}

// With the error code, opening a missing folder gives an empty list instead of an exception. The
// names are sorted because directory order is unspecified.
std::vector<std::string> namesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(CoverStore, KeyCountsTheBytesOfEachNormalisedText)
{
    // The counts are UTF-8 bytes, not characters: 6 kana of 3 bytes make 18, and 10 make 30. The
    // count in front marks where each text ends, so "ab" with "c" (2:ab1:c) cannot collide with
    // "a" with "bc" (1:a2:bc).
    EXPECT_EQ(coverKey(song("シティライト", "サンプルアーティスト")),
              "18:シティライト30:サンプルアーティスト");
    // Normalising comes before counting: the ends are trimmed, the full-width letter becomes a
    // plain lower-case one and the two spaces become one, leaving 3 bytes. An empty artist still
    // adds its own "0:".
    EXPECT_EQ(coverKey(song("  Ａ  b ", "")), "3:a b0:");
}

TEST(CoverStore, FileNameIsTheKeysDigestInHex)
{
    const std::string name = coverFileName(song("シティライト", "サンプルアーティスト"));
    // A literal name guards the covers already on disk: any change to the normalising, the key or
    // the digest gives a song another name, and its stored file would no longer be found.
    EXPECT_EQ(name, "4f432699ab120bdff66c4c1d3171da34580361421b5b1882fc219dec71540f29.jpg");
    EXPECT_TRUE(std::regex_match(coverFileName(song("x", "y")), std::regex("[0-9a-f]{64}\\.jpg")));
}

TEST(CoverStore, FoldedSpellingsOfASongShareOneFile)
{
    // Half-width ﾌﾟ is two characters, a letter and a separate mark, and has to meet the single プ;
    // folding character by character would not do that.
    const struct {
        const char* name;
        RadioTrack one;
        RadioTrack other;
        bool same;
    } rows[] = {
        {"full-width capitals and lower-case ASCII", song("ＣＩＴＹ ＬＩＧＨＴ", "ＮＯＲＡ"),
         song("city light", "nora"), true},
        {"letter case alone", song("City Light", "Nora"), song("city light", "NORA"), true},
        {"half-width and ordinary katakana", song("ｼﾃｨﾗｲﾄ", "ｻﾝﾌﾟﾙ"),
         song("シティライト", "サンプル"), true},
        {"white-space runs and ends", song("  city \t\n light ", " nora  vale"),
         song("city light", "nora vale"), true},
        {"ideographic and no-break spaces", song("city\u3000\u00a0light", "nora\u2003vale"),
         song("city light", "nora vale"), true},
        {"the airing time and cover play no part",
         RadioTrack{"city light", "nora", "23:59", "https://example.test/image/1"},
         song("city light", "nora"), true},
        {"a space is not nothing", song("city light", "nora"), song("citylight", "nora"), false},
        {"text moving between title and artist", song("ab", "c"), song("a", "bc"), false},
        {"different songs", song("city light", "nora"), song("city lights", "nora"), false},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The keys are printed on failure because two differing digests do not show which text was
        // folded differently.
        EXPECT_EQ(coverFileName(row.one) == coverFileName(row.other), row.same)
            << coverKey(row.one) << " / " << coverKey(row.other);
    }
}

TEST(CoverStore, StoresAnUprightThumbnailOfAtMost240Pixels)
{
    // Stored sideways with a tag saying so: turned upright, the top half is white.
    const ImagePtr sideways =
        withInt(brightHalf(300, 400, Side::Right).get(), VIPS_META_ORIENTATION, 8);

    const struct {
        const char* name;
        Bytes image;
        // The longer side comes down to 240 and the other follows: 3000 * 240 / 4000 = 180, and
        // 3024 * 240 / 4032 = 180. The turned photo is stored 300 by 400, so it counts as 400 by
        // 300 once upright. Nothing is enlarged.
        int width;
        int height;
        // True asks for the brightness check below; false only skips it and says nothing about the
        // picture.
        bool brightTop;
    } rows[] = {
        {"a camera photo", makeTestJpeg(4000, 3000), 240, 180, false},
        {"a photo stored turned, with its orientation tag", encode(sideways, ".jpg"), 240, 180,
         true},
        {"a small PNG keeps its size", encode(plain(100, 60, 128), ".png"), 100, 60, false},
        // Larger than a downloaded cover may be in a format decoded in one uninterrupted call.
        {"a phone's 12-megapixel HEIF picture", encode(plain(4032, 3024, 90), ".avif[effort=0]"),
         240, 180, false},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TemporaryDirectory folder;
        // The name has no extension, so the format must be recognised from the content.
        const std::filesystem::path picked = folder.path() / "picked";
        writeFileBytes(picked, row.image);
        // Neither of the two folders exists yet, so storing has to create both.
        const std::filesystem::path covers = folder.path() / "deep" / "Track Covers";
        const RadioTrack track = song("city light", "nora");

        ASSERT_TRUE(storeCover(picked, track, covers));

        // Exactly one entry also shows that no temporary file stays behind after a successful
        // store.
        EXPECT_THAT(namesIn(covers), ElementsAre(coverFileName(track)));
        const std::optional<Bytes> stored = readCover(track, covers);
        ASSERT_TRUE(stored.has_value());
        // Whatever the picked format, the stored file is a JPEG, in keeping with the fixed .jpg
        // ending of its name.
        EXPECT_TRUE(isJpeg(*stored));
        const ImagePtr decoded = decode(*stored);
        const int width = vips_image_get_width(decoded.get());
        const int height = vips_image_get_height(decoded.get());
        EXPECT_EQ(width, row.width);
        EXPECT_EQ(height, row.height);
        if (row.brightTop) {
            // Only the outer quarters are measured, 45 rows of 180, well away from the border at
            // row 90 where scaling and compression blend the halves. The limits leave room for
            // lossy values instead of exact 255 and 0.
            EXPECT_GT(meanOf(decoded.get(), 0, 0, width, height / 4), 230);
            EXPECT_LT(meanOf(decoded.get(), 0, height - height / 4, width, height / 4), 25);
        }
    }
}

TEST(CoverStore, AnUnreadablePickWritesNothing)
{
    TemporaryDirectory folder;
    const Bytes jpeg = makeTestJpeg(64, 64);
    writeFileBytes(folder.path() / "text.jpg",
                   Bytes{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'g'});
    writeFileBytes(folder.path() / "cut.jpg", Bytes(jpeg.begin(), jpeg.begin() + 40));
    std::filesystem::create_directory(folder.path() / "folder.jpg");
    const std::filesystem::path covers = folder.path() / "covers";
    for (const char* name : {"text.jpg", "cut.jpg", "folder.jpg", "missing.jpg"}) {
        SCOPED_TRACE(name);
        const auto stored = storeCover(folder.path() / name, song("a", "b"), covers);
        ASSERT_FALSE(stored);
        EXPECT_EQ(stored.error().kind, CoverStoreError::Kind::unreadableImage);
        // The picture has to be decoded before any folder is made. The covers folder is shared by
        // all four picks, so one that created it would fail the later rounds as well.
        EXPECT_FALSE(std::filesystem::exists(covers));
    }
}

TEST(CoverStore, APictureCutShortKeepsTheEarlierCover)
{
    TemporaryDirectory folder;
    const RadioTrack track = song("city light", "nora");
    writeFileBytes(folder.path() / "good.jpg", makeTestJpeg(300, 300));
    const std::filesystem::path covers = folder.path() / "covers";
    ASSERT_TRUE(storeCover(folder.path() / "good.jpg", track, covers));
    const Bytes earlier = readFileBytes(covers / coverFileName(track));

    // A copy that stopped a tenth of the way through: the decoders give the top of the picture
    // and grey below, with no more than a warning.
    const auto cut = [](Bytes whole) {
        // The lambda takes its bytes by value, so shortening them leaves the caller's picture
        // whole.
        whole.resize(whole.size() / 10);
        return whole;
    };

    // Each name serves as both the trace label and the picked file's name.
    const struct {
        const char* name;
        Bytes bytes;
    } rows[] = {
        {"baseline.jpg", cut(makePhotoJpeg(800, 600))},
        {"progressive.jpg", cut(makePhotoJpeg(800, 600, ".jpg[Q=90,interlace]"))},
        {"cmyk.jpg", cut(encode(made([](VipsImage** out) {
                                    return vips_black(out, 600, 400, "bands", 4, nullptr);
                                }).get(),
                                ".jpg[Q=90]"))},
        {"photo.png", cut(encode(decode(makePhotoJpeg(400, 300)), ".png"))},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        writeFileBytes(folder.path() / row.name, row.bytes);
        // The same track is used as for the good picture, so this store aims at the very file that
        // must survive. The cut has to be noticed before that file is replaced.
        const auto stored = storeCover(folder.path() / row.name, track, covers);
        ASSERT_FALSE(stored);
        EXPECT_EQ(stored.error().kind, CoverStoreError::Kind::unreadableImage);
        EXPECT_EQ(readFileBytes(covers / coverFileName(track)), earlier);
    }
}

TEST(CoverStore, CoversAndTheirFoldersAreTheUsersAlone)
{
    TemporaryDirectory folder;
    writeFileBytes(folder.path() / "picked.jpg", makeTestJpeg(64, 64));
    // None of these three levels exists beforehand, so each one gets its permissions from
    // storeCover and not from the test's set-up.
    const std::filesystem::path covers = folder.path() / "data" / "pomiOnAir" / "Track Covers";
    const RadioTrack track = song("a", "b");

    ASSERT_TRUE(storeCover(folder.path() / "picked.jpg", track, covers));

    using std::filesystem::perms;
    // The mask keeps only the read, write and execute bits; set-id and sticky bits would otherwise
    // disturb the exact comparison.
    const auto mode = [](const std::filesystem::path& path) {
        return std::filesystem::status(path).permissions() & perms::all;
    };
    EXPECT_EQ(mode(covers / coverFileName(track)), perms::owner_read | perms::owner_write);
    for (const auto& made : {covers, covers.parent_path(), covers.parent_path().parent_path()}) {
        SCOPED_TRACE(made);
        // Folders need the execute bit as well, since without it their owner could not reach the
        // files inside.
        EXPECT_EQ(mode(made), perms::owner_all);
    }
}

TEST(CoverStore, AFailedWriteKeepsTheEarlierCover)
{
    TemporaryDirectory folder;
    const RadioTrack track = song("city light", "nora");
    writeFileBytes(folder.path() / "small.png", encode(plain(8, 8, 200), ".png"));
    writeFileBytes(folder.path() / "large.jpg", makeTestJpeg(1200, 900));
    const std::filesystem::path covers = folder.path() / "covers";
    ASSERT_TRUE(storeCover(folder.path() / "small.png", track, covers));
    const Bytes earlier = readFileBytes(covers / coverFileName(track));
    // Guards the set-up: the first cover must fit below the 2000-byte limit used next, so that
    // only the larger thumbnail runs into it.
    ASSERT_LT(earlier.size(), 2000u);

    // Declared outside the braces so that the result outlives the limit, which ends before the
    // checks read any files.
    std::expected<void, CoverStoreError> stored;
    {
        const FileSizeLimit limit(2000);
        stored = storeCover(folder.path() / "large.jpg", track, covers);
    }

    ASSERT_FALSE(stored);
    EXPECT_EQ(stored.error().kind, CoverStoreError::Kind::write);
    EXPECT_EQ(readFileBytes(covers / coverFileName(track)), earlier);
    // The half-written temporary file is gone too.
    EXPECT_THAT(namesIn(covers), ElementsAre(coverFileName(track)));
}

TEST(CoverStore, AFolderThatCannotBeMadeIsAnError)
{
    TemporaryDirectory folder;
    writeFileBytes(folder.path() / "picked.jpg", makeTestJpeg(64, 64));
    // A regular file stands where a parent folder is needed, so "file/covers" cannot be created.
    // The picked image itself is readable, which leaves the folder as the only cause of failure.
    writeFileBytes(folder.path() / "file", Bytes{1});
    const auto stored =
        storeCover(folder.path() / "picked.jpg", song("a", "b"), folder.path() / "file" / "covers");
    ASSERT_FALSE(stored);
    EXPECT_EQ(stored.error().kind, CoverStoreError::Kind::directory);
}

TEST(CoverStore, RemovalSucceedsForAMissingFileAndReportsRealFailures)
{
    TemporaryDirectory folder;
    const RadioTrack track = song("city light", "nora");
    writeFileBytes(folder.path() / "picked.jpg", makeTestJpeg(64, 64));

    // First the folder itself is missing, then only the cover in it. Both count as success,
    // because the state the caller wants already holds.
    EXPECT_TRUE(deleteCover(track, folder.path() / "never made"));
    EXPECT_TRUE(deleteCover(track, folder.path()));

    ASSERT_TRUE(storeCover(folder.path() / "picked.jpg", track, folder.path()));
    EXPECT_TRUE(deleteCover(track, folder.path()));
    EXPECT_EQ(readCover(track, folder.path()), std::nullopt);

    // Something that is not a removable file stands in its place.
    std::filesystem::create_directories(folder.path() / coverFileName(track) / "inside");
    // The "inside" entry matters: a plain file removal can also delete an empty directory, but not
    // one with something in it.
    EXPECT_FALSE(deleteCover(track, folder.path()));
}

TEST(CoverStore, EligibilityAndMenuItems)
{
    // The demo and last-known readings are copies of this one and keep its track, so only their
    // status can change the answer.
    RadioReading withTrack;
    withTrack.track = song("a", "b");
    withTrack.status = RadioStatus::live;
    RadioReading demo = withTrack;
    demo.status = RadioStatus::demo;
    RadioReading lastKnown = withTrack;
    lastKnown.status = RadioStatus::lastKnown;
    RadioReading noTrack;
    noTrack.status = RadioStatus::unavailable;

    const struct {
        const char* name;
        RadioStation station;
        RadioReading reading;
        // The station, the track and the status each have a say: J-WAVE is refused even with a
        // live track, and a demo reading even on a station that qualifies.
        bool eligible;
    } rows[] = {
        {"TOKYO FM", RadioStation::tokyoFM, withTrack, true},
        {"InterFM, last known", RadioStation::interFM, lastKnown, true},
        {"J-WAVE never", RadioStation::jWave, withTrack, false},
        {"no track", RadioStation::tokyoFM, noTrack, false},
        {"the demo sample", RadioStation::interFM, demo, false},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(isCoverEligible(row.station, row.reading), row.eligible);
    }
    // The argument decides whether the remove entry is added after the choose entry. ElementsAre
    // checks the order and the count too.
    EXPECT_THAT(coverMenuItems(false),
                ElementsAre(CoverMenuItem{"画像を選ぶ…", CoverMenuAction::choose}));
    EXPECT_THAT(coverMenuItems(true),
                ElementsAre(CoverMenuItem{"画像を選ぶ…", CoverMenuAction::choose},
                            CoverMenuItem{"登録した画像を外す", CoverMenuAction::remove}));
    EXPECT_EQ(coverPickerTitle(song("City Light", "x")), "「City Light」のジャケット画像");
}

TEST(CoverStore, DirectoryFollowsXdgDataHome)
{
    const auto environment = [](std::optional<std::string> dataHome) {
        return [dataHome](std::string_view name) -> std::optional<std::string> {
            if (name == "XDG_DATA_HOME") {
                return dataHome;
            }
            if (name == "HOME") {
                return "/home/user";
            }
            return std::nullopt;
        };
    };
    EXPECT_EQ(coversDirectory(environment("/data")), "/data/pomiOnAir/Track Covers");
    EXPECT_EQ(coversDirectory(environment(std::nullopt)),
              "/home/user/.local/share/pomiOnAir/Track Covers");
    EXPECT_EQ(coversDirectory(environment("")), "/home/user/.local/share/pomiOnAir/Track Covers");
}
