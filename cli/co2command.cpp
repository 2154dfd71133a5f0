/*
 * Runs the co2 command against one controller. It first reads register 01 in an ordinary sequence
 * and refuses a controller without the CO2 flag. Then a Co2Run puts the controller into the sensor
 * pass-through for the rest of the command. It records every value the sensor reports in a map by
 * field, and it spins a local event loop in waitFor until a condition holds, the time runs out, a
 * stop signal arrives or the port fails. show, set and calibrate are built from these waits, and
 * the Co2Run destructor leaves the pass-through and closes the port on every return path.
 */
#include "app/waitloop.h"
#include "cli/co2settings.h"
#include "cli/commands.h"

#include "app/stopsignals.h"
#include "app/stringtable.h"
#include "cli/clisession.h"
#include "cli/console.h"
#include "cli/exitcode.h"
#include "co2/co2page.h"
#include "co2/co2protocol.h"
#include "co2/co2values.h"
#include "device/registermap.h"
#include "link/commands.h"

#include <QTextStream>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <map>
#include <optional>

using namespace std::chrono_literals;
using co2::Field;

namespace {

// The read sequence takes 18 steps of 100 ms; the replies follow within a
// few of them.
constexpr auto kReadWait = 5s;
// Extra time for replies that trail the page's read sequence, and the whole wait for a single read
// such as the threshold or a read-back after a write.
constexpr auto kReplyGrace = 1500ms;
// Level lines come in stream mode, about one a second.
constexpr auto kLevelWait = 3s;
// The controller switches to the pass-through before the sensor hears us.
constexpr auto kModeSettle = 100ms;

// The page's captions in English, by string ID; 0: the page's fixed caption.
struct Row
{
    Field field;
    int16_t text;
    const char *fixed;
};

// The order here is the order printed, and these eight rows are what missing() checks.
// Field::Level is not among them, so it is printed on its own and never counted as missing.
constexpr Row kRows[] = {
    {Field::Filter, 0, "Filter"},
    {Field::Ambient, 10008, nullptr},
    {Field::InitialInterval, 10009, nullptr},
    {Field::Interval, 10011, nullptr},
    {Field::Concentration, 10012, nullptr},
    {Field::AutoCalStatus, 10013, nullptr},
    {Field::Proportion, 0, "AutoCalibration Proportion"},
    {Field::Threshold, 0, "AutoCalibration Threshold"},
};

// A nonzero ID takes the built-in string table text; ID 0 takes the fixed Latin-1 caption.
QString caption(const Row &row)
{
    return row.text ? stringtable::BuiltInText(row.text) : QString::fromLatin1(row.fixed);
}

QString captionOf(Field field)
{
    for (const Row &row : kRows) {
        if (row.field == field)
            return caption(row);
    }
    // Any field without a row, such as Field::Level, gets this caption.
    return stringtable::BuiltInText(10015); // "Current CO2 Level"
}

struct Target
{
    int button;
    Field field;
};

Target targetOf(const QString &name)
{
    static const std::map<QString, Target> targets = {
        {QStringLiteral("filter"), {Co2Page::WriteFilter, Field::Filter}},
        {QStringLiteral("ambient"), {Co2Page::WriteAmbient, Field::Ambient}},
        {QStringLiteral("initial-days"), {Co2Page::WriteInitialInterval, Field::InitialInterval}},
        {QStringLiteral("interval-days"), {Co2Page::WriteInterval, Field::Interval}},
        {QStringLiteral("concentration"), {Co2Page::WriteConcentration, Field::Concentration}},
        {QStringLiteral("autocal"), {Co2Page::WriteStatus, Field::AutoCalStatus}},
        {QStringLiteral("proportion"), {Co2Page::WriteProportion, Field::Proportion}},
        {QStringLiteral("threshold"), {Co2Page::WriteThreshold, Field::Threshold}},
    };
    // map::at throws std::out_of_range for a name outside these eight, so callers must pass one of
    // them.
    return targets.at(name);
}

// The pass-through for one command: on while it lives, and left whatever
// ends the command (done, an error, a stop signal, a lost line), since a
// controller left in it answers none of its own commands. A value whose
// high byte is out is made whole before the leave (Co2Page::leave).
class Co2Run : public QObject
{
public:
    Co2Run(CliSession &session, StopSignals *stop)
        : m_session(session)
        , m_page(session.link())
        , m_stop(stop)
    {
        m_page.setRealTimers(true);
        // A later report of a field overwrites the earlier one, so seen() always gives the newest
        // value.
        connect(&m_page.passThrough(), &Co2PassThrough::updated, this,
            [this](const co2::Update &u) { m_seen[u.field] = u.value; });
        connect(&session.link(), &DeviceLink::portProblem, this, [this](const QString &why) {
            // Only the first port problem's reason is kept; interrupted() treats any kept reason
            // as a lost line.
            if (m_lost.isEmpty())
                m_lost = why;
        });
    }

