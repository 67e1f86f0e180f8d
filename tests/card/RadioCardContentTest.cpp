// SPDX-License-Identifier: MIT
#include "RadioCard.h"
#include "RadioCardWidget.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QBuffer>

namespace {

using std::chrono::sys_days;
using namespace std::chrono_literals;

// Checks what radioCardContent makes of a card, a locale and a time zone: the texts, colours and
// cover state, before anything is painted. The readings are built from one shared track and one
// shared check time, so most expected strings in the tables go back to those constants. One table
// varies status, layout, artwork and rendering mode; another varies only locale and zone. The
// remaining tests compare fixed sizes, or drive RadioCardWidget and hold its accessible name and
// footer against fixed text or a direct call of radioCardContent.
const QLocale japanese(QLocale::Japanese, QLocale::Japan);
// Locale and zone are passed explicitly, so the expected texts do not depend on the settings of
// the machine that runs the tests.
const QTimeZone tokyo("Asia/Tokyo");
// 0:38 UTC is 9:38 in Tokyo.
const RadioTime checked = sys_days{std::chrono::year{2026} / 12 / 22} + 38min;
// airedAt is plain text and is expected back as written, inside "14:38 放送 (JST)". The check time
// is a point in time and goes through zone conversion instead.
const RadioTrack track{
    .title = "夜明けのスター", .artist = "ミナト", .airedAt = "14:38", .artworkURL = std::nullopt};
// Green is expected in the live rows and orange in the rows of the other statuses, whether the
// card is tinted or not.
const QColor green(0x57, 0xED, 0xC7);
const QColor orange(0xFF, 0x9F, 0x0A);

// Encodes a real picture in memory, so the rows with artwork go through actual decoding. If Qt had
// no JPEG writer the bytes would stay empty, and the rows that expect the image cover would fail.
Bytes jpegOf(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return {encoded.begin(), encoded.end()};
}

// Takes the fields one by one, so a row can also combine things that do not belong together, such
// as artwork bytes with the unavailable status. That combination shows which of the two decides
// about the cover.
RadioReading reading(RadioStatus status, std::optional<RadioTrack> song,
                     std::optional<RadioTime> checkedAt, std::optional<std::string> detail,
                     std::optional<Bytes> artwork)
{
    return {.track = std::move(song),
            .checkedAt = checkedAt,
            .status = status,
            .detail = std::move(detail),
            .artwork = std::move(artwork)};
}

// What a row expects of the content; nothing means absent.
struct Expected {
    // Present in the rows with the full layout and absent in the compact ones, whatever the
    // status.
    std::optional<QString> frequency;
    QString badge;
    QColor dot;
    // True in exactly the compact rows.
    bool badgeOnOwnRow;
    // The rows expect image for bytes that decode, placeholder for a song whose artwork is absent,
    // empty or broken, and none while loading or unavailable.
    RadioCardCover cover;
    QString title;
    std::optional<QString> artist;
    std::optional<QString> aired;
    // The detail if the reading has one, otherwise the check time, as in "9:38 更新". With neither
    // it is absent, not an empty string.
    std::optional<QString> footer;
    // Independent of the footer: a card that was given a version shows it even when there is no
    // footer text beside it.
    std::optional<QString> version;
    // Last and defaulted, so only the accented and vibrant rows need to name it; the initialisers
    // of the other rows stop at version.
    RadioCardForeground foreground = RadioCardForeground::white;
};

// Cards and expectations are filled by position: a card takes reading, station, compact, version
// and rendering mode in that order. Reordering members of RadioCard or Expected therefore changes
// what the rows mean, and may still compile.
TEST(RadioCardContentTest, EveryStatusAndLayout)
{
    const Bytes jpeg = jpegOf(40, 30);
    // Bytes that are present but are no picture, so that a failed decode is tested apart from
    // empty and from absent artwork.
    const Bytes notAnImage{0xFF, 0xD8, 0x00, 0x01, 0x02};
    // The readings take this as UTF-8 through toStdString and the expectations as a QString, so
    // both sides of a row come from one text.
    const QString lost = QStringLiteral("サーバーに接続できませんでした");
    const QString sampleNotice = QStringLiteral("表示サンプル • 実際の放送ではありません");
    const QString title = QStringLiteral("夜明けのスター");
    const QString artist = QStringLiteral("ミナト");
    const QString aired = QStringLiteral("14:38 放送 (JST)");
    const QString fm = QStringLiteral("81.3 FM");
    using enum RadioCardCover;

    const struct {
        const char* name;
        RadioCard card;
        Expected expected;
    } rows[] = {
        {"live, full, with cover and version",
         {reading(RadioStatus::live, track, checked, std::nullopt, jpeg), RadioStation::jWave,
          false, "1.2 (3)"},
         {fm, "最新掲載曲", green, false, image, title, artist, aired, QStringLiteral("9:38 更新"),
          QStringLiteral("1.2 (3)")}},
        {"live, compact: badge on its own row, no frequency",
         {reading(RadioStatus::live, track, checked, std::nullopt, jpeg), RadioStation::jWave,
          true},
         {std::nullopt, "最新掲載曲", green, true, image, title, artist, aired,
          QStringLiteral("9:38 更新"), std::nullopt}},
        {"live without artwork shows the placeholder",
         {reading(RadioStatus::live, track, checked, std::nullopt, std::nullopt),
          RadioStation::tokyoFM},
         {QStringLiteral("80.0 FM"), "最新掲載曲", green, false, placeholder, title, artist, aired,
          QStringLiteral("9:38 更新"), std::nullopt}},
        {"artwork that does not decode shows the placeholder",
         {reading(RadioStatus::live, track, checked, std::nullopt, notAnImage),
          RadioStation::jWave},
         {fm, "最新掲載曲", green, false, placeholder, title, artist, aired,
          QStringLiteral("9:38 更新"), std::nullopt}},
        {"empty artwork shows the placeholder",
         {reading(RadioStatus::live, track, checked, std::nullopt, Bytes{}), RadioStation::jWave},
         {fm, "最新掲載曲", green, false, placeholder, title, artist, aired,
          QStringLiteral("9:38 更新"), std::nullopt}},
        {"lastKnown: the detail wins over the check time",
         {reading(RadioStatus::lastKnown, track, checked, lost.toStdString(), jpeg),
          RadioStation::jWave},
         {fm, "前回取得", orange, false, image, title, artist, aired, lost, std::nullopt}},
        {"lastKnown, compact: the detail itself, not the demo's short text",
         {reading(RadioStatus::lastKnown, track, checked, lost.toStdString(), std::nullopt),
          RadioStation::jWave, true},
         {std::nullopt, "前回取得", orange, true, placeholder, title, artist, aired, lost,
          std::nullopt}},
        {"unavailable: no cover, no artist or time",
         {reading(RadioStatus::unavailable, std::nullopt, std::nullopt, lost.toStdString(),
                  std::nullopt),
          RadioStation::interFM},
         {QStringLiteral("89.7 FM"), "取得できません", orange, false, none,
          QStringLiteral("曲情報なし"), std::nullopt, std::nullopt, lost, std::nullopt}},
        {"unavailable keeps no cover even with artwork bytes",
         {reading(RadioStatus::unavailable, std::nullopt, std::nullopt, lost.toStdString(), jpeg),
          RadioStation::jWave, true},
         {std::nullopt, "取得できません", orange, true, none, QStringLiteral("曲情報なし"),
          std::nullopt, std::nullopt, lost, std::nullopt}},
        {"loading placeholder",
         {RadioReading::loadingPlaceholder(), RadioStation::tokyoFM, false, "1.2 (3)"},
         {QStringLiteral("80.0 FM"), "更新中", orange, false, none, QStringLiteral("確認中…"),
          std::nullopt, std::nullopt, QStringLiteral("J-WAVE の放送曲を確認中"),
          QStringLiteral("1.2 (3)")}},
        {"sample, full: the whole notice",
         {RadioReading::sample(), RadioStation::jWave},
         {fm, "DEMO", orange, false, placeholder, QStringLiteral("シティライト"),
          QStringLiteral("サンプルアーティスト"), aired, sampleNotice, std::nullopt}},
        {"sample, compact: the short notice",
         {RadioReading::sample(), RadioStation::jWave, true},
         {std::nullopt, "DEMO", orange, true, placeholder, QStringLiteral("シティライト"),
          QStringLiteral("サンプルアーティスト"), aired, QStringLiteral("表示サンプル"),
          std::nullopt}},
        {"neither detail nor check time: no footer text, the version still",
         {reading(RadioStatus::live, track, std::nullopt, std::nullopt, std::nullopt),
          RadioStation::jWave, false, "1.2 (3)"},
         {fm, "最新掲載曲", green, false, placeholder, title, artist, aired, std::nullopt,
          QStringLiteral("1.2 (3)")}},
        {"tinted: primary foreground, the dot keeps its colour",
         {reading(RadioStatus::live, track, checked, std::nullopt, jpeg), RadioStation::jWave,
          false, std::nullopt, WidgetRenderingMode::accented},
         {fm, "最新掲載曲", green, false, image, title, artist, aired, QStringLiteral("9:38 更新"),
          std::nullopt, RadioCardForeground::primary}},
        {"vibrant is tinted too",
         {reading(RadioStatus::unavailable, std::nullopt, std::nullopt, lost.toStdString(),
                  std::nullopt),
          RadioStation::jWave, true, std::nullopt, WidgetRenderingMode::vibrant},
         {std::nullopt, "取得できません", orange, true, none, QStringLiteral("曲情報なし"),
          std::nullopt, std::nullopt, lost, std::nullopt, RadioCardForeground::primary}},
    };

    for (const auto& row : rows) {
        // The checks below do not stop at a mismatch, so one run reports every differing field,
        // and the trace says which row it belongs to.
        SCOPED_TRACE(row.name);
        const RadioCardContent content = radioCardContent(row.card, japanese, tokyo);
        const Expected& expected = row.expected;
        EXPECT_EQ(content.compact, row.card.compact);
        // Held against displayName instead of a column in the table: this checks that the card's
        // station was used, not how its name is spelled.
        EXPECT_EQ(content.stationName.toStdString(), displayName(row.card.station));
        EXPECT_EQ(content.frequency, expected.frequency);
        EXPECT_EQ(content.badgeLabel, expected.badge);
        EXPECT_EQ(content.dotColor, expected.dot);
        EXPECT_EQ(content.badgeOnOwnRow, expected.badgeOnOwnRow);
        EXPECT_EQ(content.cover, expected.cover);
        // The picture must be there exactly when the cover is image. An unavailable reading with
        // valid artwork must therefore not carry a decoded picture along.
        EXPECT_EQ(content.coverImage.isNull(), expected.cover != image);
        EXPECT_EQ(content.title, expected.title);
        EXPECT_EQ(content.artist, expected.artist);
        EXPECT_EQ(content.aired, expected.aired);
        EXPECT_EQ(content.footer, expected.footer);
        EXPECT_EQ(content.version, expected.version);
        EXPECT_EQ(content.foreground, expected.foreground);
        // The sizes depend on the layout alone; status and rendering mode must not change them.
        EXPECT_EQ(content.metrics,
                  row.card.compact ? RadioCardMetrics::compact() : RadioCardMetrics::full());
    }
}

TEST(RadioCardContentTest, SizesOfBothLayouts)
{
    // The numbers are matched by position as well, so a reordered member of RadioCardMetrics has
    // to be moved here too.
    const RadioCardMetrics compact{5, 11, 6, 32, 5, 12, 14, 10, 8};
    const RadioCardMetrics full{8, 12, 10, 54, 8, 20, 21, 13, 10};
    EXPECT_EQ(RadioCardMetrics::compact(), compact);
    EXPECT_EQ(RadioCardMetrics::full(), full);
}

// One instant is shown in several ways. 0:38 UTC is "9:38" for Japanese in Tokyo and "09:38" for
// German there, because the locale decides about the leading zero. New York is five hours behind
// UTC in December, which gives 19:38 on the day before. The word after the time stays Japanese in
// all rows.
TEST(RadioCardContentTest, CheckTimeIsTheLocalShortTimeOfTheUsersLocale)
{
    // The {} makes the optional itself empty, so this is absent artwork, not a present but empty
    // one.
    const RadioReading live = reading(RadioStatus::live, track, checked, std::nullopt, {});

    const struct {
        const char* name;
        QLocale locale;
        QTimeZone zone;
        QString footer;
    } rows[] = {
        {"Japanese in Tokyo", japanese, tokyo, QStringLiteral("9:38 更新")},
        {"Japanese in UTC", japanese, QTimeZone::utc(), QStringLiteral("0:38 更新")},
        {"German in Tokyo", QLocale(QLocale::German, QLocale::Germany), tokyo,
         QStringLiteral("09:38 更新")},
        {"Japanese in New York, the day before", japanese, QTimeZone("America/New_York"),
         QStringLiteral("19:38 更新")},
        // What a system without a configured locale (LANG=C.UTF-8) gets: still no seconds.
        {"the C locale", QLocale::c(), tokyo, QStringLiteral("09:38 更新")},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(radioCardContent({live, RadioStation::jWave}, row.locale, row.zone).footer,
                  row.footer);
    }
}

// The name joins the card's texts with ", " in a fixed order, and the version gets a spoken
// prefix. A text that is absent leaves no empty place between two commas.
TEST(RadioCardContentTest, OneAccessibleElementNamedByTheCardsTexts)
{
    const RadioCard card{reading(RadioStatus::live, track, checked, std::nullopt, std::nullopt),
                         RadioStation::jWave, false, "1.2 (3)"};
    const QString expected =
        QStringLiteral("J-WAVE, 81.3 FM, 最新掲載曲, 夜明けのスター, ミナト, 14:38 放送 (JST), "
                       "9:38 更新, バージョン 1.2 (3)");
    EXPECT_EQ(radioCardContent(card, japanese, tokyo).accessibleName(), expected);

    // The widget speaks the same name, and nothing else inside it is an element of its own.
    RadioCardWidget widget;
    // A reading with a detail, so the name has to end with that detail where the direct call above
    // had the check time.
    widget.setCard({reading(RadioStatus::lastKnown, track, checked, "取得できません", std::nullopt),
                    RadioStation::jWave, false, "1.2 (3)"});
    // Qt keeps and owns this interface, so it is not deleted here and can be asked again after the
    // next card is set.
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&widget);
    // Stops the test on null, since the pointer is dereferenced right after.
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->childCount(), 0);
    EXPECT_EQ(element->text(QAccessible::Name),
              QStringLiteral("J-WAVE, 81.3 FM, 前回取得, 夜明けのスター, ミナト, 14:38 放送 (JST), "
                             "取得できません, バージョン 1.2 (3)"));

    // The element obtained earlier must follow the new card, so the name cannot be a copy made at
    // the first query. A compact card that is loading has no frequency, artist, air time or
    // version, which leaves four texts.
    widget.setCard({RadioReading::loadingPlaceholder(), RadioStation::interFM, true});
    EXPECT_EQ(element->text(QAccessible::Name),
              QStringLiteral("interfm, 更新中, 確認中…, J-WAVE の放送曲を確認中"));
}

// The zone is left to its default in the widget and in the direct calls alike, so only the locale
// can make the footers differ.
TEST(RadioCardContentTest, TheWidgetFollowsItsLocale)
{
    const RadioCard card{reading(RadioStatus::live, track, checked, std::nullopt, std::nullopt),
                         RadioStation::jWave};
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    RadioCardWidget widget;
    widget.setLocale(english);
    widget.setCard(card);
    EXPECT_EQ(widget.content().footer, radioCardContent(card, english).footer);
    // Set after the card and without setting the card again: the change of locale alone has to
    // renew the content.
    widget.setLocale(german);
    EXPECT_EQ(widget.content().footer, radioCardContent(card, german).footer);
    // Without this the checks above would prove little, because a widget that ignored its locale
    // would pass if both locales gave the same text.
    EXPECT_NE(widget.content().footer, radioCardContent(card, english).footer);
}

} // namespace
