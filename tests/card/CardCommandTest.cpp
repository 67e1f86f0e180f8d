// SPDX-License-Identifier: MIT
#include "Fixtures.h"
#include "HttpsTestServer.h"
#include "RadioSettings.h"
#include "StationPages.h"
#include "TemporaryDirectory.h"
#include "TestImages.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QImage>
#include <QProcess>

namespace {

using testing::HasSubstr;
using testing::MatchesRegex;

// Tests the card command from outside: the pomi program runs as a child process and is judged by
// its exit code, its two output streams and the pictures it writes. Each test has a temporary home
// and a map of variables, which it edits before calling run; that map is the child's whole
// environment. Both last for the test, so a later run in it finds the variables and files an
// earlier one left.
struct Outcome {
    int code;
    std::string out;
    std::string err;
};

// Runs the pomi program itself, in an environment of its own with no display and no Qt
// platform set, as in a plain terminal or CI.
class CardCommandTest : public testing::Test {
protected:
    // Must stay declared before variables, whose initialisers read its path; members are
    // initialised in the order of declaration.
    TemporaryDirectory home;
    std::map<QString, QString> variables{
        {"XDG_CONFIG_HOME", QString::fromStdString((home.path() / "config").string())},
        {"XDG_RUNTIME_DIR", QString::fromStdString(home.path().string())},
        {"HOME", QString::fromStdString(home.path().string())},
        {"PATH", "/usr/bin:/bin"},
        {"LC_ALL", "ja_JP.UTF-8"},
        {"TZ", "Asia/Tokyo"},
        // The build's modules, which the test is given.
        {"POMIRADIO_MODULE_DIR", qEnvironmentVariable("POMIRADIO_MODULE_DIR")},
    };

    Outcome run(const QStringList& arguments)
    {
        // Starts empty instead of as a copy of the system environment, so a display or Qt platform
        // set for the test itself does not reach the child.
        QProcessEnvironment environment;
        for (const auto& [name, value] : variables) {
            environment.insert(name, value);
        }
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(POMI_EXECUTABLE), arguments);
        // A hanging program is reported as a failure after a minute and then killed. The second
        // wait lets the process end before QProcess is destroyed. ADD_FAILURE does not return, so
        // the outcome is still handed back to the caller.
        if (!process.waitForFinished(60'000)) {
            ADD_FAILURE() << "pomi did not finish";
            process.kill();
            process.waitForFinished();
        }
        return {process.exitCode(), process.readAllStandardOutput().toStdString(),
                process.readAllStandardError().toStdString()};
    }

    std::string path(const std::string& name) const { return (home.path() / name).string(); }
};

TEST_F(CardCommandTest, PrintsTheDemoCardAsJsonAndAsLines)
{
    variables["POMIRADIO_DEMO"] = "1";
    // Nothing may be fetched: every host would lead nowhere.
    variables["POMIRADIO_CONNECT_TO"] = "::127.0.0.1:9";

    Outcome result = run({"card", "tokyoFM", "--json", "--version", "9.9 (1)"});
    EXPECT_EQ(result.code, 0) << result.err;
    // Comparing the whole string also fixes the order of the keys and the final newline, which
    // parsing the JSON would hide.
    EXPECT_EQ(
        result.out,
        "{\"station\":\"TOKYO FM\",\"frequency\":\"80.0 FM\",\"badge\":\"DEMO\","
        "\"dot\":\"#FF9F0A\",\"badgeOnOwnRow\":false,\"cover\":\"placeholder\","
        "\"title\":\"シティライト\",\"artist\":\"サンプルアーティスト\","
        "\"aired\":\"14:38 放送 (JST)\",\"footer\":\"表示サンプル • 実際の放送ではありません\","
        "\"version\":\"9.9 (1)\",\"foreground\":\"white\"}\n");

    // A display that is named but gone does not matter either: the card is drawn off screen.
    variables["DISPLAY"] = ":7391";
    variables["WAYLAND_DISPLAY"] = "pomi-no-such-display";
    // No station is named here, and the card is J-WAVE's. In the compact layout the badge stands
    // on a line of its own and no frequency is printed.
    result = run({"card", "--compact", "--tinted"});
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, "J-WAVE\n[DEMO]\nカバー画像なし\nシティライト\nサンプルアーティスト\n"
                          "14:38 放送 (JST)\n表示サンプル\n");
}

