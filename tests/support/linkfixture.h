#pragma once

#include "link/devicelink.h"
#include "support/fakeport.h"
#include "support/scriptedcontroller.h"

#include <QStringList>
#include <gtest/gtest.h>

// The link on an open fake port named "ttyFAKE", with no timer running: the
// test plays the timer (link.tick()) and the controller.
class LinkFixture : public ::testing::Test
{
protected:
    void SetUp() override;

    // What the link has written so far, one command per write.
    QStringList sent() const;

    DeviceLink link;
    FakePort *fake = nullptr; // owned by the link
};

// The same link with a scripted controller that answers every command.
class ScriptedLinkFixture : public LinkFixture
{
protected:
    // Lets the controller answer until the running sequence has ended;
    // returns everything the link wrote.
    QStringList runToEnd();

    ScriptedController controller;
};
