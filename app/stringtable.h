#pragma once

#include <QString>
#include <cstdint>
#include <span>

// The built-in English texts of every translatable string ID. A language
// catalogue carries the same IDs; whatever it lacks comes from here.
namespace stringtable {

struct Entry
{
    int16_t id;
    const char *text;
};

// All entries, in ascending ID order.
std::span<const Entry> BuiltInStrings();

// Empty when the table has no such ID.
QString BuiltInText(int16_t id);

} // namespace stringtable
