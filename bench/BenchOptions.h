#pragma once

#include <QString>

#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

// A benchmark program's own options: "--name VALUE" for the names given as
// taking a value, "--name" alone for the flags. Everything else stays in
// rest(), in order and after the program's name, for the benchmark library.
class BenchOptions {
public:
    BenchOptions(int argc, char **argv, std::initializer_list<std::string> withValue,
                 std::initializer_list<std::string> flags = {});

    bool has(const std::string &name) const { return values_.count(name) > 0; }
    QString text(const std::string &name, const QString &fallback = QString()) const;
    int number(const std::string &name, int fallback) const;
    std::vector<char *> &rest() { return rest_; }

private:
    std::map<std::string, std::string> values_;
    std::vector<char *> rest_;
};