TEST_F(CardCommandTest, LoadingNeedsNeitherNetworkNorSettings)
{
    // The last check of this test shows that this value makes the plain command exit with 2, so
    // the success of the run below proves that --loading does not stop at it.
    variables["POMIRADIO_COVER_HOST"] = "covers.test:444";
    const Outcome result = run({"card", "interFM", "--loading", "--compact", "--tinted", "--json"});
    EXPECT_EQ(result.code, 0) << result.err;
    const nlohmann::json card = nlohmann::json::parse(result.out);
    EXPECT_EQ(card["station"], "interfm");
    EXPECT_EQ(card["frequency"], nullptr);
    EXPECT_EQ(card["badge"], "更新中");
    EXPECT_EQ(card["badgeOnOwnRow"], true);
    EXPECT_EQ(card["cover"], nullptr);
    EXPECT_EQ(card["title"], "確認中…");
    EXPECT_EQ(card["artist"], nullptr);
    EXPECT_EQ(card["aired"], nullptr);
    EXPECT_EQ(card["footer"], "J-WAVE の放送曲を確認中");
    EXPECT_EQ(card["foreground"], "primary");

    // Without --loading the same bad setting stops the command.
    EXPECT_EQ(run({"card", "interFM"}).code, 2);
}

TEST_F(CardCommandTest, ShowsTheStationsReadingAndLaterTheCachedOne)
{
    // The sample J-WAVE page and a cover, served from 127.0.0.1 under the built-in host names.
    const RadioSettings hosts = RadioSettings::builtIn();
    // Serves both the page's host and the cover's host. The child keeps using the built-in names,
    // and the variables set below lead them to this server and give it the matching CA file.
    HttpsTestServer server({hosts.jWaveHost, hosts.coverImageHost});
    const std::string page = readFixture("jWave-page.html");
    server.https().Get("/songlist/", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(page, "text/html; charset=utf-8");
    });
    // Larger than the cover the second run reports: 300 × 200 brought to a width of 160 is 106.7
    // high, printed as 160×107.
    const Bytes jpeg = makeTestJpeg(300, 200);
    server.https().Get("/image/.*", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(reinterpret_cast<const char*>(jpeg.data()), jpeg.size(), "image/jpeg");
    });
    QStringList connectTo;
    for (const std::string& entry : server.transportOptions().connectTo) {
        connectTo << QString::fromStdString(entry);
    }
    variables["POMIRADIO_CA_FILE"] = QString::fromStdString(server.caFile().string());
    variables["POMIRADIO_CONNECT_TO"] = connectTo.join(',');
    const RadioTrack& song = StationPages::jWaveTrack;

    Outcome result = run({"card", "--json", "--app-version"});
    EXPECT_EQ(result.code, 0) << result.err;
    nlohmann::json card = nlohmann::json::parse(result.out);
    EXPECT_EQ(card["badge"], "最新掲載曲");
    EXPECT_EQ(card["dot"], "#57EDC7");
    EXPECT_EQ(card["cover"], "image");
    EXPECT_EQ(card["title"], song.title);
    EXPECT_EQ(card["artist"], song.artist);
    EXPECT_EQ(card["aired"], song.airedAt + " 放送 (JST)");
    // The Japanese short time of day, in the local zone.
    EXPECT_THAT(card["footer"].get<std::string>(), MatchesRegex("[12]?[0-9]:[0-5][0-9] 更新"));
    // The card shows the version bare, while --version puts the program's name before it and a
    // newline after it.
    const Outcome version = run({"--version"});
    EXPECT_EQ("pomi " + card["version"].get<std::string>() + "\n", version.out);

    // From here on every connection goes to a local port where this test serves nothing. The home
    // directory is unchanged, so the card must come from what the first run stored, with another
    // badge and the connection error as its footer.
    variables["POMIRADIO_CONNECT_TO"] = "::127.0.0.1:9";
    result = run({"card", "--widget"});
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, "J-WAVE  81.3 FM  [前回取得]\nカバー画像 160×107\n" + song.title + "\n" +
                              song.artist + "\n" + song.airedAt +
                              " 放送 (JST)\nサーバーに接続できませんでした\n");
}

