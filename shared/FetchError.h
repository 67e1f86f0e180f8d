// SPDX-License-Identifier: MIT
#pragma once

#include "HttpTransport.h"
#include "RadioSource.h"

#include <string>
#include <variant>

// Why a page fetch produced no track: the source's own failure, or the transport's.
using FetchError = std::variant<RadioSource::Failure, TransportError>;

// "通信できませんでした": the detail for a failure that carries no description of its own.
inline constexpr const char* fallbackFailureText = "通信できませんでした";

// The detail text a reading shows for the failure.
std::string detailText(const FetchError& error);
