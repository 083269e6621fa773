#pragma once

#include <QString>

namespace zolt::calldata {

// The in-memory description of one call that the template expanders read.
struct CallInfo {
    QString CallerName;
    QString CallerNumber;
    QString CallTime;
    QString CallDate;
    // During a call the bare message file name once recording started; in the
    // voice mailbox the full path.
    QString MessagePath;
    QString Length;
    QString Contact;
    qint16 ReadFlag = 0;
    QString CallType;

    bool operator==(const CallInfo&) const = default;
};

// The voice mailbox's keys as the line engine holds them; empty until the
// mailbox has read its settings. RCMarkUsUnRead is never filled.
struct MailboxKeys {
    QString RCPlay;
    QString RCPrevDigit;
    QString RCCloseRC;
    QString RCNextDigit;
    QString RCFirstDigit;
    QString RCDelete;
    QString RCMarkUsUnRead;
};

// The line engine's counts of the recent-calls list.
struct MailboxCounts {
    long NumOfCalls = 0;
    long NumOfMessages = 0;
    long NumOfNewMessages = 0;
    long NumOfNewCalls = 0;
};

// Caller numbers that are read out as they are instead of digit by digit.
bool isCallerIdWord(const QString& number);

// How "<CALLER_NUMBER>" is filled: spelled out digit by digit for a text
// that is spoken, as it is for a mail or a program's arguments.
enum class NumberForm { Spoken, Plain };

// Fills the call placeholders in their fixed order. Each occurrence present
// is replaced once; a later placeholder also finds what earlier values
// inserted. Count placeholders stay.
QString FillCallTemplate(const QString& text, const calldata::CallInfo& info,
                         const calldata::MailboxKeys& keys = {}, NumberForm number = NumberForm::Spoken);
// Fills "<NUM_CALLS>", "<NUM_MSG>", "<NUM_NEW_MSG>" and "<NUM_NEW_CALLS>".
QString FillCountsTemplate(const QString& text, const calldata::MailboxCounts& counts);

// The mail template a new installation starts with, which the mail template
// dialog's Default button also restores.
QString DefaultMailSubject();
QString DefaultMailBody();

// A stored call date (short date) or time as the templates say it: the long
// date, the time with seconds; text that does not read as one stays as it is.
QString SpokenCallDate(const QString& callDate);
QString SpokenCallTime(const QString& callTime);

// Every character followed by one blank, for reading numbers out digit by digit.
QString SpaceDigits(const QString& text);

} // namespace zolt::calldata
