// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

#include <QString>

// The system's texts are UTF-8 everywhere outside Qt; this is the one way they become Qt's.
inline QString qText(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
