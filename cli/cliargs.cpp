/*
 * Turns the kalvenor-cli argument list into a CliArgs and checks it, returning the first problem
 * as text in CliParse.error (empty means accepted). parseCliArgs walks the arguments once: options
 * are recognised anywhere, the first other word is the command and the rest are operands. It then
 * looks the command up in kCommands. checkOperands tests the operand count and that each option
 * belongs to the command, and checkPorts runs only if that passed, judging multi-port use with
 * onSeveralPorts and fileOperand. CliArgs::port is set to the first port given.
 */
#include "cli/cliargs.h"

#include "cli/co2settings.h"
#include "fleet/fleetreport.h"
#include "fleet/placeholders.h"
#include "link/devicelink.h"

#include <QRegularExpression>
#include <array>
#include <limits>

namespace {

// One row of the command table: the inclusive operand count range and the text that follows the
// command name in its usage line.
struct CommandSpec
{
    const char *name;
    int minOperands;
    int maxOperands;
    const char *operandNames; // for the usage line
};

// The queue holds 260 commands and its end mark.
constexpr int kMaxSendCommands = DeviceLink::kLastQueueIndex;

// findCommand searches this table in order, so each name must appear once; send's upper bound is
// the queue's last index.
constexpr std::array kCommands {
    CommandSpec {"ports", 0, 0, ""},
    CommandSpec {"send", 1, kMaxSendCommands, " CMD..."},
    CommandSpec {"read-all", 0, 0, ""},
    CommandSpec {"read-flash", 0, 0, ""},
    CommandSpec {"identify", 0, 0, ""},
    CommandSpec {"save", 1, 1, " FILE [--all-nonvol]"},
    CommandSpec {"load", 1, 1, " FILE [--dry-run] [--allow-unread]"},
    CommandSpec {"co2", 1, 3, " show | set NAME VALUE | calibrate [--yes]"},
    CommandSpec {"diag", 0, 0, ""},
    CommandSpec {"watch", 0, 0, " [--count N] [--interval MS]"},
    CommandSpec {"profiles", 1, 1, " FILE"},
    CommandSpec {"profile", 2, 2, " FILE N [--allow-missing] [--no-backup]"},
    CommandSpec {"firmware", 1, 1, " IMAGE [--no-logo] [--yes] [--resume BACKUP.cfg [--logo BACKUP.lgo]]"},
    CommandSpec {"diff", 1, 2, " FILE [FILE2] [--all]"},
    CommandSpec {"show", 1, 1, " FILE"},
    CommandSpec {"journal", 0, 0, " [--serial S] [--since DATE] [--json]"},
    CommandSpec {"restore", 1, 1, " FILE.cfg [--logo FILE.lgo] [--yes] [--other-unit]"},
};

// A whole number in a range, for --count and --interval.
bool takeNumber(const QString &text, int low, int high, int &value)
{
    // toInt fails on non-digits and on values beyond int, so those are rejected like out-of-range
    // ones; both bounds are inclusive, e.g. "0" fails --count (low 1) but passes --interval (low
    // 0).
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok || n < low || n > high)
        return false;
    value = n;
    return true;
}

// 86,400,000 ms, one day.
constexpr int kMaxIntervalMs = 24 * 60 * 60 * 1000;

// Returns a pointer into the static table, valid for the whole program, or null for an unknown
// name.
const CommandSpec *findCommand(const QString &name)
{
    for (const CommandSpec &entry : kCommands) {
        if (name == QLatin1String(entry.name))
            return &entry;
    }
    return nullptr;
}

// For save this gives "usage: kalvenor-cli [--port PORT] [--log FILE] save FILE [--all-nonvol]".
QString usageOf(const CommandSpec &entry)
{
    return QStringLiteral("usage: kalvenor-cli [--port PORT] [--log FILE] %1%2")
        .arg(QLatin1String(entry.name), QLatin1String(entry.operandNames));
}

