// SPDX-License-Identifier: MIT
#pragma once

#include "Fixtures.h"
#include "RadioStation.h"

#include <cstddef>
#include <string>
#include <string_view>

// The sample pages under tests/fixtures grown to the size and shape of the stations' live pages,
// which differ from them in two ways that decide what a search costs:
// - near the top, an inline script and a JSON state blob name the class word that the parser
//   looks for inside long stretches without a single ">";
// - after the song, a long tail of markup whose class names are full of "_".
// The song each page shows stays that of its fixture.
namespace LivePages {

// A minified script that names `word` and compares with "<" but never writes ">".
inline std::string inlineScript(std::string_view word, std::size_t size)
{
    std::string script = "<script>(function(){var d=document,t=\"" + std::string(word) +
                         "\",q=d.querySelectorAll(\".\"+t),n=q.length;";
    for (int i = 0; script.size() < size; ++i) {
        const std::string k = std::to_string(i);
        script += "for(var i" + k + "=0;i" + k + "<n;i" + k + "++){if(q[i" + k +
                  "].offsetHeight<1" + k + "){q[i" + k + "].classList.toggle(\"is-hidden_" + k +
                  "\",!0)}else{d.documentElement.dataset.slot_" + k + "=t}}";
    }
    return script + "})();</script>\n";
}

// A JSON state blob of about `size` bytes that names `word` near its start; HTML inside it is
// escaped, so it holds neither "<" nor ">".
inline std::string stateBlob(std::string_view word, std::size_t size)
{
    std::string blob = "<script id=\"__APP_STATE__\" type=\"application/json\">{\"page\":{"
                       "\"target\":\"" +
                       std::string(word) + "\",\"layout_name\":\"default\"},\"songs\":[";
    for (int i = 0; blob.size() < size; ++i) {
        const std::string k = std::to_string(i);
        blob += std::string(i == 0 ? "" : ",") + "{\"song_id\":" + k + ",\"title\":\"夜明けの曲 " +
                k + "\",\"artist_name\":\"アーティスト_" + k + "\",\"html\":\"\\u003cp class=\\\"" +
                (i == 0 ? std::string(word) : "song_item") +
                "\\\"\\u003e曲\\u003c/p\\u003e\",\"on_air_at\":\"2026-12-22T" +
                std::to_string(10 + i % 14) + ":" + std::to_string(10 + i % 50) + "\"}";
    }
    return blob + "]}</script>\n";
}

// Program listings and links in the markup style of the live pages, about `size` bytes.
inline std::string markupTail(std::size_t size)
{
    std::string tail = "<section class=\"p-archive\"><ul class=\"p-archive__list\">\n";
    for (int i = 0; tail.size() < size; ++i) {
        const std::string k = std::to_string(i);
        tail += "<li class=\"p-archive__item p-archive__item--" + k +
                "\"><a class=\"p-archive__link js_track_link\" href=\"/program/weekly_show_" + k +
                "/?utm_source=site_top&amp;utm_medium=archive_list\"><span class=\"p-archive__"
                "title\">番組_" +
                k + "</span><span class=\"p-archive__date c-text__small\">2026.12." +
                std::to_string(10 + i % 20) + "</span></a></li>\n";
    }
    return tail + "</ul></section>\n";
}

struct Shape {
    const char* fixture;
    const char* word;
    std::size_t size;
};

inline Shape shapeOf(RadioStation station)
{
    switch (station) {
    case RadioStation::jWave:
        return {"jWave-page.html", "block_nowplaying", 356'000};
    case RadioStation::tokyoFM:
        return {"tokyoFM-page.html", "nowplaying_txt", 123'000};
    case RadioStation::interFM:
        break;
    }
    return {"interFM-page.html", "music-search__music-list", 176'000};
}

inline std::string livePage(RadioStation station)
{
    const Shape shape = shapeOf(station);
    std::string page = readFixture(shape.fixture);
    const std::string top = inlineScript(shape.word, 12'000) + stateBlob(shape.word, 40'000);
    page.insert(page.find("</head>"), top);
    if (page.size() + 1000 < shape.size) {
        page.insert(page.rfind("</body>"), markupTail(shape.size - page.size()));
    }
    return page;
}

} // namespace LivePages
