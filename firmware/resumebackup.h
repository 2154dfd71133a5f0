#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

struct RegisterTables;

// The backup a resumed update writes back after flashing a controller that
// an earlier update left in its boot loader. The controller cannot be read
// then, so the backup must hold every register 00..FF.
struct ResumeBackup
{
    QString configPath;
    QString logoPath; // empty: no logo is written
    std::array<int32_t, 256> registers {};
    std::optional<std::array<int32_t, 256>> logo;
    QString error; // why it cannot serve; empty when it can
    bool ok() const { return error.isEmpty(); }
};

ResumeBackup readResumeBackup(const QString &configPath, const QString &logoPath);

// The newest configuration backup in folder: of the
// unit whose serial number the tables hold, or of any unit when they hold
// none (the controller was never read in this run). Empty when there is none.
QString newestBackup(const QString &folder, const RegisterTables &tables);

// The logo file beside a configuration backup (same name, ".lgo"), when it
// exists.
QString logoBeside(const QString &configPath);
