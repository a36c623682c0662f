#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

// Runs each measured operation of the program next to its reference, several
// times each, and prints the medians and the ratio program / reference.
namespace BenchReport {

// The machine's load averages over 1, 5 and 15 minutes ("2.10 1.95 1.80").
std::string load();

class Pairs {
public:
    // The reference's name in the benchmark names and the table ("sqlite").
    explicit Pairs(std::string reference = "sqlite") : reference_(std::move(reference)) {}
    using Fn = std::function<void(benchmark::State &)>;
    void add(const std::string &name, Fn program, Fn reference, int iterations = 0);
    // Runs everything; extra benchmark options may be passed. Returns the exit code.
    int run(std::vector<char *> args, int repetitions = 10);

private:
    std::string reference_;
    std::vector<std::string> names_;
};

} // namespace BenchReport