// "--port X" or "--port=X"; advances i past the value.
bool takeValue(const QStringList &arguments, int &i, const QString &option, QString &value, QString &error)
{
    const QString &arg = arguments[i];
    if (arg.startsWith(option + QLatin1Char('='))) {
        value = arg.mid(option.size() + 1);
    } else if (i + 1 < arguments.size()) {
        value = arguments[++i];
    } else {
        error = QStringLiteral("%1 needs a value").arg(option);
        return false;
    }
    // Covers "--port=" as well as a following empty argument; both get the same message as a
    // missing value.
    if (value.isEmpty()) {
        error = QStringLiteral("%1 needs a value").arg(option);
        return false;
    }
    return true;
}

// Matching on the exact name or name plus '=' keeps "--ports" from being taken as "--port".
bool isOptionNamed(const QString &arg, const QString &option)
{
    return arg == option || arg.startsWith(option + QLatin1Char('='));
}

// Only called for co2, whose minimum of one operand guarantees operands.first() exists.
QString checkCo2Operands(const CliArgs &args, const CommandSpec &entry)
{
    const QString action = args.operands.first();
    const qsizetype n = args.operands.size();
    // --yes is rejected before the counts are looked at, so "co2 show --yes" fails on the option,
    // not the usage.
    if (args.yes && action != QLatin1String("calibrate"))
        return QStringLiteral("--yes is an option of co2 calibrate only");
    if ((action == QLatin1String("show") || action == QLatin1String("calibrate")) && n == 1)
        return {};
    // set needs exactly NAME and VALUE; the value check itself is left to co2cli::checkSetting.
    if (action == QLatin1String("set") && n == 3)
        return co2cli::checkSetting(args.operands[1], args.operands[2]);
    if (action == QLatin1String("set"))
        return QStringLiteral("usage: kalvenor-cli [--port PORT] [--log FILE] co2 set NAME VALUE (NAME: %1)")
            .arg(co2cli::settingNames().join(QStringLiteral(", ")));
    return usageOf(entry);
}

// Checks run in a fixed order and the first failure wins: operand count, then which command owns
// each option, then per-command operand content.
QString checkOperands(const CliArgs &args, const CommandSpec &entry)
{
    const int n = int(args.operands.size());
    if (n < entry.minOperands || n > entry.maxOperands) {
        // Only send gets a count message of its own; every other count error returns the usage
        // line.
        if (args.command == QLatin1String("send") && n > entry.maxOperands)
            return QStringLiteral("send takes at most %1 commands (the queue's size); %2 given")
                .arg(entry.maxOperands)
                .arg(n);
        return usageOf(entry);
    }
    if (args.allNonvol && args.command != QLatin1String("save"))
        return QStringLiteral("--all-nonvol is an option of save only");
    if (args.dryRun && args.command != QLatin1String("load"))
        return QStringLiteral("--dry-run is an option of load only");
    // From here co2 is settled entirely by checkCo2Operands.
    if (args.command == QLatin1String("co2"))
        return checkCo2Operands(args, entry);
    if (args.noLogo && args.command != QLatin1String("firmware"))
        return QStringLiteral("--no-logo is an option of firmware only");
    if (args.yes && args.command != QLatin1String("firmware") && args.command != QLatin1String("restore"))
        return QStringLiteral("--yes is an option of co2 calibrate, firmware and restore only");
    if (args.otherUnit && args.command != QLatin1String("restore"))
        return QStringLiteral("--other-unit is an option of restore only");
    if (!args.resume.isEmpty() && args.command != QLatin1String("firmware"))
        return QStringLiteral("--resume is an option of firmware only");
    // --logo is allowed for restore, or whenever --resume is given; --resume was already limited
    // to firmware above.
    if (!args.logo.isEmpty() && args.command != QLatin1String("restore") && args.resume.isEmpty())
        return QStringLiteral("--logo is an option of restore and of firmware --resume only");
    if ((args.countGiven || args.intervalGiven) && args.command != QLatin1String("watch"))
        return QStringLiteral("--count and --interval are options of watch only");
    if ((args.allowMissing || args.noBackup) && args.command != QLatin1String("profile"))
        return QStringLiteral("--allow-missing and --no-backup are options of profile only");
    // The count check has already required exactly two operands for profile, so operands[1]
    // exists.
    if (args.command == QLatin1String("profile")) {
        // Zero, or one to four digits with no leading zero: "7" and "1234" pass, "01", "12345" and
        // "-1" fail.
        static const QRegularExpression number(QStringLiteral("^(0|[1-9][0-9]{0,3})$"));
        if (!number.match(args.operands[1]).hasMatch())
            return QStringLiteral("'%1' is not a profile number (0, 1, 2, ... as kalvenor-cli profiles lists them)")
                .arg(args.operands[1]);
    }
    if (args.allowUnread && args.command != QLatin1String("load"))
        return QStringLiteral("--allow-unread is an option of load only");
    if (args.all && args.command != QLatin1String("diff"))
        return QStringLiteral("--all is an option of diff only");
    // With two files there is nothing to read from a controller, so a port alongside them is
    // refused.
    if (args.command == QLatin1String("diff") && n == 2 && (!args.port.isEmpty() || args.allPorts))
        return QStringLiteral("diff compares two files, or one file with the controller on --port, not both");
    if ((!args.serial.isEmpty() || !args.since.isEmpty() || args.json) && args.command != QLatin1String("journal"))
        return QStringLiteral("--serial, --since and --json are options of journal only");
    // Each send operand must pass checkCommandText; the first bad one is reported.
    if (args.command == QLatin1String("send")) {
        for (const QString &command : args.operands) {
            const QString problem = checkCommandText(command);
            if (!problem.isEmpty())
                return problem;
        }
    }
    return {};
}