    ~Co2Run() override
    {
        // The leave runs before the port closes, so whatever leave sends can still go out on the
        // line.
        m_page.leave();
        m_session.link().closePort();
    }

    Co2Page &page() { return m_page; }
    std::optional<int> seen(Field field) const
    {
        const auto it = m_seen.find(field);
        return it == m_seen.end() ? std::nullopt : std::optional<int>(it->second);
    }
    // After forget(), seen() is empty until the sensor reports the field again, so a wait cannot
    // be satisfied by a value read before a write.
    void forget(Field field) { m_seen.erase(field); }

    // Runs the event loop until done() holds or the time is up; false when
    // the run must end (stopped, or the line went away).
    bool waitFor(const std::function<bool()> &done, std::chrono::milliseconds deadline)
    {
        if (interrupted())
            return false;
        // This check runs before the loop starts, because a condition that already holds would
        // emit no signal to end the loop.
        if (done())
            return true;
        WaitLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, &loop, &WaitLoop::quit);
        const auto check = [&] {
            if (done() || interrupted())
                loop.quit();
        };
        // Every page signal, a port problem or a stop request re-checks the condition; the
        // single-shot timer ends the loop at the deadline.
        connect(&m_page, &Co2Page::fieldsChanged, &loop, check);
        connect(&m_page, &Co2Page::readFinished, &loop, check);
        connect(&m_page, &Co2Page::writeFinished, &loop, check);
        connect(&m_session.link(), &DeviceLink::portProblem, &loop, check);
        if (m_stop)
            connect(m_stop, &StopSignals::stopRequested, &loop, check);
        timer.start(deadline);
        loop.exec();
        // A deadline that passes with done() still false also returns true, so callers test their
        // condition again themselves.
        return !interrupted();
    }
    void pause(std::chrono::milliseconds time)
    {
        // The condition never holds, so this waits the full time unless the run is interrupted.
        waitFor([] { return false; }, time);
    }

    // Enters the pass-through, reads every setting (the threshold with a read
    // of its own: the page's sequence leaves it out) and waits for a level.
    bool readAll()
    {
        // Each waitFor below returns false only when interrupted; a step that times out still goes
        // on to the next one.
        m_page.enter();
        if (!waitFor([this] { return !m_page.readRunning(); }, kReadWait))
            return false;
        if (!waitFor([this] { return missing(false).isEmpty(); }, kReplyGrace))
            return false;
        Co2PassThrough &pass = m_page.passThrough();
        // The threshold is read between modeCommand(false) and modeCommand(true), and kModeSettle
        // passes before the read goes out.
        pass.Co2Send(co2::modeCommand(false));
        pause(kModeSettle);
        pass.Co2Send(co2::readParamCommand(co2::kThresholdHigh));
        if (!waitFor([this] { return seen(Field::Threshold).has_value(); }, kReplyGrace))
            return false;
        pass.Co2Send(co2::modeCommand(true));
        return waitFor([this] { return seen(Field::Level).has_value(); }, kLevelWait);
    }

    // The settings that did not come back.
    QStringList missing(bool withThreshold) const
    {
        QStringList out;
        for (const Row &row : kRows) {
            // Without the threshold, the check matches what the page's own read sequence asks for.
            if ((withThreshold || row.field != Field::Threshold) && !seen(row.field))
                out << caption(row);
        }
        return out;
    }

    bool interrupted() const { return (m_stop && m_stop->received()) || !m_lost.isEmpty(); }
    int interruptedExit()
    {
        // Left before anything is printed: after a hang-up the terminal may
        // be gone.
        m_page.leave();
        if (!m_lost.isEmpty()) {
            console::err(QStringLiteral("connection lost: %1").arg(m_lost));
            return kExitNoAnswer;
        }
        console::err(QStringLiteral("stopped; the controller was told to leave the CO2 pass-through"));
        return kExitInterrupted;
    }

private:
    CliSession &m_session;
    Co2Page m_page;
    StopSignals *m_stop;
    std::map<Field, int> m_seen;
    QString m_lost;
};

