#include "RadioMenuContent.h"

#include "TextLimits.h"

namespace RadioMenuContent {

std::vector<std::string> summaryLines(const RadioReading& reading, RadioStation station)
{
    const std::string name(displayName(station));
    const std::string label(statusLabel(reading.status));
    if (!reading.track) {
        return {name + std::string(separator) + label};
    }
    const RadioTrack& track = *reading.track;
    return {
        truncatedText(track.title, titleLimit),
        truncatedText(track.artist, artistLimit),
        name + std::string(separator) + track.airedAt + " JST" + std::string(separator) + label,
    };
}

std::vector<Entry> entries(const RadioReading& reading, RadioStation station, bool shown,
                           bool isLoading)
{
    using Kind = Entry::Kind;
    const auto item = [](Kind kind, std::string text, Action action = Action::none) {
        Entry entry;
        entry.kind = kind;
        entry.text = std::move(text);
        entry.action = action;
        entry.enabled = kind != Kind::summary;
        return entry;
    };

    std::vector<Entry> menu;
    for (std::string& line : summaryLines(reading, station)) {
        menu.push_back(item(Kind::summary, std::move(line)));
    }
    menu.push_back(item(Kind::separator, {}));
    menu.push_back(item(Kind::command, "メイン画面を開く", Action::openMainWindow));

    Entry stations = item(Kind::submenu, "選局");
    for (RadioStation each : RadioStations::allCases) {
        Entry choice = item(Kind::command, std::string(displayName(each)), Action::selectStation);
        choice.station = each;
        choice.checked = each == station;
        stations.items.push_back(std::move(choice));
    }
    menu.push_back(std::move(stations));

    menu.push_back(item(Kind::command, shown ? "常駐カードを隠す" : "常駐カードを表示",
                        Action::toggleDesktopCard));
    Entry refresh = item(Kind::command, "更新", Action::refresh);
    refresh.enabled = !isLoading;
    menu.push_back(std::move(refresh));
    menu.push_back(item(Kind::command, "局の公式ページ", Action::openPage));
    menu.push_back(item(Kind::separator, {}));
    menu.push_back(item(Kind::command, "pomiOnAir を終了", Action::quit));
    return menu;
}

} // namespace RadioMenuContent
