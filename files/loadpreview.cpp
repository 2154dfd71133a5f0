/*
 * Previews a load by applying the file to a copy of the controller's tables. Only the registers
 * the load actually writes are carried into `load`, and writes that repeat the reported value are
 * counted.
 */
#include "files/loadpreview.h"

#include "device/writeoutcome.h"
#include "files/configfile.h"
#include "files/configload.h"
#include "link/registers.h"

LoadPreview previewLoad(const ConfigFile &file, const RegisterTables &current, const std::array<bool, 256> &known)
{
    LoadPreview preview;
    preview.controller = configcompare::fromController(current, known);
    preview.load = preview.controller;
    // A file that did not read leaves both sides equal, with no writes and no changes.
    if (!file.ok())
        return preview;
    RegisterTables after = current;
    applyConfigFile(file, after);
    preview.written = writtenRegisters(configurationWrites(file, current));
    for (const int index : preview.written) {
        if (preview.controller.values[index] == after.RTable[index])
            ++preview.unchanged;
        preview.load.values[index] = after.RTable[index];
    }
    preview.changes = regdescribe::compare(preview.controller.values, preview.load.values);
    return preview;
}
