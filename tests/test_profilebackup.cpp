/*
 * Checks the profile file text that profileOfRegisters builds from controller registers, and the
 * two files writeProfileChangeBackup writes before a profile change. The built text is read back
 * with profilefile::readProfile to show that each register value survives the round trip. Values
 * the format cannot carry come back as missing keys. The backup tests write into a temporary
 * folder.
 */
#include "files/profilebackup.h"
#include "files/profilefile.h"
#include "link/registers.h"
#include "support/qtprint.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A KALVENOR 500 as the simulated controller reports it, with trims set.
RegisterTables controller()
{
    RegisterTables t;
    // Register 01 is 0x1000D02A. In a profile file its bytes appear lowest first, as 2AD00010.
    t.RTable[0x01] = 0x1000D02A;
    t.RTable[0x03] = 0x4B0004D2; // K-1234
    t.RTable[0x04] = 0x00000001;
    t.RTable[0x05] = 0x4E455242; // "BREN"
    t.RTable[0x06] = 0x4B52414D; // "MARK"
    t.RTable[0x0D] = 0x35564151; // "QAV5"
    t.RTable[0x0E] = 0x00000030; // "0"
    t.RTable[0x1A] = 0x3F800000; // 1
    t.RTable[0x1D] = int32_t(0xBE800000); // -0.25
    t.RTable[0x1E] = 0x3DCCCCCD; // 0.1 as a single
    t.RTable[0x1F] = 0x04040404;
    t.RTable[0x20] = 0x00020202;
    return t;
}

} // namespace

TEST(ProfileOfRegisters, HoldsTheProfileValuesAsAProfileFile)
{
    // Every line ends in CR LF. Hex keys list the four bytes lowest first, so register 04 = 1
    // gives oem=01000000 and 0x00020202 gives filters2=02020200. coeff_A comes from register 1E,
    // coeff_B from 1D and coeff_C from 1A, each printed as a decimal number, with 0x3DCCCCCD
    // printed as 0.1.
    EXPECT_EQ(profileOfRegisters(controller(), QStringLiteral("Before the change of K-1234_20261213-041500")),
        QByteArray("[profile_0]\r\n"
                   "name=Before the change of K-1234_20261213-041500\r\n"
                   "cfg=2AD00010\r\n"
                   "modelname=QAV50\r\n"
                   "vendorname=BRENMARK\r\n"
                   "oem=01000000\r\n"
                   "filters1=04040404\r\n"
                   "filters2=02020200\r\n"
                   "coeff_A=0.1\r\n"
                   "coeff_B=-0.25\r\n"
                   "coeff_C=1\r\n"));
}

// Applying the file writes exactly the registers it was made from.
TEST(ProfileOfRegisters, ReadsBackToTheSameRegisterValues)
{
    RegisterTables t = controller();
    t.RTable[0x1E] = 0x00000001; // the smallest subnormal single
    t.RTable[0x07] = 0x20202020; // trailing blanks of the vendor name are kept
    t.RTable[0x0E] = 0x34333230; // "0234"
    t.RTable[0x0F] = 0x00FC6C6C; // "llü": eleven characters in all
    const profilefile::Profile profile = profilefile::readProfile(profileOfRegisters(t, QStringLiteral("x")), 0);
    ASSERT_TRUE(profile.cfg.has_value());
    EXPECT_EQ(*profile.cfg, t.RTable[0x01]);
    EXPECT_EQ(profile.oem, t.RTable[0x04]);
    // Vendor name entries 0 and 1 come from registers 05 and 06 and entry 2 from the blanks placed
    // in 07. The rest are 0 because controller() leaves 08 to 0C unset.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(profile.vendorName[i], i == 2 ? t.RTable[0x07] : (i < 2 ? t.RTable[0x05 + i] : 0)) << i;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(profile.modelName[i], t.RTable[0x0D + i]) << i;
    // Even the smallest subnormal keeps its exact bit pattern through the decimal text.
    EXPECT_EQ(profile.coeffA, 0x00000001);
    EXPECT_EQ(profile.coeffB, t.RTable[0x1D]);
    EXPECT_EQ(profile.coeffC, t.RTable[0x1A]);
    EXPECT_EQ(profile.filters1, t.RTable[0x1F]);
    EXPECT_EQ(profile.filters2, t.RTable[0x20]);
}

TEST(ProfileOfRegisters, WhatTheFormatCannotCarryIsLeftToTheMissingKeyPrompt)
{
    RegisterTables t = controller();
    t.RTable[0x0D] = 0x0000415B; // "[A"
    t.RTable[0x1A] = 0x7FC00000; // not a number
    const profilefile::Profile profile = profilefile::readProfile(profileOfRegisters(t, QStringLiteral("x")), 0);
    // A "[" in the model name and a NaN trim come back as missing ModelName and CoeffC, listed in
    // key order. Nothing in the file's values stands in for them.
    EXPECT_EQ(profile.missing, (QList<profilefile::Key> {profilefile::Key::ModelName, profilefile::Key::CoeffC}));
}

TEST(ProfileChangeBackup, WritesTheConfigurationAndTheOldProfileSideBySide)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString error;
    // On success the configuration file path comes first and the profile file path second; on
    // failure error carries the reason.
    const QStringList paths = writeProfileChangeBackup(controller(), dir.path(), &error);
    ASSERT_EQ(paths.size(), 2) << error.toStdString();
    const QFileInfo config(paths[0]);
    const QFileInfo profile(paths[1]);
    EXPECT_EQ(config.suffix(), QLatin1String("cfg"));
    EXPECT_EQ(profile.suffix(), QLatin1String("pro"));
    EXPECT_EQ(config.completeBaseName(), profile.completeBaseName());
    // The shared base name starts with the serial number K-1234, taken from register 03, followed
    // by an underscore.
    EXPECT_TRUE(config.fileName().startsWith(QLatin1String("K-1234_")));
    QFile file(paths[1]);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The .pro file holds exactly one profile, named after the shared base name.
    EXPECT_EQ(profilefile::profileNames(file.readAll()),
        QStringList {QStringLiteral("Before the change of %1").arg(config.completeBaseName())});
}

TEST(ProfileChangeBackup, AFolderThatCannotBeMadeSaysWhy)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A plain file sits where a folder is needed, so the backups folder beneath it cannot be
    // created.
    const QString blocker = dir.filePath(QStringLiteral("file"));
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QString error;
    // Failure shows as an empty path list, with the reason left in error.
    EXPECT_TRUE(writeProfileChangeBackup(controller(), blocker + QStringLiteral("/backups"), &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
}
