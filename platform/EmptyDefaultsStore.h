#pragma once

#include "DefaultsStore.h"

// Holds nothing and refuses every write: what a program falls back on when its own store cannot
// be opened, so that readings still come, only without their cache.
class EmptyDefaultsStore final : public DefaultsStore {
public:
    std::optional<Bytes> data(std::string_view) const override { return std::nullopt; }

    std::optional<std::string> text(std::string_view) const override { return std::nullopt; }

    bool setData(std::string_view, const Bytes&) override { return false; }

    bool setText(std::string_view, std::string_view) override { return false; }
};
