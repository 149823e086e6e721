#pragma once
// One printed line per figure: median, ratio, target, PASS or FAIL.

#include <cstdio>
#include <string>

namespace bench {

class Report {
public:
    // A ratio figure: value / base must not exceed limit.
    void ratio(const std::string& name, double value, double base, double limit,
               const char* unit = "s")
    {
        const double r = base > 0 ? value / base : 0;
        line(name, value, unit, r, "<= " + fixed(limit) + " x", r <= limit);
    }
    // A plain bound: value must not exceed limit.
    void bound(const std::string& name, double value, double limit, const char* unit)
    {
        line(name, value, unit, value / limit, "<= " + fixed(limit) + " " + unit, value <= limit);
    }
    void info(const std::string& name, double value, const char* unit)
    {
        std::printf("%-34s %14.4f %-6s\n", name.c_str(), value, unit);
        std::fflush(stdout);
    }
    bool allPassed() const { return failures_ == 0; }

private:
    static std::string fixed(double v)
    {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.2f", v);
        return buf;
    }
    void line(const std::string& name, double value, const char* unit, double ratio,
              const std::string& target, bool pass)
    {
        if (!pass)
            ++failures_;
        std::printf("%-34s %14.4f %-6s ratio %7.3f  target %-14s %s\n", name.c_str(), value, unit,
                    ratio, target.c_str(), pass ? "PASS" : "FAIL");
        std::fflush(stdout);
    }
    int failures_ = 0;
};

}  // namespace bench
