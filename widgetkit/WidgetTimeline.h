// SPDX-License-Identifier: MIT
#pragma once

#include "WidgetFamily.h"

#include <any>
#include <chrono>
#include <concepts>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

using WidgetTime = std::chrono::system_clock::time_point;

// A widget's own entry type: any copyable value with a `date` member, the moment from which the
// host shows it.
template <typename Entry>
concept TimelineEntry = std::copy_constructible<Entry> && requires(const Entry& entry)
{
    {
        entry.date
        } -> std::convertible_to<WidgetTime>;
};

// One entry as the host holds it: its date and the widget's own entry value, whatever its type.
// Copies share the value.
class WidgetEntry {
public:
    template <TimelineEntry Entry>
    explicit WidgetEntry(Entry entry)
        : date(entry.date)
        , m_value(std::make_shared<const Entry>(std::move(entry)))
    {
    }

    WidgetTime date;

    template <typename Entry>
    bool holds() const
    {
        return m_value.type() == typeid(std::shared_ptr<const Entry>);
    }

    // The widget's own value; the type must be the one the entry was made from (std::bad_any_cast
    // otherwise).
    template <typename Entry>
    const Entry& value() const
    {
        return *std::any_cast<const std::shared_ptr<const Entry>&>(m_value);
    }

private:
    std::any m_value;
};

// When the host asks for the next timeline.
struct ReloadPolicy {
    enum class Kind { atEnd, after, never };

    Kind kind = Kind::atEnd;
    // For `after`: the moment after which a new timeline is wanted.
    WidgetTime date{};

    // Once the last entry's date has passed.
    static ReloadPolicy atEnd() { return {Kind::atEnd, {}}; }

    static ReloadPolicy after(WidgetTime date) { return {Kind::after, date}; }

    // Only on a reload request or a new configuration.
    static ReloadPolicy never() { return {Kind::never, {}}; }

    bool operator==(const ReloadPolicy&) const = default;
};

// Entries in date order and what to do after them.
template <typename Entry>
struct Timeline {
    std::vector<Entry> entries;
    ReloadPolicy policy;
};

using WidgetTimeline = Timeline<WidgetEntry>;

// What the host tells the provider about the placement it asks for.
struct TimelineContext {
    WidgetFamily family = WidgetFamily::systemSmall;
    // True for galleries and quick looks, where a sample is better than real data.
    bool isPreview = false;

    bool operator==(const TimelineContext&) const = default;
};

// One placed widget's configuration: the entity chosen for the intent's parameter, by its
// identifier, taken as stored (it may name no entity the query knows any more). None until the
// user chooses one.
struct WidgetConfiguration {
    std::optional<std::string> entityId;

    bool operator==(const WidgetConfiguration&) const = default;
};
