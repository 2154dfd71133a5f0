#pragma once

#include <QByteArray>
#include <cstdint>

// Files that are no firmware image, for the image check to refuse.

// A shell script of 251 bytes, as once slipped through as firmware: its
// first word, read as the initial stack pointer, is "#!/b" (0x622F2123).
inline QByteArray textFile()
{
    QByteArray text = "#!/bin/sh\n# copies the build output to the service laptop\n";
    while (text.size() < 251)
        text += "echo flashing done\n";
    return text.left(251);
}

// 4 KB of noise; xorshift from `seed`, so every run sees the same bytes.
inline QByteArray randomBytes(uint32_t seed)
{
    QByteArray bytes(4096, '\0');
    uint32_t state = seed;
    for (char &c : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        c = char(state & 0xFF);
    }
    return bytes;
}
