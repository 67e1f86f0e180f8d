// SPDX-License-Identifier: MIT
#include "CardFonts.h"

#include <QFontDatabase>
#include <QPaintDevice>
#include <QStringList>

namespace CardFonts {

namespace {

const QStringList& families(Design design)
{
    static const QStringList standard{
        QStringLiteral("Noto Sans CJK JP"),
        QFontDatabase::systemFont(QFontDatabase::GeneralFont).family()};
    // The standard face's digits are already of one width; the monospaced design is for the
    // aired time and the badge, which set every character on the same pitch.
    static const QStringList monospaced{
        QStringLiteral("Noto Sans Mono CJK JP"),
        QFontDatabase::systemFont(QFontDatabase::FixedFont).family(),
        QStringLiteral("Noto Sans CJK JP")};
    return design == Design::monospaced ? monospaced : standard;
}

} // namespace

QFont font(double points, QFont::Weight weight, Design design, const QPaintDevice& device)
{
    QFont font;
    font.setFamilies(families(design));
    font.setPointSizeF(points * 72.0 / device.logicalDpiY());
    font.setWeight(weight);
    // Unhinted outlines keep the fractional sizes of a shrinking title and every scale of a PNG
    // in proportion.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

} // namespace CardFonts
