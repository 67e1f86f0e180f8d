// SPDX-License-Identifier: MIT
#include "FetchError.h"

std::string detailText(const FetchError& error)
{
    if (const auto* failure = std::get_if<RadioSource::Failure>(&error)) {
        return failure->errorDescription();
    }
    const auto& transport = std::get<TransportError>(error);
    // Descriptions are empty for a cancelled transfer, for instance, or when the curl module could
    // not be loaded.
    return transport.description.empty() ? fallbackFailureText : transport.description;
}
