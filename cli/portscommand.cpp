/*
 * Prints the label of each entry in the port list, one per line, and exits with success.
 */
#include "cli/commands.h"

#include "cli/console.h"
#include "cli/exitcode.h"
#include "sim/portfactory.h"

int runPorts()
{
    for (const PortEntry &port : BuildPortListWithSimulator())
        console::out(port.label());
    return kExitOk;
}
