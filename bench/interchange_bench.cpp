// ADIF export and import of a full log (65,535 QSOs), each against a raw read and write of the
// same number of bytes in the same run, and the import of 10,000 QSOs, durable at the end.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "core/common/clock.h"
#include "core/common/file_io.h"
#include "core/config/station_settings.h"
#include "core/interchange/adif_export.h"
#include "core/interchange/adif_import.h"
#include "core/store/master_file.h"
#include "core/store/qso_file.h"
#include "support/temp_dir.h"

namespace kestrel {
namespace {

constexpr int kFullLog = 65'535;
constexpr const char* kLocators[] = {"JO62QN", "JO40AA", "JN58TD", "JO31NK", "IO91WM"};

using Seconds = std::chrono::duration<double>;

StationSettings Station() {
    StationSettings s;
    s.myCall = "DL1BEN";
    s.myDok = "Z99";
    s.myLocator = "JO62QM";
    return s;
}

// A log with `count` QSOs of 5,000 stations, one master record each.
LogPaths BuildLog(const test::TempBaseDir& dir, int count) {
    const LogPaths log = BuildLogPaths(dir.Base(), "DL1BEN");
    std::vector<MasterRecord> masters;
    std::vector<QsoRecord> qsos;
    std::vector<LogIndexRecord> index;
    for (int i = 0; i < count; ++i) {
        const int station = i % 5'000;
        const std::string call = "DL" + std::to_string(station % 10) + "A" +
                                 std::to_string(station / 10) + (i % 7 == 0 ? "/P" : "");
        if (static_cast<std::size_t>(station) >= masters.size()) {
            MasterRecord m{};
            m.call = call.substr(0, call.find('/'));
            m.name = "M\xFCller";
            m.qth = "K\xF6ln";
            m.dok = "G" + std::to_string(station % 50);
            m.variant = 1;
            masters.push_back(m);
        }
        QsoRecord q{};
        q.call = call;
        q.locator = kLocators[i % 5];
        q.ownLocator = "JO62QM";
        q.masterIndex = station;
        q.masterVariant = 1;
        char datum[16];
        std::snprintf(datum, sizeof datum, "%02d.%02d.2026", i / 1440 % 28 + 1, i / 40320 + 1);
        SetQsoDate(q, datum);
        char time[8];
        std::snprintf(time, sizeof time, "%02d:%02d", i / 60 % 24, i % 60);
        SetQsoStartTime(q, time);
        q.endTime = time;
        q.band = "2m";
        q.bandIndex = 1;
        q.mode = i % 3 == 0 ? "CW" : "SSB";
        q.modeIndex = i % 3 == 0 ? 1 : 0;
        q.rstSent = "59";
        q.rstReceived = "57";
        q.qrb = 123;
        q.winkel = 45;
        q.qslAn.Set(i % 2 == 0);
        q.bemerkung = "Contest: Aktivit\xE4tscontest";
        qsos.push_back(q);
        index.push_back(MakeLogIndexRecord(static_cast<std::uint16_t>(i), q));
    }
    const auto write = [](const std::string& path, const void* data, std::size_t size) {
        test::WriteBytes(path, std::string(static_cast<const char*>(data), size));
    };
    write(log.stdPath, masters.data(), masters.size() * sizeof(MasterRecord));
    write(log.logPath, qsos.data(), qsos.size() * sizeof(QsoRecord));
    write(log.lidPath, index.data(), index.size() * sizeof(LogIndexRecord));
    return log;
}

// Reads `readBytes` from one file and writes `writeBytes` to another, as plainly as it gets.
double RawReadWriteSeconds(const std::string& from, std::size_t readBytes, const std::string& to,
                           std::size_t writeBytes, bool sync) {
    std::string buffer(std::max(readBytes, writeBytes), 'x');
    const auto start = std::chrono::steady_clock::now();
    const int in = ::open(from.c_str(), O_RDONLY);
    std::size_t done = 0;
    while (done < readBytes) {
        const ssize_t n = ::read(in, buffer.data() + done, readBytes - done);
        if (n <= 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    ::close(in);
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    benchmark::DoNotOptimize(::write(out, buffer.data(), writeBytes));
    if (sync) {
        ::fsync(out);
    }
    ::close(out);
    return Seconds(std::chrono::steady_clock::now() - start).count();
}

void Report(benchmark::State& state, double ours, double raw, int qsos) {
    const auto n = static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * qsos);
    state.counters["ms"] = ours * 1e3 / n;
    state.counters["raw_ms"] = raw * 1e3 / n;
    state.counters["ratio_vs_raw"] = ours / raw;
}

void Export(benchmark::State& state, AdifFormat format) {
    test::TempBaseDir dir;
    const LogPaths log = BuildLog(dir, kFullLog);
    const StationSettings station = Station();
    const FixedClock clock(DateToValue({2026, 12, 15}), 0.5);
    const std::string target = (dir.Path() / "export.adx").string();
    const std::size_t logBytes =
        std::filesystem::file_size(log.logPath) + std::filesystem::file_size(log.stdPath);
    double ours = 0;
    double raw = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        ExportAdifToFile(log, station, clock, format, target);
        ours += Seconds(std::chrono::steady_clock::now() - start).count();
        raw += RawReadWriteSeconds(log.logPath, logBytes, target + ".raw",
                                   std::filesystem::file_size(target), true);
    }
    Report(state, ours, raw, kFullLog);
}

void BM_ExportAdi65535(benchmark::State& state) {
    Export(state, AdifFormat::Adi);
}
void BM_ExportAdx65535(benchmark::State& state) {
    Export(state, AdifFormat::Adx);
}

void Import(benchmark::State& state, AdifFormat format, int count) {
    test::TempBaseDir source;
    const LogPaths from = BuildLog(source, count);
    const StationSettings station = Station();
    const FixedClock clock(DateToValue({2026, 12, 15}), 0.5);
    const std::string file = (source.Path() / "import.adif").string();
    ReplaceFile(file, ExportAdif(from, station, clock, format).content);
    const std::size_t fileBytes = std::filesystem::file_size(file);
    double ours = 0;
    double raw = 0;
    for (auto _ : state) {
        state.PauseTiming();
        test::TempBaseDir target;
        const LogPaths to = BuildLogPaths(target.Base(), "DL1BEN");
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const ImportSummary s = ImportAdifFile(to, station, file);
        ours += Seconds(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        if (s.imported != static_cast<std::size_t>(count)) {
            state.SkipWithError("not every QSO was imported");
        }
        const std::size_t written = std::filesystem::file_size(to.logPath) +
                                    std::filesystem::file_size(to.lidPath) +
                                    std::filesystem::file_size(to.stdPath);
        raw += RawReadWriteSeconds(file, fileBytes, target.Base() + "raw", written, true);
        state.ResumeTiming();
    }
    Report(state, ours, raw, count);
}

void BM_ImportAdi65535(benchmark::State& state) {
    Import(state, AdifFormat::Adi, kFullLog);
}
void BM_ImportAdx65535(benchmark::State& state) {
    Import(state, AdifFormat::Adx, kFullLog);
}
// Target: at most 0.25 s for 10,000 QSOs, durable when the import returns.
void BM_ImportAdi10000Durable(benchmark::State& state) {
    Import(state, AdifFormat::Adi, 10'000);
}

BENCHMARK(BM_ExportAdi65535)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportAdx65535)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportAdi65535)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportAdx65535)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportAdi10000Durable)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace kestrel

BENCHMARK_MAIN();
