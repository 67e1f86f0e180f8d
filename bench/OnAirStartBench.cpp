// SPDX-License-Identifier: MIT
// How long pomiOnAir takes from its start until its main window is up, with a cached reading
// to show: the path a user waits on at login.
#include "RadioClient.h"
#include "RadioClientCache.h"
#include "SqliteDefaultsStore.h"

#include <cstdlib>
#include <filesystem>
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

QProcessEnvironment environmentFor(const Home& home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const auto set = [&](const char* name, const std::filesystem::path& value) {
        environment.insert(QString::fromLatin1(name), QString::fromStdString(value.string()));
    };
    set("HOME", home.path());
    set("XDG_RUNTIME_DIR", home.path() / "run");
    set("XDG_CONFIG_HOME", home.path() / "config");
    set("XDG_DATA_HOME", home.path() / "data");
    set("POMIRADIO_LOG", "stderr");
    set("POMIRADIO_JWAVE_HOST", "jwave.test");
    // Nothing listens there: the launch's fetch fails at once, without leaving this computer.
    set("POMIRADIO_CONNECT_TO", "jwave.test:443:127.0.0.1:9");
    if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM"))) {
        set("QT_QPA_PLATFORM", "offscreen");
    }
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

// From the start of `program` until it says its main window is made; `stop` ends it untimed.
void startToMainWindow(benchmark::State& state, const QString& program,
                       void (*stop)(const QProcessEnvironment&, QProcess&))
{
    const Home home;
    storeCachedReading(home.path() / "config");
    const QProcessEnvironment environment = environmentFor(home);
    for (auto _ : state) {
        QProcess application;
        application.setProcessEnvironment(environment);
        application.setReadChannel(QProcess::StandardError);
        application.start(program, {});
        QByteArray log;
        while (!log.contains("Created the single main window")) {
            if (!application.waitForReadyRead(20000)) {
                break;
            }
            log += application.readAllStandardError();
        }
        if (!log.contains("Created the single main window")) {
            application.kill();
            application.waitForFinished();
            state.SkipWithError("the main window never came");
            break;
        }
        state.PauseTiming();
        stop(environment, application);
        application.waitForFinished(20000);
        state.ResumeTiming();
    }
}

void quitOnAir(const QProcessEnvironment& environment, QProcess&)
{
    quit(environment);
}

void terminate(const QProcessEnvironment&, QProcess& process)
{
    process.terminate();
}

void onAirStart(benchmark::State& state)
{
    startToMainWindow(state, QStringLiteral(POMI_ONAIR_EXECUTABLE), quitOnAir);
}

void minimalQtStart(benchmark::State& state)
{
    startToMainWindow(state, QStringLiteral(POMI_MINIMAL_QT_EXECUTABLE), terminate);
}

BENCHMARK(onAirStart)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(minimalQtStart)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
