#pragma once

#include <QByteArray>
#include <QTemporaryDir>

// Points the user's data folder ($XDG_DATA_HOME) of the test program, and of
// every program it starts, at a folder of its own for as long as it runs: the
// jobs the tests run write backups and journal entries there, never into the
// real home. A test that needs its own folder sets the variable and puts this
// one back afterwards.
class IsolatedDataHome
{
public:
    IsolatedDataHome()
    {
        m_dir.setAutoRemove(true);
        qputenv("XDG_DATA_HOME", m_dir.path().toLocal8Bit());
    }

private:
    QTemporaryDir m_dir;
};
