#pragma once

#include "sim/registerimage.h"
#include "sim/simoptions.h"

#include <QByteArray>
#include <QByteArrayView>

// The register model of one controller: what it stores and what it answers,
// command by command, in the controller's wire syntax. Pure and
// deterministic: the caller passes the time, and nothing here waits or does
// I/O, so the same command at the same time always gets the same answer.
//
// Replies:
//   ":R" II "#", ":W" II V "#"   "!R" / "!W" II V "#" (a write echoes what is stored)
//   ":N" II, ":L" II [V], ":I" II, ":A" II, ":D" II [V], ":U" II   "!" letter II V "#"
//   ":S#"                        "!S" V "#", the reset cause in bits 8..15
//   ":SP#" ":SD#" ":SU#" ":SF#" ":SC#" ":SA#" ":SB#"   "!S" sub-letter "#" ("!SP#")
//   ":SR#"                       nothing: the controller restarts at once
//   ":SC#" answers at once; the new output calibration (10..17) follows
//   kCalibrationTime later
//   anything else                "?#"
// The acknowledgements of the service commands are 4 characters, so the
// tool's decoder, which takes only 11-character "S" replies, leaves its
// status word alone while the receive path still sees an answer.
class ControllerModel
{
public:
    explicit ControllerModel(const SimOptions &options);

    // command: one complete command from ':' through '#'. An empty result is
    // no answer at all (the controller is restarting).
    QByteArray handle(QByteArrayView command, SimTime now);

    bool isRestarting(SimTime now) const { return now < m_restartEnds; }

    // The controller starts again at `at` (switched on, or reset by its
    // processor) and answers once its restart silence is over. Working
    // registers come back from flash, as after ":SR#".
    void powerUp(SimTime at, uint8_t resetCause);

private:
    uint32_t statusWord() const;
    QByteArray read(char letter, int index, SimTime now) const;
    QByteArray write(char letter, int index, int32_t value);
    QByteArray service(char subLetter, SimTime now);
    void restart(SimTime now);
    void finishCalibration(SimTime now);
    void recalibrateOutputs();

    SimOptions m_options;
    RegisterSet m_r; // working registers, lost on a restart unless stored
    RegisterSet m_n; // flash: what the R set comes back with after a restart
    RegisterSet m_l; // logo, kept in flash
    DiagnosticSet m_d; // diagnostics; only the screen rate D 0A survives a restart
    uint8_t m_resetCause;
    SimTime m_restartEnds {0};
    // ":SC#" measures the outputs for a while; the results land in 10..17
    // when it is done. Zero when no calibration runs.
    SimTime m_calibrationEnds {0};
    int m_calibrationRuns = 0;
};