// Gives "-" for a field never reported. Interval, for example, gives co2::daysOf of the raw value
// followed by the raw value. The initial interval needs the Interval value too and shows "-" days
// without it.
QString valueText(const Co2Run &run, Field field)
{
    const std::optional<int> v = run.seen(field);
    if (!v)
        return QStringLiteral("-");
    const QString n = QString::number(*v);
    switch (field) {
    case Field::Level:
    case Field::Ambient:
    case Field::Concentration:
    case Field::Threshold:
        return n + QStringLiteral(" ppm");
    case Field::Interval:
        return QStringLiteral("%1 days (raw %2)").arg(co2::daysOf(*v)).arg(*v);
    case Field::InitialInterval: {
        const std::optional<int> interval = run.seen(Field::Interval);
        const QString days
            = interval ? QString::number(co2::initialDaysOf(*v, QString::number(*interval))) : QStringLiteral("-");
        return QStringLiteral("%1 days (raw %2)").arg(days).arg(*v);
    }
    case Field::AutoCalStatus:
        // The built-in text is one of two string IDs, chosen by co2::autoCalEnabled on the raw
        // status.
        return QStringLiteral("%1 (%2)").arg(stringtable::BuiltInText(co2::autoCalEnabled(*v) ? 3005 : 3006)).arg(*v);
    default:
        return n;
    }
}

void printSettings(const Co2Run &run)
{
    console::out(captionOf(Field::Level) + QStringLiteral(": ") + valueText(run, Field::Level));
    for (const Row &row : kRows)
        console::out(caption(row) + QStringLiteral(": ") + valueText(run, row.field));
}

// Register 01 must carry the CO2 flag: a controller without the sensor has
// nothing to pass through to.
int checkSensor(CliSession &session)
{
    const SequenceResult result
        = session.run([](DeviceLink &link) { link.loadQueue({commands::MakeReadR(regmap::kProductConfig)}, 1); },
            QStringLiteral("co2"));
    const int code = CliSession::reportIncomplete(result);
    if (code != kExitOk)
        return code;
    // The sequence has just stored register 01 in the link's tables, and the flag is tested there.
    if (!regmap::hasFeature(session.link().tables.RTable[regmap::kProductConfig], regmap::Co2)) {
        console::err(QStringLiteral("this controller has no CO2 sensor (register 01 has no CO2 flag)"));
        return kExitUsage;
    }
    return kExitOk;
}

int runShow(Co2Run &run)
{
    const bool read = run.readAll();
    if (run.interrupted())
        return run.interruptedExit();
    printSettings(run);
    // The threshold counts here, and the settings that did arrive have already been printed above.
    const QStringList missing = run.missing(true);
    if (!missing.isEmpty()) {
        console::err(QStringLiteral("the CO2 sensor did not report: %1").arg(missing.join(QStringLiteral(", "))));
        return kExitNoAnswer;
    }
    if (!read)
        console::err(QStringLiteral("no CO2 level line arrived (the sensor streams its level in stream mode)"));
    return kExitOk;
}

// What the read-back must show for the value written.
bool confirms(const QString &name, int written, int shown)
{
    // autocal is written as 1 or 0. For 1, any value co2::autoCalEnabled accepts confirms it; for
    // 0, only exactly 0 does.
    if (name == QLatin1String("autocal"))
        return written == 1 ? co2::autoCalEnabled(shown) : shown == 0;
    return shown == written;
}

