/*
 * Hands the link a fake port it owns, keeps a plain pointer for inspection, and opens the port
 * before each test.
 */
#include "support/linkfixture.h"

void LinkFixture::SetUp()
{
    auto port = std::make_unique<FakePort>();
    fake = port.get();
    link.setPort(std::move(port), QStringLiteral("ttyFAKE"));
    ASSERT_TRUE(link.openPort().ok());
}

QStringList LinkFixture::sent() const
{
    QStringList out;
    // Latin-1 turns each byte into one character, so the text shows exactly the wire bytes.
    for (const QByteArray &w : fake->written)
        out << QString::fromLatin1(w);
    return out;
}

QStringList ScriptedLinkFixture::runToEnd()
{
    controller.run(link, *fake);
    return sent();
}
