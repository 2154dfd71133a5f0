#pragma once

#include <QByteArray>
#include <QString>
#include <cstdio>
#include <cstdlib>

// A property every input must keep. A broken one aborts, so libFuzzer keeps
// the input as a finding just as it does for a crash or a sanitizer report.
#define FUZZ_CHECK(condition, what)                                                                                    \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "property broken at %s:%d: %s\n  %s\n", __FILE__, __LINE__, #condition,               \
                QString(what).toLocal8Bit().constData());                                                              \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (false)

// Bytes shown readably in a finding's message.
inline QString printable(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toPercentEncoding(" !#$&'()*+,/:;=?@[]"));
}
