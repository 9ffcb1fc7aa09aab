#pragma once

// Numbers as other programs write them, each with the nearest double (the compiler's reading of the same
// text): more digits than a double holds, with and without an integral part, zeros of both signs, values
// below the double's range. simdjson 3.0.1 misreads the first two.

#include <string>
#include <vector>

namespace dztest {

struct NumberText {
    std::string text;
    double nearest;
};

inline std::vector<NumberText> longNumberTexts() {
    return {
        {"0.279287757447621682752", 0.279287757447621682752},
        {"0.30000000000000000000001", 0.30000000000000000000001},
        {"-0.000000000000000000001234567890123456789012", -0.000000000000000000001234567890123456789012},
        {"0.1000000000000000055511151231257827021181583404541015625", 0.1},
        {"0.99999999999999999999999999999", 0.99999999999999999999999999999},
        {"1.00000000000000000000000000000000000000000000001", 1.0},
        {"123456789012345678901234567890", 123456789012345678901234567890.0},
        {"-2.50000000000000000000000000001e-3", -2.50000000000000000000000000001e-3},
        {"0." + std::string(1000, '3'), 1.0 / 3.0},
        {"-0.0", -0.0},
        {"-0.00000000000000000000000", -0.0},
        {"-1e-400", -0.0},
        {"0.000000000000000000000000000001e-400", 0.0},
        {"-12345678901234567890123e-500", -0.0},
    };
}

}  // namespace dztest
