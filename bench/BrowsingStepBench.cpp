// Times one browsing step of the site page (FindSnapshot: next, previous, day back, search) over
// a snapshots folder of 10,000 and of 100,000 stored snapshots, against a bare listing of the
// same folder, which every step has to pay at least.
//
//   browsing_step_bench [--markdown=FILE] [Google Benchmark options]
//
// The folders hold empty files named as the capture program names them, one a minute, all of
// site 1: a step reads names only, and one site is the worst case for it. With --markdown the
// medians go to FILE as a table, each step also as a multiple of the listing. bench/run.sh
// interleaves the repetitions of all benchmarks, so a busy moment does not hit one alone.
#include "web/SnapshotSearch.h"

#include <QDateTime>
#include <QDir>
#include <QLocale>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Site = 1;
constexpr int StepSeconds = 60;
constexpr int Sizes[] = {10000, 100000};
const QDateTime Newest(QDate(2024, 5, 10), QTime(12, 0));

QString stampAt(const QDateTime& time) {
    return time.toString(QStringLiteral("yyyyMMdd_HHmmss"));
}

struct History {
    QTemporaryDir root;
    std::string folder;
    QString middle; // the stamp half way through, where the user stands
};

std::unique_ptr<History> makeHistory(int count) {
    auto history = std::make_unique<History>();
    if (!history->root.isValid())
        throw std::runtime_error("cannot make a temporary folder");
    const QString folder = history->root.path() + QStringLiteral("/Snaps/");
    QDir().mkpath(folder + QStringLiteral("Thumb"));
    const QString prefix = folder + QStringLiteral("snapshot_%1_").arg(Site);
    for (int i = 0; i < count; ++i) {
        const QString name = prefix + stampAt(Newest.addSecs(-qint64(i) * StepSeconds)) + ".jpg";
        if (!std::ofstream(name.toStdString()))
            throw std::runtime_error("cannot write " + name.toStdString());
    }
    history->folder = folder.toStdString();
    history->middle = stampAt(Newest.addSecs(-qint64(count / 2) * StepSeconds));
    return history;
}

std::size_t bareListing(const std::string& folder) {
    std::size_t names = 0;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (::readdir(dir))
            ++names;
        ::closedir(dir);
    }
    return names;
}

struct Step {
    const char* key;
    const char* title;
    SnapStep step;
};

const Step Steps[] = {
    {"next", "next snapshot", SnapStep::StepNextSnap},
    {"previous", "previous snapshot", SnapStep::StepPrevSnap},
    {"dayback", "day back", SnapStep::StepPrevDay},
    {"search", "search (hh:mm on the shown day)", SnapStep::StepSearch},
};

// Medians of several runs: the machine is shared, and a single run can land on a busy moment.
void measured(benchmark::internal::Benchmark* benchmark) {
    benchmark->Unit(benchmark::kMicrosecond)->Repetitions(5)->DisplayAggregatesOnly();
}

void registerBenchmarks(const std::map<int, std::unique_ptr<History>>& histories) {
    for (const auto& [count, history] : histories) {
        const History* h = history.get();
        const int names = count;
        measured(benchmark::RegisterBenchmark(
            ("listing/" + std::to_string(names)).c_str(), [h, names](benchmark::State& state) {
                for (auto _ : state)
                    benchmark::DoNotOptimize(bareListing(h->folder));
                state.counters["names/s"] =
                    benchmark::Counter(names, benchmark::Counter::kIsIterationInvariantRate);
            }));
        for (const Step& step : Steps) {
            const SnapStep kind = step.step;
            measured(benchmark::RegisterBenchmark(
                (std::string(step.key) + '/' + std::to_string(names)).c_str(),
                [h, kind, names](benchmark::State& state) {
                    const QString folder = QString::fromStdString(h->folder);
                    const QDate today = Newest.date();
                    // A search starts from the typed time on the day shown, as the page does.
                    const QString typed = h->middle.mid(9, 2) + u':' + h->middle.mid(11, 2);
                    QString found;
                    for (auto _ : state) {
                        const QString from = kind == SnapStep::StepSearch
                                                 ? ParseSearchDateTime(h->middle, typed, today)
                                                 : h->middle;
                        found = FindSnapshot(folder, Site, kind, from, false, today);
                        benchmark::DoNotOptimize(found);
                    }
                    // A step that found nothing would time a different path.
                    if (found == LatestMarker(false))
                        state.SkipWithError("the step found no stored snapshot");
                    state.counters["names/s"] =
                        benchmark::Counter(names, benchmark::Counter::kIsIterationInvariantRate);
                }));
        }
    }
}

// Prints as the console reporter does and keeps each benchmark's median CPU time (user and
// system) of its thread: other programs on a shared machine disturb it far less than the wall
// time, which the console shows beside it.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    MedianReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Color : OO_None) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median" &&
                !run.error_occurred)
                medianMs[run.run_name.function_name] = run.GetAdjustedCPUTime() / 1000.0;
    }

    std::map<std::string, double> medianMs;
};

std::string figure(double ms) {
    char text[32];
    std::snprintf(text, sizeof text, ms < 10 ? "%.2f ms" : "%.1f ms", ms);
    return text;
}

std::string markdownTable(const std::map<std::string, double>& medianMs) {
    const auto median = [&](const std::string& key, int count) -> const double* {
        const auto it = medianMs.find(key + '/' + std::to_string(count));
        return it == medianMs.end() ? nullptr : &it->second;
    };
    std::ostringstream table;
    table << "| one browsing step (median CPU time) |";
    for (const int count : Sizes)
        table << ' ' << QLocale(QLocale::English).toString(count).toStdString()
              << " stored snapshots |";
    table << "\n|---|";
    for (std::size_t i = 0; i < std::size(Sizes); ++i)
        table << "---:|";
    table << "\n| bare listing of the folder |";
    for (const int count : Sizes) {
        const double* listing = median("listing", count);
        table << ' ' << (listing ? figure(*listing) : "n/a") << " |";
    }
    for (const Step& step : Steps) {
        table << "\n| " << step.title << " |";
        for (const int count : Sizes) {
            const double* time = median(step.key, count);
            const double* listing = median("listing", count);
            table << ' ' << (time ? figure(*time) : "n/a");
            if (time && listing && *listing > 0) {
                char ratio[32];
                std::snprintf(ratio, sizeof ratio, " (%.2f×)", *time / *listing);
                table << ratio;
            }
            table << " |";
        }
    }
    table << '\n';
    return table.str();
}

} // namespace

int main(int argc, char* argv[]) {
    std::string markdownFile;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.starts_with("--markdown="))
            markdownFile = arg.substr(11);
        else
            args.push_back(argv[i]);
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 2;

    std::map<int, std::unique_ptr<History>> histories;
    try {
        for (const int size : Sizes)
            histories.emplace(size, makeHistory(size));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "browsing_step_bench: %s\n", e.what());
        return 1;
    }
    registerBenchmarks(histories);

    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const std::string table = markdownTable(reporter.medianMs);
    if (!markdownFile.empty()) {
        std::ofstream out(markdownFile);
        out << table;
        if (!out) {
            std::fprintf(stderr, "browsing_step_bench: cannot write %s\n", markdownFile.c_str());
            return 1;
        }
    }
    return 0;
}
