#pragma once

#include <QByteArray>
#include <QString>

// Gathers the characters the controller sends into complete replies. In normal
// mode a reply runs from "!" to the next "#"; in line mode (the processor's
// boot loader) a line ends with a line feed followed by a carriage return.
class ReceivePath
{
public:
    enum class Outcome {
        Nothing, // characters kept or dropped, nothing complete yet
        ReplyReady, // RxMsg holds a new reply
        LineReceived, // line mode saw its line end
    };

    // The longest reply is 13 characters ("!" letter, index, eight digits,
    // "#"). A "!" that no "#" follows (line noise, a controller restarting
    // mid-reply) must not make the buffer grow for ever and be scanned again
    // on every arrival: beyond this many characters the oldest are dropped.
    static constexpr qsizetype kMaxBuffered = 256;

    Outcome receive(const QByteArray &chars);
    // Takes the next complete reply already waiting in the buffer, if any.
    Outcome receivePending() { return receive(QByteArray()); }

    // SendMsg empties the buffer before each command: whatever arrived for
    // an earlier command must not be taken for the answer to this one.
    void clearBuffer() { buf.clear(); }

    QByteArray buf;
    QString RxMsg;
    bool ReplyReady = false; // set here, cleared by the cycle after decoding
    bool RawMode = false;
    bool LineReceived = false;

private:
    Outcome receiveLine(const QByteArray &chars);
    Outcome extractReply();
    void dropOldest();
};