// The commands that read or change a controller, which run on several
// ports at once.
bool runsOnSeveralPorts(const QString &command)
{
    static const QStringList names {QStringLiteral("identify"), QStringLiteral("save"), QStringLiteral("load"),
        QStringLiteral("restore"), QStringLiteral("firmware"), QStringLiteral("profile"), QStringLiteral("co2"),
        QStringLiteral("diag"), QStringLiteral("send"), QStringLiteral("read-all"), QStringLiteral("read-flash")};
    return names.contains(command);
}

// Called only after checkOperands found nothing, so the command and its operands are already
// valid.
QString checkPorts(const CliArgs &args)
{
    if (args.allPorts && !args.ports.isEmpty())
        return QStringLiteral("--all-ports and --port/--ports exclude each other");
    for (qsizetype i = 0; i < args.ports.size(); ++i) {
        // indexOf finds the first occurrence, so a later repeat differs from its index: for A,B,A
        // at i=2 indexOf gives 0 and "port A is given twice" is returned; comparison is exact and
        // case-sensitive.
        if (args.ports.indexOf(args.ports[i]) != i)
            return QStringLiteral("port %1 is given twice").arg(args.ports[i]);
    }
    // A run on one port needs none of the checks below.
    if (!args.onSeveralPorts())
        return {};
    if (args.command == QLatin1String("ports") || args.command == QLatin1String("profiles"))
        return {};
    if (!runsOnSeveralPorts(args.command))
        return QStringLiteral("%1 runs on one port at a time").arg(args.command);
    // calibrate on several ports cannot ask for confirmation, so --yes is required up front.
    if (args.command == QLatin1String("co2") && args.operands.value(0) == QLatin1String("calibrate") && !args.yes)
        return QStringLiteral("co2 calibrate on several ports asks nothing: give --yes");
    if (!args.report.isEmpty()) {
        if (const QString problem = fleetreport::checkPath(args.report); !problem.isEmpty())
            return problem;
    }
    if (!args.logFile.isEmpty()) {
        if (const QString problem = placeholders::check(args.logFile); !problem.isEmpty())
            return problem;
        // Each port needs its own log file, and the serial and product are not yet known when the
        // log opens.
        if (!args.logFile.contains(QLatin1String("{port}")) || args.logFile.contains(QLatin1String("{serial}"))
            || args.logFile.contains(QLatin1String("{product}")))
            return QStringLiteral("--log on several ports needs {port} in the file name (and no {serial} or "
                                  "{product}: the log starts before the controller is read)");
    }
    // A file operand may carry placeholders in several-port mode, and they must be valid ones.
    if (const int operand = args.fileOperand(); operand >= 0) {
        if (const QString problem = placeholders::check(args.operands.value(operand)); !problem.isEmpty())
            return problem;
    }
    return {};
}

} // namespace

