/*
 * Registers every operation as two benchmarks, one for the program and one for its reference, and
 * sets their medians side by side in a table. Pairs::add() must come before Pairs::run(), which
 * hands a collecting reporter to the library and then looks the medians up under the names that
 * add() built.
 */
#include "BenchReport.h"

#include <cstdio>
#include <fstream>

namespace {

class MedianCollector : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> medians; // benchmark name -> median real time in ms

    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &r : runs) {
            // Keyed by the bare registered name: the full run name would also carry suffixes such
            // as "/real_time", and run() would not find it.
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                medians[r.run_name.function_name] = r.GetAdjustedRealTime() * toMs(r.time_unit);
        }
        ConsoleReporter::ReportRuns(runs);
    }

private:
    static double toMs(benchmark::TimeUnit unit) {
        switch (unit) {
        case benchmark::kNanosecond:
            return 1e-6;
        case benchmark::kMicrosecond:
            return 1e-3;
        case benchmark::kMillisecond:
            return 1;
        default:
            return 1e3;
        }
    }
};

} // namespace

std::string BenchReport::load() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    // When the file cannot be read the three strings stay empty, and the result is just the two
    // spaces.
    return one + " " + five + " " + fifteen;
}

void BenchReport::Pairs::add(const std::string &name, Fn program, Fn reference, int iterations) {
    names_.push_back(name);
    for (const auto &[suffix, fn] :
         {std::pair{std::string("/program"), program}, std::pair{"/" + reference_, reference}}) {
        auto *b = benchmark::RegisterBenchmark((name + suffix).c_str(), fn);
        b->Unit(benchmark::kMillisecond)->UseRealTime();
        // With 0 the library chooses the number of iterations itself.
        if (iterations > 0)
            b->Iterations(iterations);
    }
}

int BenchReport::Pairs::run(std::vector<char *> args, int repetitions) {
    static std::string reps = "--benchmark_repetitions=" + std::to_string(repetitions);
    static std::string aggregates = "--benchmark_report_aggregates_only=true";
    // The program's runs and the reference's alternate in a random order, so
    // that a slow spell of the disk or the machine does not fall on one side.
    static std::string interleaving = "--benchmark_enable_random_interleaving=true";
    // Inserted right after the program's name, so args must not be empty. The caller's own options
    // come later and win over these.
    args.insert(args.begin() + 1, interleaving.data());
    args.insert(args.begin() + 1, aggregates.data());
    args.insert(args.begin() + 1, reps.data());
    int argc = static_cast<int>(args.size());
    benchmark::Initialize(&argc, args.data());
    MedianCollector reporter;
    const std::string loadBefore = load();
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::string referenceMs = reference_ + " ms";
    std::printf("\n%-45s %12s %12s %8s\n", "operation (median)", "program ms", referenceMs.c_str(), "ratio");
    for (const std::string &n : names_) {
        // A pair left out by a filter has no median: the lookup gives 0, and the ratio prints as
        // 0.00 instead of dividing by zero. Medians of 3 ms and 1.5 ms give 2.00.
        const double p = reporter.medians[n + "/program"], s = reporter.medians[n + "/" + reference_];
        std::printf("%-45s %12.3f %12.3f %8.2f\n", n.c_str(), p, s, s > 0 ? p / s : 0.0);
    }
    std::printf("machine's load (1, 5, 15 minutes): %s at the start, %s at the end\n", loadBefore.c_str(),
                load().c_str());
    benchmark::Shutdown();
    return 0;
}
