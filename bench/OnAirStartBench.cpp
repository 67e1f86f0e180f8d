// SPDX-License-Identifier: MIT
// How long pomiOnAir takes from its start until its main window is up, with a cached reading
// to show: the path a user waits on at login.
#include "FirstFrameWatch.h"
#include "LoopbackStation.h"
#include "RadioClient.h"
#include "RadioClientCache.h"
#include "SqliteDefaultsStore.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcess>

namespace {

class Home {
public:
    Home()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "pomi-start-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("no temporary folder");
        }
        m_path = pattern;
        std::filesystem::create_directory(m_path / "run");
        ::chmod((m_path / "run").c_str(), 0700);
    }

    ~Home() { std::filesystem::remove_all(m_path); }

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

void storeCachedReading(const std::filesystem::path& config)
{
    auto store = SqliteDefaultsStore::open(config / "pomiOnAir" / "defaults.sqlite3");
    if (!store) {
        throw std::runtime_error(store.error());
    }
    const RadioClient::Cache entry{
        .track = {"夜明けのラジオ", "ミナト ユウキ", "14:38", std::nullopt},
        .timestamp = std::chrono::system_clock::now(),
        .artwork = std::nullopt,
    };
    const std::optional<std::string> json = entry.encode();
    (*store)->setData(RadioClient::cacheKey(RadioStation::jWave),
                      Bytes(json->begin(), json->end()));
}

QProcessEnvironment environmentFor(const Home& home, const LoopbackStation& station,
                                   QProcessEnvironment environment)
{
    const auto set = [&](const char* name, const std::filesystem::path& value) {
        environment.insert(QString::fromLatin1(name), QString::fromStdString(value.string()));
    };
    set("HOME", home.path());
    set("XDG_RUNTIME_DIR", home.path() / "run");
    set("XDG_CONFIG_HOME", home.path() / "config");
    set("XDG_DATA_HOME", home.path() / "data");
    set("POMIRADIO_LOG", "stderr");
    // The build's transfer module, which an installed program finds beside it.
    set("POMIRADIO_MODULE_DIR", POMI_MODULE_FOLDER);
    // The launch's fetch is a whole HTTPS reading of the sample page, as from the station,
    // without leaving this computer.
    const CurlTransportOptions options = station.server.transportOptions();
    set("POMIRADIO_CA_FILE", *options.caFile);
    std::string connectTo;
    for (const std::string& rule : options.connectTo) {
        connectTo += rule + ",";
    }
    set("POMIRADIO_CONNECT_TO", connectTo);
    environment.remove(QStringLiteral("POMIRADIO_DEMO"));
    return environment;
}

void quit(const QProcessEnvironment& environment)
{
    QProcess quitting;
    quitting.setProcessEnvironment(environment);
    quitting.start(QStringLiteral(POMI_ONAIR_EXECUTABLE), {QStringLiteral("--quit")});
    quitting.waitForFinished(20000);
}

using Clock = std::chrono::steady_clock;

// Waits for the running program to reach the moment timed; when that came, or none on time.
using Arrival = std::function<std::optional<Clock::time_point>(QProcess&)>;

// From the start of `program` until `arrival`; `stop` ends it untimed.
void timeStart(benchmark::State& state, const QString& program, const QProcessEnvironment& base,
               void (*stop)(const QProcessEnvironment&, QProcess&), const Arrival& arrival,
               const std::function<void()>& beforeStart = {})
{
    const Home home;
    storeCachedReading(home.path() / "config");
    const LoopbackStation station;
    const QProcessEnvironment environment = environmentFor(home, station, base);
    for (auto _ : state) {
        if (beforeStart) {
            beforeStart();
        }
        QProcess application;
        application.setProcessEnvironment(environment);
        application.setReadChannel(QProcess::StandardError);
        const Clock::time_point started = Clock::now();
        application.start(program, {});
        const std::optional<Clock::time_point> arrived = arrival(application);
        if (!arrived) {
            application.kill();
            application.waitForFinished();
            state.SkipWithError("the main window never came");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(*arrived - started).count());
        stop(environment, application);
        application.waitForFinished(20000);
    }
}

// The program's own word that its main window is made, just before it is shown.
std::optional<Clock::time_point> saysMainWindowMade(QProcess& application)
{
    QByteArray log;
    while (!log.contains("Created the single main window")) {
        if (!application.waitForReadyRead(20000)) {
            return std::nullopt;
        }
        log += application.readAllStandardError();
    }
    return Clock::now();
}

void quitOnAir(const QProcessEnvironment& environment, QProcess&)
{
    quit(environment);
}

void terminate(const QProcessEnvironment&, QProcess& process)
{
    process.terminate();
}

// Without a display of their own, both draw off screen.
QProcessEnvironment offScreen()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM"))) {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    return environment;
}

void onAirStart(benchmark::State& state)
{
    timeStart(state, QStringLiteral(POMI_ONAIR_EXECUTABLE), offScreen(), quitOnAir,
              saysMainWindowMade);
}

void minimalQtStart(benchmark::State& state)
{
    timeStart(state, QStringLiteral(POMI_MINIMAL_QT_EXECUTABLE), offScreen(), terminate,
              saysMainWindowMade);
}

// Until the main window's first frame is on the X display that DISPLAY names, as the user sees
// it: the same watch for both programs, each found by its window's title.
void startToFirstFrame(benchmark::State& state, const QString& program, const char* title,
                       void (*stop)(const QProcessEnvironment&, QProcess&))
{
    std::expected<FirstFrameWatch, std::string> watch = FirstFrameWatch::connect();
    if (!watch) {
        state.SkipWithError(watch.error().c_str());
        return;
    }
    QProcessEnvironment onDisplay = QProcessEnvironment::systemEnvironment();
    onDisplay.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    timeStart(
        state, program, onDisplay, stop,
        [&watch, title](QProcess&) { return watch->waitForFrame(title, std::chrono::seconds(20)); },
        [&watch] { watch->reset(); });
}

void onAirFirstFrame(benchmark::State& state)
{
    startToFirstFrame(state, QStringLiteral(POMI_ONAIR_EXECUTABLE), "pomiOnAir", quitOnAir);
}

void minimalQtFirstFrame(benchmark::State& state)
{
    startToFirstFrame(state, QStringLiteral(POMI_MINIMAL_QT_EXECUTABLE), "minimal_qt_program",
                      terminate);
}

BENCHMARK(onAirStart)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(minimalQtStart)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(onAirFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(minimalQtFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
