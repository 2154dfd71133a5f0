/*
 * Copies the name, turning each character that is not a letter or digit into '_'.
 */
#include "support/casename.h"

#include <cctype>

std::string caseName(const char *name)
{
    std::string out = name;
    for (char &ch : out)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return out;
}