int runSet(Co2Run &run, const QString &name, const QString &value)
{
    // Everything is read first, so the typed fields start from the sensor's current values and
    // Interval is known.
    run.readAll();
    if (run.interrupted())
        return run.interruptedExit();
    const Target target = targetOf(name);
    Co2Fields typed = run.page().fields();
    switch (target.button) {
    case Co2Page::WriteFilter:
        typed.CO2Text1 = value;
        break;
    case Co2Page::WriteAmbient:
        typed.CO2Text2 = value;
        break;
    case Co2Page::WriteInitialInterval:
        typed.CO2Text8 = value;
        break;
    case Co2Page::WriteInterval:
        typed.CO2Text9 = value;
        break;
    case Co2Page::WriteConcentration:
        typed.CO2Text6 = value;
        break;
    case Co2Page::WriteStatus:
        // Any value other than "on" writes 0.
        typed.CO2Combo1 = value == QLatin1String("on") ? 1 : 0;
        break;
    case Co2Page::WriteProportion:
        typed.CO2Text10 = value;
        break;
    case Co2Page::WriteThreshold:
        typed.CO2Text11 = value;
        break;
    }
    // This check comes before the click, so nothing is written when the interval the initial
    // interval depends on is unknown.
    if (target.button == Co2Page::WriteInitialInterval && !run.seen(Field::Interval)) {
        console::err(QStringLiteral("the CO2 sensor did not report its calibration interval, which the initial "
                                    "interval is counted from; nothing was written"));
        return kExitNoAnswer;
    }

    // Forgetting the old value first means only a read-back after this write can confirm it.
    run.forget(target.field);
    const Co2ButtonResult result = run.page().CO2Button_Click(target.button, typed);
    if (!result.acted) {
        console::err(QStringLiteral("%1 %2 cannot be written").arg(name, value));
        return kExitUsage;
    }
    // For the other targets, result.value is what was actually written, which can be a limited
    // value rather than the typed one.
    const int written = target.button == Co2Page::WriteStatus ? typed.CO2Combo1 : result.value;
    if (result.limited) {
        // The two interval fields are written as raw values, so the message labels the substitute
        // as raw.
        const bool raw = target.field == Field::Interval || target.field == Field::InitialInterval;
        console::err(QStringLiteral("%1 %2 is out of range; %3 was written instead")
                         .arg(name, value, raw ? QStringLiteral("raw %1").arg(written) : QString::number(written)));
    }
    const auto confirmed = [&] {
        const std::optional<int> shown = run.seen(target.field);
        return shown && confirms(name, written, *shown) && !run.page().writeRunning();
    };
    // The first wait ends once the write is confirmed or the page has neither a write nor a read
    // running; the second gives a trailing read-back kReplyGrace more.
    run.waitFor([&] { return confirmed() || (!run.page().writeRunning() && !run.page().readRunning()); }, kReadWait);
    if (!confirmed())
        run.waitFor(confirmed, kReplyGrace);
    if (run.interrupted())
        return run.interruptedExit();
    if (!confirmed()) {
        const std::optional<int> shown = run.seen(target.field);
        console::err(QStringLiteral("the CO2 sensor did not confirm %1: %2")
                         .arg(captionOf(target.field),
                             shown ? QStringLiteral("it reports %1").arg(valueText(run, target.field))
                                   : QStringLiteral("no read-back arrived")));
        return kExitNoAnswer;
    }
    console::out(captionOf(target.field) + QStringLiteral(": ") + valueText(run, target.field));
    return kExitOk;
}

bool confirmCalibration()
{
    // The question goes to standard error, so standard output carries only results.
    std::fputs("Calibrate the CO2 sensor to the ambient concentration now? [y/N] ", stderr);
    std::fflush(stderr);
    QTextStream in(stdin);
    const QString answer = in.readLine().trimmed().toLower();
    // Only "y" or "yes", in any case and trimmed, counts as yes; an empty line or end of input
    // means no.
    return answer == QLatin1String("y") || answer == QLatin1String("yes");
}

int runCalibrate(Co2Run &run)
{
    // Calibration enters the pass-through mode directly without reading the settings, then lets
    // kModeSettle pass before G is sent.
    run.page().passThrough().Co2EnterMode();
    run.pause(kModeSettle);
    if (run.interrupted())
        return run.interruptedExit();
    // Forgetting the level means the level printed below comes from after the calibration was
    // sent.
    run.forget(Field::Level);
    run.page().CO2Button_Click(Co2Page::Calibrate);
    console::out(QStringLiteral("Calibration to the ambient concentration was sent (G)."));
    run.waitFor([&] { return run.seen(Field::Level).has_value(); }, kLevelWait);
    if (run.interrupted())
        return run.interruptedExit();
    if (run.seen(Field::Level))
        console::out(captionOf(Field::Level) + QStringLiteral(": ") + valueText(run, Field::Level));
    return kExitOk;
}

} // namespace

int runCo2(CliSession &session, const QStringList &operands, bool yes)
{
    const QString action = operands.value(0);
    // Confirmation is asked before the port is touched, so a refusal sends nothing at all.
    if (action == QLatin1String("calibrate") && !yes && !confirmCalibration()) {
        console::err(QStringLiteral("not confirmed; nothing was sent (--yes skips the question)"));
        return kExitUsage;
    }
    // install may return null; every use of stop below checks for that.
    StopSignals *stop = StopSignals::install(&session);
    const int sensor = checkSensor(session);
    if (sensor != kExitOk)
        return sensor;
    if (stop && stop->received())
        return kExitInterrupted;

    // The sensor check comes before this, so the pass-through is never entered on a controller
    // without the sensor; run's destructor leaves it and closes the port whichever branch returns.
    Co2Run run(session, stop);
    if (action == QLatin1String("show"))
        return runShow(run);
    if (action == QLatin1String("set"))
        return runSet(run, operands.value(1), operands.value(2));
    // Any action other than show or set runs the calibration.
    return runCalibrate(run);
}
