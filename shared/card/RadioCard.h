// SPDX-License-Identifier: MIT
#pragma once

#include "RadioReading.h"
#include "RadioStation.h"

#include <optional>
#include <string>

#include <QColor>
#include <QImage>
#include <QLocale>
#include <QString>
#include <QTimeZone>

class QPainter;
class QPalette;
class QRectF;

// How a widget host asks for the card to be drawn. Outside a widget it is always fullColor.
enum class WidgetRenderingMode { fullColor, accented, vibrant };

// The reading card's inputs: what to draw, for whom, and how.
struct RadioCard {
    RadioReading reading;
    RadioStation station = RadioStation::jWave;
    // Smaller sizes, the badge on a row of its own, no frequency, the short demo footer.
    bool compact = false;
    // Shown at the footer's right end; callers pass appVersionText() or nothing.
    std::optional<std::string> version = std::nullopt;
    WidgetRenderingMode renderingMode = WidgetRenderingMode::fullColor;
};

enum class RadioCardCover { none, image, placeholder };

// White in full colour; the palette's primary text colour in every tinted mode.
enum class RadioCardForeground { white, primary };

// The card's sizes in points, for its layout.
struct RadioCardMetrics {
    double rowSpacing;
    double stationFontSize;
    double middleSpacing;
    double coverSide;
    double coverCornerRadius;
    double placeholderSymbolSize;
    double titleFontSize;
    double artistFontSize;
    double airedFontSize;

    bool operator==(const RadioCardMetrics&) const = default;

    static const RadioCardMetrics& compact();
    static const RadioCardMetrics& full();
};

// Everything the card shows, decided without painting: its texts, which rows exist, the badge,
// the cover and the colours. Painting only places and draws these.
struct RadioCardContent {
    bool compact = false;
    QString stationName;
    // Only in the full layout.
    std::optional<QString> frequency;
    QString badgeLabel;
    QColor dotColor;
    bool badgeOnOwnRow = false;
    RadioCardCover cover = RadioCardCover::none;
    // The decoded artwork when cover is image; null otherwise.
    QImage coverImage;
    QString title;
    std::optional<QString> artist;
    std::optional<QString> aired;
    std::optional<QString> footer;
    std::optional<QString> version;
    RadioCardForeground foreground = RadioCardForeground::white;
    RadioCardMetrics metrics = RadioCardMetrics::full();

    bool operator==(const RadioCardContent&) const = default;

    // The card is one accessible element: its texts in reading order, the cover left out.
    QString accessibleName() const;
};

// The check time and zone are the user's: a live reading's footer reads "9:38 更新" in Tokyo
// for a reading checked at 0:38 UTC.
RadioCardContent radioCardContent(const RadioCard& card, const QLocale& locale = QLocale::system(),
                                  const QTimeZone& zone = QTimeZone::systemTimeZone());

// The badge's dot: green for a live reading, orange for every other status, in every mode.
QColor statusDotColor(RadioStatus status);

// The version as a screen reader speaks it.
QString accessibleVersionText(const QString& version);

// Draws the card's content into frame, given in points; the caller has drawn the background and
// left the padding outside frame. A tinted card takes its foreground from the palette's window
// text colour.
void paintRadioCard(QPainter& painter, const QRectF& frame, const RadioCardContent& content,
                    const QPalette& palette);
