/*
 * Implements the diag command in two session runs, made in order. The first fills a
 * DiagnosticsPage and prints reset cause, processor, ADC limits, features, identity and debug
 * flags. The second queues the debug-data commands and prints one line per debug register from
 * link.tables. Each run must report complete before anything from it is printed, so a partial read
 * ends the command with that run's exit code.
 */
#include "cli/commands.h"

#include "app/stringtable.h"
#include "cli/clisession.h"
#include "cli/console.h"
#include "cli/exitcode.h"
#include "device/debugtools.h"
#include "device/diagnostics.h"
#include "device/navigation.h"
#include "device/registermap.h"
#include "link/codec.h"

namespace {

QString orUnknown(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("unknown") : text;
}

void printDiagnostics(const DiagnosticsPage &page, const RegisterTables &tables)
{
    const DiagnosticsView &v = page.view();
    // The reset cause comes from StatusFlags in the tables the read filled, not from the page's
    // view; the caption and the raw number are both printed.
    const int cause = regmap::resetCause(tables.StatusFlags);
    console::out(QStringLiteral("Reset cause: %1 (%2)").arg(orUnknown(regmap::resetCauseCaption(cause))).arg(cause));
    console::out(QStringLiteral("Processor: ") + orUnknown(v.processor));
    console::out(QStringLiteral("Chip word: ") + v.chipWord);
    console::out(QStringLiteral("SPI Rate: ") + v.TextSpi);
    // The four names pair with v.Text2[0] to v.Text2[3] in this order.
    const char *const limitNames[] = {"ADC Min_X", "ADC Max_X", "ADC Min_Y", "ADC Max_Y"};
    for (int i = 0; i < 4; ++i)
        console::out(QStringLiteral("%1: %2").arg(QLatin1String(limitNames[i]), v.Text2[i]));

    const ProductConfigFields &f = page.productConfig();
    QStringList features;
    for (int bit = 0; bit < regmap::kFeatureCount; ++bit) {
        if (f.CheckProfile[bit])
            features << regmap::featureCaption(bit);
    }
    console::out(QStringLiteral("Features: ") + features.join(QStringLiteral(", ")));
    console::out(QStringLiteral("AppId: ") + regmap::appIdCaption(f.ComboApp));
    console::out(QStringLiteral("VendorId: ") + f.TextVendor);
    console::out(QStringLiteral("Vendor: ") + f.TextVendorName);
    console::out(QStringLiteral("Product: ") + f.TextProduct);

    QStringList flags;
    for (int bit = 0; bit < debugtools::kFlagCount; ++bit) {
        if (page.debugFlags()[bit])
            flags << debugtools::flagCaption(bit);
    }
    // The word is copied before SwapLong, so the shared tables keep their stored byte order; only
    // the copy is swapped for HexLong.
    int32_t word = tables.HWTestFlags;
    codec::SwapLong(word);
    console::out(
        QStringLiteral("Debug flags: %1 (%2)")
            .arg(codec::HexLong(word), flags.isEmpty() ? QStringLiteral("none") : flags.join(QStringLiteral(", "))));
}

} // namespace

int runDiag(CliSession &session)
{
    DeviceLink &link = session.link();
    Navigation nav(link, stringtable::BuiltInText);
    DiagnosticsPage page(link, nav);

    const SequenceResult read = session.run([&](DeviceLink &) { page.DiagnosticsRead(); }, QStringLiteral("diag"));
    // A display from values that were not read would describe another
    // controller, or none: the page too keeps its old values then.
    int code = CliSession::reportIncomplete(read);
    if (code != kExitOk)
        return code;
    // Fill runs only after a complete read, so the view shows the values just read rather than
    // older ones.
    page.DiagnosticsFill();
    printDiagnostics(page, link.tables);

    const SequenceResult debug = session.run(
        [](DeviceLink &l) {
            const QStringList commands = debugtools::debugDataCommands();
            // The whole list is queued at once, with its own size as the count.
            l.loadQueue(commands, int(commands.size()));
        },
        QStringLiteral("debug data"));
    code = CliSession::reportIncomplete(debug);
    if (code != kExitOk)
        return code;
    const QStringList lines = debugtools::debugDataLines(link.tables);
    for (int k = 0; k < lines.size(); ++k) {
        // lines[k] belongs to the register k places after kDDebugFirst.
        const int index = regmap::kDDebugFirst + k;
        // D 0A is the SPI rate and D 0F holds nothing: not debug data.
        if (index != regmap::kDSpiRate && index <= regmap::kDDebugLast)
            console::out(QStringLiteral("Debug data ") + lines[k]);
    }
    return kExitOk;
}
