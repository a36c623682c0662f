/*
 * Splits the command line into the program's own options, kept by name as text and converted when
 * asked for, and the arguments left for the benchmark library.
 */
#include "BenchOptions.h"

BenchOptions::BenchOptions(int argc, char **argv, std::initializer_list<std::string> withValue,
                           std::initializer_list<std::string> flags) {
    const std::set<std::string> valued(withValue), alone(flags);
    rest_.push_back(argv[0]);
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // A name whose value is missing at the end of the line stays in rest(); when given twice,
        // the later value wins.
        if (valued.count(a) && i + 1 < argc)
            values_[a] = argv[++i];
        else if (alone.count(a))
            values_[a] = std::string();
        else
            rest_.push_back(argv[i]);
    }
}

QString BenchOptions::text(const std::string &name, const QString &fallback) const {
    const auto it = values_.find(name);
    return it == values_.end() ? fallback : QString::fromLocal8Bit(it->second.c_str());
}

int BenchOptions::number(const std::string &name, int fallback) const {
    const auto it = values_.find(name);
    return it == values_.end() ? fallback : std::stoi(it->second);
}
