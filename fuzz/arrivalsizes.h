#pragma once

#include <QtGlobal>
#include <cstdint>

// Sizes 1..largest for cutting a stream into arrivals (serial reads, process
// output chunks), from a small generator seeded by one input byte: the same
// input always cuts its stream the same way, and the fuzzer chooses the cut.
class ArrivalSizes
{
public:
    ArrivalSizes(uint8_t seed, qsizetype largest)
        : m_state(seed | 1u)
        , m_largest(largest)
    { }
    qsizetype next()
    {
        m_state = m_state * 1103515245u + 12345u;
        return qsizetype((m_state >> 16) % uint32_t(m_largest)) + 1;
    }

private:
    uint32_t m_state;
    qsizetype m_largest;
};
