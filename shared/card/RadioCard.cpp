// SPDX-License-Identifier: MIT
#include "RadioCard.h"

#include "QtText.h"

#include <QDateTime>
#include <QStringList>

namespace {

// Channels given as fractions are rounded to 8 bits, so every reader of a colour sees the same
// #RRGGBB.
constexpr int channel(double fraction)
{
    // Adding a half before the cut rounds to nearest, for fractions from 0 to 1: 0.34 gives 86.7,
    // then 87.2, so 87.
    return static_cast<int>(fraction * 255.0 + 0.5);
}

// One fixed orange stands in for the platform's standard orange; this is its dark-scheme form,
// since the card always sits on the dark gradient.
const QColor orange(255, 159, 10);
// Comes to 87, 237, 199, which is #57EDC7.
const QColor liveGreen(channel(0.34), channel(0.93), channel(0.78));

// Qt's C locale, which a system without a configured locale gives, writes seconds into its short
// time; every real locale's short time leaves them out, and so does the card.
QString shortTime(const QLocale& locale, QTime time)
{
    if (locale.language() == QLocale::C) {
        return time.toString(QStringLiteral("HH:mm"));
    }
    return locale.toString(time, QLocale::ShortFormat);
}

// Needs a detail or a check time in the reading. The detail wins when both are there, so the time
// shows only for a reading without one.
QString footerText(const RadioCard& card, const QLocale& locale, const QTimeZone& zone)
{
    const RadioReading& reading = card.reading;
    if (reading.detail) {
        // The short sample text replaces a detail and never stands in for a missing one: a compact
        // demo reading with only a check time still shows the time.
        if (card.compact && reading.status == RadioStatus::demo) {
            return QStringLiteral("表示サンプル");
        }
        return qText(*reading.detail);
    }
    // Dereferenced without a test: radioCardContent calls this only when detail or checkedAt is
    // set, and detail has returned above.
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(
        reading.checkedAt->time_since_epoch());
    const QDateTime checked = QDateTime::fromMSecsSinceEpoch(milliseconds.count(), zone);
    return shortTime(locale, checked.time()) + QStringLiteral(" 更新");
}

// Artwork that does not decode is drawn as the placeholder, like no artwork at all.
QImage decodedArtwork(const std::optional<Bytes>& artwork)
{
    // No artwork, empty artwork and bytes that fail to decode all end as a null image, which is
    // what radioCardContent tests to choose the placeholder.
    if (!artwork || artwork->empty()) {
        return {};
    }
    return QImage::fromData(
        QByteArrayView(artwork->data(), static_cast<qsizetype>(artwork->size())));
}

} // namespace

const RadioCardMetrics& RadioCardMetrics::compact()
{
    static const RadioCardMetrics metrics{.rowSpacing = 5,
                                          .stationFontSize = 11,
                                          .middleSpacing = 6,
                                          .coverSide = 32,
                                          .coverCornerRadius = 5,
                                          .placeholderSymbolSize = 12,
                                          .titleFontSize = 14,
                                          .artistFontSize = 10,
                                          .airedFontSize = 8};
    return metrics;
}

const RadioCardMetrics& RadioCardMetrics::full()
{
    static const RadioCardMetrics metrics{.rowSpacing = 8,
                                          .stationFontSize = 12,
                                          .middleSpacing = 10,
                                          .coverSide = 54,
                                          .coverCornerRadius = 8,
                                          .placeholderSymbolSize = 20,
                                          .titleFontSize = 21,
                                          .artistFontSize = 13,
                                          .airedFontSize = 10};
    return metrics;
}

QColor statusDotColor(RadioStatus status)
{
    return status == RadioStatus::live ? liveGreen : orange;
}

QString accessibleVersionText(const QString& version)
{
    return QStringLiteral("バージョン ") + version;
}

// Joins the texts with commas and skips the optional ones that are unset, so a compact card
// without a track reads as station, badge, title, then footer and version if present.
QString RadioCardContent::accessibleName() const
{
    QStringList parts{stationName};
    if (frequency) {
        parts << *frequency;
    }
    parts << badgeLabel << title;
    for (const std::optional<QString>& text : {artist, aired, footer}) {
        if (text) {
            parts << *text;
        }
    }
    if (version) {
        parts << accessibleVersionText(*version);
    }
    return parts.join(QStringLiteral(", "));
}

// Fields left alone here keep their defaults, and an unset optional means that the row or text
// does not exist, for accessibleName as well.
RadioCardContent radioCardContent(const RadioCard& card, const QLocale& locale,
                                  const QTimeZone& zone)
{
    const RadioReading& reading = card.reading;
    RadioCardContent content;
    content.compact = card.compact;
    content.metrics = card.compact ? RadioCardMetrics::compact() : RadioCardMetrics::full();
    content.stationName = qText(displayName(card.station));
    if (!card.compact) {
        content.frequency = qText(frequency(card.station));
    }
    content.badgeLabel = qText(statusLabel(reading.status));
    content.dotColor = statusDotColor(reading.status);
    content.badgeOnOwnRow = card.compact;
    // Accented and vibrant both take the palette's colour; the dot's colour above does not depend
    // on the mode.
    content.foreground = card.renderingMode == WidgetRenderingMode::fullColor
                             ? RadioCardForeground::white
                             : RadioCardForeground::primary;

    // Artwork counts only together with a track: without one the cover stays none, even if the
    // reading carries artwork, and artist and aired stay unset.
    if (reading.track) {
        content.title = qText(reading.track->title);
        content.artist = qText(reading.track->artist);
        // The aired time is passed on as text and labelled JST whatever zone is given; only the
        // check time in the footer is converted to zone.
        content.aired = qText(reading.track->airedAt) + QStringLiteral(" 放送 (JST)");
        content.coverImage = decodedArtwork(reading.artwork);
        content.cover =
            content.coverImage.isNull() ? RadioCardCover::placeholder : RadioCardCover::image;
    } else {
        // Every status but loading gets the same title when there is no track, so the title is
        // filled in on both branches.
        content.title = reading.status == RadioStatus::loading ? QStringLiteral("確認中…")
                                                               : QStringLiteral("曲情報なし");
    }
    // This test is footerText's precondition; with neither value the card has no footer.
    if (reading.detail || reading.checkedAt) {
        content.footer = footerText(card, locale, zone);
    }
    if (card.version) {
        content.version = qText(*card.version);
    }
    return content;
}
