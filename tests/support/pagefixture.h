#pragma once

#include "app/stringtable.h"
#include "device/navigation.h"
#include "support/cannedreplies.h"
#include "support/linkfixture.h"

#include <QLocale>

// A page (DiagnosticsPage, CalibrationPage) on the link fixture: its hooks in
// the navigation, the page fill wired to the end of a sequence, numbers shown
// in British English, and a controller played from a table of replies.
template <typename Page>
class PageFixture : public LinkFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(LinkFixture::SetUp());
        QObject::connect(&link, &DeviceLink::PageComplete, &nav, &Navigation::PageComplete);
        page.installHooks();
        page.setLocale(QLocale(QLocale::English, QLocale::UnitedKingdom));
    }

    Navigation nav {link, stringtable::BuiltInText};
    Page page {link, nav};
    CannedReplies controller;
};
