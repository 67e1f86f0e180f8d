// SPDX-License-Identifier: MIT
#include "RadioMenuContent.h"

#include "LoginItemAction.h"
#include "SongSearch.h"
#include "TextLimits.h"

namespace RadioMenuContent {

namespace {

using Kind = Entry::Kind;

Entry item(Kind kind, std::string id, std::string text, Action action = Action::none)
{
    Entry entry;
    entry.kind = kind;
    entry.id = std::move(id);
    entry.text = std::move(text);
    entry.action = action;
    entry.enabled = kind != Kind::summary;
    return entry;
}

std::string statusLine(const RadioReading& reading, RadioStation station)
{
    std::string line(displayName(station));
    if (reading.track) {
        line += std::string(separator) + reading.track->airedAt + " JST";
    }
    return line + std::string(separator) + std::string(statusLabel(reading.status));
}

// "曲を探す": one item per music service, each with its search page for the song.
Entry songSearchMenu(const std::string& id, std::string_view title, std::string_view artist)
{
    Entry search = item(Kind::submenu, id, "曲を探す");
    for (std::size_t index = 0; index < songSearchServices.size(); ++index) {
        const SongSearchService& service = songSearchServices[index];
        Entry link = item(Kind::command, id + "." + std::to_string(index),
                          std::string(service.name), Action::openLink);
        link.url = songSearchURL(service, title, artist);
        search.items.push_back(std::move(link));
    }
    return search;
}

Entry historyMenu(const std::optional<std::vector<SongPlay>>& plays, bool songSearch)
{
    Entry history = item(Kind::submenu, "history", "履歴");
    history.enabled = plays.has_value();
    if (!plays) {
        return history;
    }
    if (plays->empty()) {
        Entry none = item(Kind::command, "history.none", "まだありません");
        none.enabled = false;
        history.items.push_back(std::move(none));
        return history;
    }
    for (std::size_t index = 0; index < plays->size() && index < historyLength; ++index) {
        const SongPlay& play = (*plays)[index];
        const std::string song = songText(play.title, play.artist);
        const std::string label = play.airedAt + "  " + truncatedText(song, historyTextLimit);
        if (!songSearch) {
            Entry line =
                item(Kind::command, "history." + std::to_string(index), label, Action::copy);
            line.copied = song;
            history.items.push_back(std::move(line));
            continue;
        }
        // With the search on offer each play is a submenu: copying it, or looking it up.
        const std::string id = "historySong." + std::to_string(index);
        Entry line = item(Kind::submenu, id, label);
        Entry copy = item(Kind::command, id + ".copy", "曲名をコピー", Action::copy);
        copy.copied = song;
        line.items.push_back(std::move(copy));
        line.items.push_back(songSearchMenu(id + ".search", play.title, play.artist));
        history.items.push_back(std::move(line));
    }
    return history;
}

} // namespace

std::vector<std::string> summaryLines(const RadioReading& reading, RadioStation station)
{
    if (!reading.track) {
        return {statusLine(reading, station)};
    }
    return {
        truncatedText(reading.track->title, titleLimit),
        truncatedText(reading.track->artist, artistLimit),
        statusLine(reading, station),
    };
}

std::string songText(std::string_view title, std::string_view artist)
{
    return std::string(title) + " / " + std::string(artist);
}

std::string toolTip(const RadioReading& reading, RadioStation station)
{
    if (!reading.track) {
        return statusLine(reading, station);
    }
    return songText(reading.track->title, reading.track->artist) + "\n" +
           statusLine(reading, station);
}

std::vector<Entry> entries(const State& state)
{
    std::vector<Entry> menu;
    const std::vector<std::string> lines = summaryLines(state.reading, state.station);
    for (std::size_t index = 0; index < lines.size(); ++index) {
        menu.push_back(item(Kind::summary, "summary." + std::to_string(index), lines[index]));
    }

    menu.push_back(historyMenu(state.history, state.songSearch));
    Entry copySong = item(Kind::command, "copySong", "曲名をコピー", Action::copy);
    copySong.enabled = state.reading.track.has_value();
    if (state.reading.track) {
        copySong.copied = songText(state.reading.track->title, state.reading.track->artist);
    }
    menu.push_back(std::move(copySong));
    Entry notify =
        item(Kind::command, "notifications", "曲が変わったら通知", Action::toggleNotifications);
    notify.checkable = true;
    notify.checked = state.notifications;
    menu.push_back(std::move(notify));
    if (state.favouriteArtist) {
        Entry favourite = item(Kind::command, "favouriteArtist", "このアーティストを通知",
                               Action::toggleFavouriteArtist);
        favourite.checkable = true;
        favourite.checked = *state.favouriteArtist;
        favourite.enabled = state.reading.track.has_value();
        if (state.reading.track) {
            favourite.artist = state.reading.track->artist;
        }
        menu.push_back(std::move(favourite));
        menu.push_back(
            item(Kind::command, "favourites", "お気に入りアーティスト…", Action::openFavourites));
    }
    if (state.songSearch) {
        const std::optional<RadioTrack>& track = state.reading.track;
        Entry search =
            songSearchMenu("search", track ? track->title : "", track ? track->artist : "");
        search.enabled = track.has_value();
        menu.push_back(std::move(search));
    }

    menu.push_back(item(Kind::separator, "separator.commands", {}));
    menu.push_back(
        item(Kind::command, "openMainWindow", "メイン画面を開く", Action::openMainWindow));

    Entry stations = item(Kind::submenu, "stations", "選局");
    for (RadioStation each : RadioStations::allCases) {
        Entry choice = item(Kind::command, "station." + std::string(rawValue(each)),
                            std::string(displayName(each)), Action::selectStation);
        choice.station = each;
        choice.checked = each == state.station;
        stations.items.push_back(std::move(choice));
    }
    menu.push_back(std::move(stations));

    menu.push_back(item(Kind::command, "toggleDesktopCard",
                        state.shown ? "常駐カードを隠す" : "常駐カードを表示",
                        Action::toggleDesktopCard));
    Entry refresh = item(Kind::command, "refresh", "更新", Action::refresh);
    refresh.enabled = !state.isLoading;
    menu.push_back(std::move(refresh));
    menu.push_back(item(Kind::command, "openPage", "局の公式ページ", Action::openPage));
    menu.push_back(item(Kind::separator, "separator.quit", {}));
    if (state.startsAtLogin) {
        Entry login = item(Kind::command, "startAtLogin", loginItemText.toStdString(),
                           Action::toggleLoginItem);
        login.checkable = true;
        login.checked = *state.startsAtLogin;
        menu.push_back(std::move(login));
    }
    menu.push_back(item(Kind::command, "quit", "pomiOnAir を終了", Action::quit));
    return menu;
}

} // namespace RadioMenuContent
