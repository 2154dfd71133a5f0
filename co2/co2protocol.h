#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <cstdint>

// The CO2 sensor's own text protocol, spoken through the controller's
// pass-through: commands are short texts ended by CR LF, the sensor answers
// with lines that begin with a space and hold key/value pairs (" Z 00412").
//
// Sensor parameters are bytes at numbered addresses; a 16-bit parameter
// takes two consecutive addresses, high byte first (the lower address).
namespace co2 {

// Controller commands: enter and leave the pass-through. Neither has a line end.
inline constexpr char kEnterPassThrough[] = ":SZ#";
inline constexpr char kLeavePassThrough[] = "!";

inline constexpr char kLineEnd[] = "\r\n";

// Parameter addresses.
enum Address : int {
    kInitialIntervalHigh = 3, // 03/04: start of the first automatic calibration countdown, 1/1728 day
    kInitialIntervalLow = 4,
    kIntervalHigh = 5, // 05/06: automatic calibration interval, 1/1728 day
    kIntervalLow = 6,
    kAutoCalStatus = 7, // 0 disabled; 1, 3, 5, 7 enabled
    kConcentrationHigh = 8, // 08/09: automatic calibration concentration, ppm
    kConcentrationLow = 9,
    kAmbientHigh = 10, // 10/11: ambient concentration, ppm
    kAmbientLow = 11,
    kHiddenPairHigh = 12, // 12/13: read, not shown
    kHiddenPairLow = 13,
    kProportion = 16, // automatic calibration proportion
    kThresholdHigh = 17, // 17/18: automatic calibration threshold, ppm
    kThresholdLow = 18,
};

// Sensor memory bytes that "R" reads.
inline constexpr int kMemoryReadInSequence = 69;
inline constexpr int kMemoryPairAHigh = 82; // 82/83
inline constexpr int kMemoryPairBHigh = 84; // 84/85

// One day of the automatic calibration counters: 86 400 s in 50 s steps.
inline constexpr int kUnitsPerDay = 1728;

// A field of exactly five characters read as five decimal digits, a
// character that is not a digit counting as 0 in its place ("0a412" is 412).
// Any other length gives 0.
int ParseDec5(QStringView field);

// Sensor commands, each with its CR LF.
QString modeCommand(bool stream); // "K 0" command mode, "K 1" stream mode
QString readFilterCommand(); // "a"
QString writeFilterCommand(const QString &value); // "A " + value as typed
QString readParamCommand(int address); // "p 05"
QString writeParamCommand(int address, int byte); // "P 05 54"
QString readMemoryCommand(int address); // "R 69"
QString calibrateCommand(); // "G"
QString infoCommand(char which); // "@" or "*"

// Whether a text is one of the commands the tool may send to the sensor:
// the table of the protocol (the line end included). The parser's
// follow-ups and the page's sequences only ever build these; anything else
// reaching the sensor would be a fault.
bool isKnownCommand(QStringView text);

} // namespace co2
