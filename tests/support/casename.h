#pragma once

#include <string>

// GoogleTest accepts only letters, digits and '_' in a case name; every
// other character of the readable name becomes '_'.
std::string caseName(const char *name);

// The name generator of INSTANTIATE_TEST_SUITE_P for cases that carry a
// readable `name`.
struct ByCaseName
{
    template <typename Info>
    std::string operator()(const Info &info) const
    {
        return caseName(info.param.name);
    }
};