// Several-port mode means more than one port, --all-ports, a --report, or a file operand with any
// placeholder; so one --port with a placeholder in save's file name still counts.
bool CliArgs::onSeveralPorts() const
{
    const int operand = fileOperand();
    return ports.size() > 1 || allPorts || !report.isEmpty()
        || (operand >= 0 && placeholders::hasAny(operands.value(operand)));
}

// Only these five commands have their file as operand 0; diff and show do not, and -1 also covers
// a missing operand.
int CliArgs::fileOperand() const
{
    if (command == QLatin1String("save") || command == QLatin1String("load") || command == QLatin1String("profile")
        || command == QLatin1String("firmware") || command == QLatin1String("restore"))
        return operands.isEmpty() ? -1 : 0;
    return -1;
}

// Returns empty for an acceptable command text: ":R01#" passes (length 5, ':' first, '#' last and
// only once, all printable ASCII).
QString checkCommandText(const QString &command)
{
    const auto bad = [&command](const char *why) {
        return QStringLiteral("'%1' is not a controller command: %2 (for example :R01#)")
            .arg(command, QLatin1String(why));
    };
    // The minimum of three leaves room for ':' , at least one character and '#', so ":#" is
    // refused.
    if (command.size() < 3 || !command.startsWith(QLatin1Char(':')) || !command.endsWith(QLatin1Char('#')))
        return bad("it begins with ':' and ends with '#'");
    for (qsizetype i = 0; i < command.size(); ++i) {
        const char16_t c = command[i].unicode();
        // 0x21 to 0x7E excludes the space and every control and non-ASCII character.
        if (c < 0x21 || c > 0x7E)
            return bad("only printable ASCII characters travel on the line");
        // A '#' anywhere but the end is refused, e.g. ":R#1#".
        if (c == u'#' && i != command.size() - 1)
            return bad("'#' ends a command, so it comes last and only once");
    }
    return {};
}

