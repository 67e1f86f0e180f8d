#pragma once

#include <string_view>

#include <QString>

// The model's UTF-8 texts as Qt shows them.
inline QString qText(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
