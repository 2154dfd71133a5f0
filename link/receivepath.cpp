#include "link/receivepath.h"

namespace {

// In line mode, a run of characters without the boot loader's line end is
// noise once it is this long.
constexpr int kMaxLineNoise = 11;

} // namespace

ReceivePath::Outcome ReceivePath::receive(const QByteArray &chars)
{
    if (RawMode)
        return receiveLine(chars);
    buf.append(chars);
    dropOldest();
    if (ReplyReady)
        return Outcome::Nothing; // the pending reply is decoded first
    return extractReply();
}

ReceivePath::Outcome ReceivePath::receiveLine(const QByteArray &chars)
{
    buf.append(chars);
    if (buf.contains("\n\r")) {
        LineReceived = true;
        buf.clear();
        return Outcome::LineReceived;
    }
    if (buf.size() >= kMaxLineNoise)
        buf.clear();
    return Outcome::Nothing;
}

void ReceivePath::dropOldest()
{
    if (buf.size() <= kMaxBuffered)
        return;
    buf.remove(0, buf.size() - kMaxBuffered);
    // The kept part starts at its first "!", as every buffered reply does.
    const qsizetype start = buf.indexOf('!');
    if (start < 0)
        buf.clear();
    else
        buf.remove(0, start);
}

ReceivePath::Outcome ReceivePath::extractReply()
{
    const qsizetype start = buf.indexOf('!');
    if (start < 0) {
        buf.clear();
        return Outcome::Nothing;
    }
    buf.remove(0, start);
    const qsizetype end = buf.indexOf('#');
    if (end < 0)
        return Outcome::Nothing;
    RxMsg = QString::fromLatin1(buf.left(end + 1));
    // What follows the "#" stays: when this reply turns out to be the late
    // answer to an earlier command, the awaited one may be right behind it.
    // The next command's send empties the buffer in any case.
    buf.remove(0, end + 1);
    ReplyReady = true;
    return Outcome::ReplyReady;
}
