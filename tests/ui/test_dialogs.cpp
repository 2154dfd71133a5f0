/*
 * Checks how the tool's "description|patterns" filters become Qt file-dialog filters and default
 * suffixes. It then opens a real QFileDialog through WidgetDialogs::saveFileName, filling it in by
 * a queued callback, to confirm that a name typed without an extension gets the filter's suffix.
 */
#include "support/casename.h"
#include "support/qtprint.h"
#include "ui/dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

// --- the tool's filters in Qt's dialogs --------------------------------------

struct FilterCase
{
    const char *name;
    const char *toolFilter;
    const char *qtFilter;
    const char *defaultSuffix;
};

// Has no members of its own: each FilterCase row runs once through the TEST_P below.
class FilterTest : public ::testing::TestWithParam<FilterCase>
{
};

TEST_P(FilterTest, KeepsTheDescriptionAndOffersThePattern)
{
    const FilterCase &c = GetParam();
    // Worked example: "Logs|*.txt;*.log" puts the patterns in parentheses, separated by spaces,
    // giving "Logs (*.txt *.log)", and the suffix comes from the first pattern, "txt". "*.*" gives
    // no suffix, and text without "|" stays as it is.
    EXPECT_EQ(qtFilterFromToolFilter(QString::fromUtf8(c.toolFilter)), QString::fromUtf8(c.qtFilter));
    EXPECT_EQ(defaultSuffixOfToolFilter(QString::fromUtf8(c.toolFilter)), QString::fromUtf8(c.defaultSuffix));
}

INSTANTIATE_TEST_SUITE_P(Filters, FilterTest,
    ::testing::Values(FilterCase {"save configuration", "Sensor Config files{*.cfg)|*.cfg",
                          "Sensor Config files{*.cfg) (*.cfg)", "cfg"},
        FilterCase {"open configuration", "Config files{*.cfg)|*.cfg", "Config files{*.cfg) (*.cfg)", "cfg"},
        FilterCase {"logo", "Logo definition files{*.lgo)|*.lgo", "Logo definition files{*.lgo) (*.lgo)", "lgo"},
        FilterCase {"two patterns take the first", "Logs|*.txt;*.log", "Logs (*.txt *.log)", "txt"},
        FilterCase {"any file has no suffix", "All files|*.*", "All files (*.*)", ""},
        FilterCase {"no pattern", "Anything", "Anything", ""}),
    ByCaseName());

// --- the save dialog --------------------------------------------------------

TEST(SaveDialog, NameTypedWithoutExtensionGetsTheFiltersOne)
{
    // A configuration saved as "unit1" would not show in the Open dialog,
    // which lists *.cfg only.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct
    {
        const char *typed;
        const char *expected;
    } cases[] = {{"unit1", "unit1.cfg"}, {"unit2.cfg", "unit2.cfg"}};
    for (const auto &c : cases) {
        // The zero-delay timer is queued before saveFileName opens its modal loop, so it fires
        // inside that loop while the dialog is the active modal widget. The references to c and
        // dir stay valid because saveFileName returns only after the dialog closes.
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            // Stops an overwrite question from appearing over the dialog and blocking the scripted
            // accept.
            dialog->setOption(QFileDialog::DontConfirmOverwrite);
            dialog->setDirectory(dir.path());
            dialog->selectFile(QString::fromUtf8(c.typed));
            // Calls the accept slot by name, as if OK had been pressed.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        WidgetDialogs dialogs;
        // "unit1" must come back as "unit1.cfg", and "unit2.cfg" must come back unchanged rather
        // than with a second suffix.
        EXPECT_EQ(dialogs.saveFileName(nullptr, QStringLiteral("Sensor Config files{*.cfg)|*.cfg")),
            dir.filePath(QString::fromUtf8(c.expected)))
            << c.typed;
    }
}