TEST_F(CardCommandTest, WritesPicturesInTheFrameOfEachLayout)
{
    variables["POMIRADIO_DEMO"] = "1";

    // The expected sizes are frame times scale: 320 × 150 at the default of 2 gives 640 × 300, and
    // 170 × 170 at 1.5 gives 255 × 255.
    const struct {
        const char* name;
        QStringList arguments;
        QSize size;
    } rows[] = {
        {"full card at the default scale", {}, QSize(640, 300)},
        // Rounded as the small widget is.
        {"compact card at 1.5", {"--compact", "--scale", "1.5"}, QSize(255, 255)},
        {"full card at 1", {"--scale", "1", "--tinted"}, QSize(320, 150)},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // All rows write the same file. Their sizes differ, so a picture left by the row before
        // cannot pass for a new one.
        const std::string file = path("card.png");
        const Outcome result =
            run(QStringList{"card", "--png", QString::fromStdString(file)} + row.arguments);
        EXPECT_EQ(result.code, 0) << result.err;
        EXPECT_EQ(result.out, "");
        QImage picture;
        // Ends the test on failure, since the pixel checks below need a loaded picture.
        ASSERT_TRUE(picture.load(QString::fromStdString(file), "PNG"));
        EXPECT_EQ(picture.size(), row.size);
        // The first pixel lies outside the rounded outline in both layouts and must be
        // transparent; the middle one lies on the card's background and must be opaque.
        EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(picture.pixel(picture.width() / 2, picture.height() / 2)), 255);
    }

    // --json still prints beside a picture.
    const Outcome both = run({"card", "--png", QString::fromStdString(path("b.png")), "--json"});
    EXPECT_EQ(both.code, 0);
    EXPECT_THAT(both.out, HasSubstr("\"badge\":\"DEMO\""));
    EXPECT_TRUE(QImage(QString::fromStdString(path("b.png"))).width() == 640);
}

TEST_F(CardCommandTest, APictureThatCannotBeWrittenFails)
{
    variables["POMIRADIO_DEMO"] = "1";
    // The directory missing is not created, so the file cannot be opened. That is a failure while
    // running and exits with 1, unlike the 2 of a usage error.
    const std::string file = path("missing/card.png");
    const Outcome result = run({"card", "--png", QString::fromStdString(file)});
    EXPECT_EQ(result.code, 1);
    EXPECT_THAT(result.err, HasSubstr("cannot write " + file));
}

TEST_F(CardCommandTest, UsageErrors)
{
    // Station names are case-sensitive, so jwave is refused where jWave is known. The scale rows
    // cover a missing value, zero, a negative number, trailing characters, a value that is not a
    // number and one that is too large. The two version options exclude each other.
    const std::vector<QStringList> rows = {
        {"card", "jwave"},
        {"card", "jWave", "tokyoFM"},
        {"card", "--scale"},
        {"card", "--scale", "0"},
        {"card", "--scale", "-2"},
        {"card", "--scale", "2x"},
        {"card", "--scale", "nan"},
        {"card", "--scale", "100"},
        {"card", "--png"},
        {"card", "--version"},
        {"card", "--version", "1", "--app-version"},
        {"card", "--large"},
    };
    for (const QStringList& arguments : rows) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const Outcome result = run(arguments);
        EXPECT_EQ(result.code, 2);
        // The usage text goes to standard error alone, so a caller reading the output never takes
        // it for a card.
        EXPECT_EQ(result.out, "");
        EXPECT_THAT(result.err, HasSubstr("usage: pomi"));
    }
}

} // namespace