CliParse parseCliArgs(const QStringList &arguments)
{
    CliParse result;
    CliArgs &args = result.args;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &arg = arguments[i];
        // Help returns at once with no error and no command; any arguments after it are not looked
        // at.
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            args.help = true;
            return result;
        }
        if (isOptionNamed(arg, QStringLiteral("--port"))) {
            QString port;
            if (!takeValue(arguments, i, QStringLiteral("--port"), port, result.error))
                return result;
            // Repeated --port options and --ports lists all accumulate into one list, checked for
            // repeats later.
            args.ports.append(port);
        } else if (isOptionNamed(arg, QStringLiteral("--ports"))) {
            QString list;
            if (!takeValue(arguments, i, QStringLiteral("--ports"), list, result.error))
                return result;
            // Empty pieces are dropped, so "A,,B" gives A and B, while "," alone gives nothing and
            // is refused.
            const QStringList ports = list.split(QLatin1Char(','), Qt::SkipEmptyParts);
            if (ports.isEmpty()) {
                result.error = QStringLiteral("--ports needs a list of ports: A,B,C");
                return result;
            }
            args.ports.append(ports);
        } else if (arg == QLatin1String("--all-ports")) {
            args.allPorts = true;
        } else if (isOptionNamed(arg, QStringLiteral("--report"))) {
            if (!takeValue(arguments, i, QStringLiteral("--report"), args.report, result.error))
                return result;
        } else if (isOptionNamed(arg, QStringLiteral("--log"))) {
            if (!takeValue(arguments, i, QStringLiteral("--log"), args.logFile, result.error))
                return result;
        } else if (arg == QLatin1String("--all-nonvol")) {
            args.allNonvol = true;
        } else if (arg == QLatin1String("--dry-run")) {
            args.dryRun = true;
        } else if (arg == QLatin1String("--no-logo")) {
            args.noLogo = true;
        } else if (arg == QLatin1String("--yes")) {
            args.yes = true;
        } else if (isOptionNamed(arg, QStringLiteral("--count"))) {
            QString value;
            if (!takeValue(arguments, i, QStringLiteral("--count"), value, result.error))
                return result;
            // --count accepts 1 up to the largest int.
            if (!takeNumber(value, 1, std::numeric_limits<int>::max(), args.count)) {
                result.error = QStringLiteral("--count needs a whole number of rows, 1 or more");
                return result;
            }
            args.countGiven = true;
        } else if (isOptionNamed(arg, QStringLiteral("--interval"))) {
            QString value;
            if (!takeValue(arguments, i, QStringLiteral("--interval"), value, result.error))
                return result;
            if (!takeNumber(value, 0, kMaxIntervalMs, args.intervalMs)) {
                result.error = QStringLiteral("--interval needs milliseconds, 0 to %1").arg(kMaxIntervalMs);
                return result;
            }
            args.intervalGiven = true;
        } else if (arg == QLatin1String("--allow-missing")) {
            args.allowMissing = true;
        } else if (arg == QLatin1String("--no-backup")) {
            args.noBackup = true;
        } else if (isOptionNamed(arg, QStringLiteral("--logo"))) {
            if (!takeValue(arguments, i, QStringLiteral("--logo"), args.logo, result.error))
                return result;
        } else if (isOptionNamed(arg, QStringLiteral("--resume"))) {
            if (!takeValue(arguments, i, QStringLiteral("--resume"), args.resume, result.error))
                return result;
        } else if (arg == QLatin1String("--other-unit")) {
            args.otherUnit = true;
        } else if (arg == QLatin1String("--allow-unread")) {
            args.allowUnread = true;
        } else if (arg == QLatin1String("--all")) {
            args.all = true;
        } else if (isOptionNamed(arg, QStringLiteral("--serial"))) {
            if (!takeValue(arguments, i, QStringLiteral("--serial"), args.serial, result.error))
                return result;
        } else if (isOptionNamed(arg, QStringLiteral("--since"))) {
            if (!takeValue(arguments, i, QStringLiteral("--since"), args.since, result.error))
                return result;
        } else if (arg == QLatin1String("--json")) {
            args.json = true;
        } else if (arg.startsWith(QLatin1Char('-')) && arg.size() > 1) {
            result.error = QStringLiteral("unknown option %1 (see kalvenor-cli --help)").arg(arg);
            return result;
        } else if (args.command.isEmpty()) {
            // The first non-option word is the command even when options come before it.
            args.command = arg;
        } else {
            args.operands.append(arg);
        }
    }
    if (args.command.isEmpty()) {
        result.error = QStringLiteral("no command given (see kalvenor-cli --help)");
        return result;
    }
    const CommandSpec *entry = findCommand(args.command);
    if (!entry) {
        result.error = QStringLiteral("unknown command %1 (see kalvenor-cli --help)").arg(args.command);
        return result;
    }
    // value(0) yields an empty string when no port was given.
    args.port = args.ports.value(0);
    result.error = checkOperands(args, *entry);
    // Port checks run only if the operands passed, so at most one message is returned.
    if (result.error.isEmpty())
        result.error = checkPorts(args);
    return result;
}
