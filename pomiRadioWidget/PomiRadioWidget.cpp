// SPDX-License-Identifier: MIT
#include "PomiRadioWidget.h"

#include "BundleInfo.h"
#include "RadioTimeline.h"
#include "WidgetCard.h"
#include "WidgetCli.h"
#include "WidgetCommands.h"
#include "WidgetHost.h"
#include "WidgetLog.h"
#include "WidgetServices.h"
#include "WidgetStationQuery.h"

#include <iostream>
#include <string>
#include <vector>

namespace {

// The host's side of RadioTimeline: the same calls with the entries wrapped for the host. The
// snapshot, a look at the cache, is answered at once.
class HostedRadioTimeline final : public TimelineProvider {
public:
    // Takes the timeline by value and owns it, so the provider depends on no object of the caller
    // for it.
    explicit HostedRadioTimeline(RadioTimeline timeline)
        : m_timeline(std::move(timeline))
    {
    }

    WidgetEntry placeholder(const TimelineContext& context) const override
    {
        return WidgetEntry(m_timeline.placeholder(context));
    }

    void snapshot(const WidgetConfiguration& configuration, const TimelineContext& context,
                  std::stop_token stop, EntryReply reply) const override
    {
        // The reply runs before this method returns, so a caller must be ready for it during the
        // call.
        reply(WidgetEntry(m_timeline.snapshot(configuration, context, std::move(stop))));
    }

    void timeline(const WidgetConfiguration& configuration, const TimelineContext& context,
                  std::stop_token stop, TimelineReply reply) const override
    {
        // The reply moves into the callback and so lives for as long as m_timeline needs to
        // answer. The host's stop token is handed on, leaving it to m_timeline to heed it.
        m_timeline.timeline(configuration, context, std::move(stop),
                            [reply = std::move(reply)](Timeline<RadioEntry> typed) {
                                // The policy carries over unchanged and the entries keep their
                                // order; only their type changes, from RadioEntry to the host's
                                // WidgetEntry.
                                WidgetTimeline hosted{.entries = {}, .policy = typed.policy};
                                for (RadioEntry& entry : typed.entries) {
                                    hosted.entries.emplace_back(std::move(entry));
                                }
                                reply(std::move(hosted));
                            });
    }

private:
    RadioTimeline m_timeline;
};

} // namespace

WidgetDeclaration PomiRadioWidget::declaration(std::shared_ptr<const RadioServices> services,
                                               Logger log)
{
    // Copies log, which has to happen before the provider below moves it away.
    auto query = std::make_shared<const WidgetStationQuery>(log);
    return {
        .kind = std::string(kind),
        .displayName = std::string(displayName),
        .description = std::string(description),
        .supportedFamilies = {WidgetFamily::systemSmall, WidgetFamily::systemMedium},
        // The card's own padding and gradient reach the edges instead.
        .contentMarginsEnabled = false,
        .intent = {.title = std::string(RadioWidgetSettings::title),
                   .parameter =
                       EntityParameter{
                           .title = std::string(RadioWidgetSettings::selectedStationTitle),
                           .query =
                               makeEntityQuery(query,
                                               [](const WidgetStation& station) {
                                                   // The host sees a station only as this id and title.
                                                   return WidgetEntity{station.id, station.title()};
                                               })}},
        .provider = std::make_shared<const HostedRadioTimeline>(
            RadioTimeline(std::move(services), std::move(log))),
        .view = makeWidgetView<RadioEntry>(&widgetCardContent),
        // The card draws the reading of the station; the date only says from when it shows.
        .sameLook = makeWidgetLook<RadioEntry>([](const RadioEntry& shown, const RadioEntry& next) {
            // Two entries dated 12:00 and 12:05 with equal reading and station count as the same
            // look. Anything else the card comes to draw from an entry has to be compared here
            // too, or a change in it would pass for the same look.
            return shown.reading == next.reading && shown.station == next.station;
        }),
    };
}

// Any argument selects the command line, and none starts the widget host. The process's
// environment is read once and passed to either path.
int pomiRadioWidgetMain(int argc, char** argv)
{
    // Skips the program's name: with argc 1 both ends are equal and the list is empty.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const Environment environment = processEnvironment();
    if (!arguments.empty()) {
        return runWidgetCli(arguments, std::cout, std::cerr, environment, widgetLog());
    }
    std::shared_ptr<const RadioServices> services = widgetServices(environment, std::cerr);
    // Checked before the host starts, because the declaration passes the services on to its
    // timeline.
    if (!services) {
        return exitUsage;
    }
    // The factory captures services by reference, which holds because this frame lasts until
    // runWidgetHost returns. Each call of it makes a new declaration with its own station query
    // and timeline, all sharing the one services object.
    return runWidgetHost(
        argc, argv, [&] { return PomiRadioWidget::declaration(services, widgetLog()); },
        WidgetHostProgram{.name = std::string(widgetStoreName),
                          .logSubsystem = std::string(widgetIdentifier),
                          .loginItemFile = std::string(widgetIdentifier) + ".desktop",
                          .loginItemIcon = std::string(applicationIdentifier)},
        environment);
}
