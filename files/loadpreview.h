#pragma once

#include "files/configcompare.h"

#include <QList>

struct ConfigFile;
struct RegisterTables;

// What loading an accepted file will do to the controller, shown before it
// writes: the registers whose value the writes change (the controller's value
// as reported, the value sent, decoded), and how many of the writes carry
// the value the controller already holds. A register the controller has not
// reported counts as changed, with no value on its side.
struct LoadPreview
{
    configcompare::RegisterSource controller; // the registers as reported
    configcompare::RegisterSource load; // the same with the values the writes carry
    QList<regdescribe::RegisterLine> changes; // in register order, text fields as one line
    QList<int> written; // every register the load writes, in sending order
    int unchanged = 0; // writes of the value the controller holds

    int changedRegisters() const { return int(written.size()) - unchanged; }
};

// known: the registers of `current` the controller reported (KnownRegisters).
LoadPreview previewLoad(const ConfigFile &file, const RegisterTables &current, const std::array<bool, 256> &known);
