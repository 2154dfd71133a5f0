#include "support/casename.h"
#include "support/windowfixture.h"
#include "ui/connectionbar.h"
#include "ui/diagnosticsframe.h"
#include "ui/pagearea.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

struct LossCase
{
    const char *name;
    // What the controller on the line does from the next command on.
    void (*fault)(SimOptions &);
    const char *says; // in the bar
};

const LossCase kLossCases[] = {
    {"port_hangs_up", [](SimOptions &o) { o.hangUpAfter = 1; }, "The simulated controller hung up."},
    {"controller_falls_silent", [](SimOptions &o) { o.silentFrom = 1; }, "No answer from the controller on SIMULATOR."},
};

} // namespace

class ConnectionLossTest : public WindowFixture, public ::testing::WithParamInterface<LossCase>
{
};

// Both polls run on the diagnostics page when the controller goes away: the
// bar says so with what to do, the boxes are cleared, the values and the
// identity are greyed; the bar goes when a controller answers again.
TEST_P(ConnectionLossTest, PollsStopAndTheBarShowsUntilAControllerAnswers)
{
    open();
    clickTab(5);
    ASSERT_TRUE(waitIdle());
    auto *bar = child<ConnectionBar>(QStringLiteral("ConnectionBar"));
    auto *pollA2D = child<QCheckBox>(QStringLiteral("CheckPollA2D"));
    auto *pollTemps = child<QCheckBox>(QStringLiteral("CheckPollTemps"));
    auto *ambient = child<QLineEdit>(QStringLiteral("Text1_22"));
    auto *identity = child<QGroupBox>(QStringLiteral("Frame20"));
    EXPECT_FALSE(bar->isVisible());

    pollA2D->click();
    pollTemps->click();
    ASSERT_TRUE(pumpUntil([&] { return !ambient->text().isEmpty(); }));
    const QString lastValue = ambient->text();

    SimOptions faulty = simOptions;
    GetParam().fault(faulty);
    sim->swapController(faulty);

    ASSERT_TRUE(pumpUntil([&] { return bar->isVisible(); })) << "no bar";
    EXPECT_TRUE(bar->text().startsWith(QString::fromUtf8(GetParam().says))) << bar->text().toStdString();
    EXPECT_TRUE(bar->text().contains(QStringLiteral("Read"))) << "says what to do";
    EXPECT_FALSE(pollA2D->isChecked());
    EXPECT_FALSE(pollTemps->isChecked());
    EXPECT_FALSE(session->diagnostics.pollA2D() || session->diagnostics.pollTemps());
    EXPECT_FALSE(ambient->isEnabled()) << "a value from before the loss looks current";
    EXPECT_EQ(ambient->text(), lastValue);
    EXPECT_FALSE(identity->isEnabled());
    EXPECT_FALSE(identity->title().isEmpty()) << "the identity is not marked as not current";

    // Nothing is sent any more once the pass under way has ended.
    ASSERT_TRUE(pumpUntil([this] { return !session->link.isRunning(); }));
    const size_t quiet = sim->record().size();
    pumpFor(std::chrono::milliseconds(400));
    EXPECT_EQ(sim->record().size(), quiet) << "a poll goes on";

    sim->swapController(simOptions);
    child<QPushButton>(QStringLiteral("ConnectionBarRead"))->click();
    ASSERT_TRUE(pumpUntil([&] { return !bar->isVisible(); })) << "the bar stays though the controller answers";
    EXPECT_TRUE(ambient->isEnabled());
    EXPECT_TRUE(identity->isEnabled());
    EXPECT_TRUE(identity->title().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Window, ConnectionLossTest, ::testing::ValuesIn(kLossCases), ByCaseName());
