#pragma once

#include <QString>

#include <cstdint>
#include <functional>

namespace zolt {

namespace service {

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

// The millisecond tick counter and a pause, for WaitTenths; tests give their own.
struct TickSource {
    std::function<std::uint32_t()> now;
    std::function<void(std::uint32_t ms)> sleep;
};
TickSource systemTicks();

} // namespace service

namespace mdlGlobal {

// Caller numbers that are read out as they are instead of digit by digit.
bool isCallerIdWord(const QString& number);

// Fills the call placeholders in their fixed order. Each occurrence present
// is replaced once; a later placeholder also finds what earlier values
// inserted. Count placeholders stay.
QString FillCallTemplate(const QString& text, const service::CallInfo& info,
                         const service::MailboxKeys& keys = {});
// Fills "<NUM_CALLS>", "<NUM_MSG>", "<NUM_NEW_MSG>" and "<NUM_NEW_CALLS>".
QString FillCountsTemplate(const QString& text, const service::MailboxCounts& counts);

// Every character followed by one blank, for reading numbers out digit by digit.
QString SpaceDigits(const QString& text);

// Creates today's year, month and day folders below base, each only where
// missing; true when all three exist afterwards.
bool MakeDateFolders(const QString& base);

// Stands still for about n tenths of a second, processing no events. Tick
// counter wrap-around neither shortens nor lengthens the wait.
void WaitTenths(long n);
void WaitTenths(long n, const service::TickSource& ticks);

QString YesNo(bool flag);

// Name of a sound device of a wave layer that offers DeviceCount() and
// GetDeviceCaps(index) with a szPname member.
template <typename Wave> QString GetSoundDeviceName(const Wave& wave, int index) {
    return wave.GetDeviceCaps(index).szPname;
}

// The last device index whose name equals name exactly; 0 when none does.
template <typename Wave> int GetSoundDeviceIndex(const Wave& wave, const QString& name) {
    int found = 0;
    const int count = wave.DeviceCount();
    for (int i = 0; i < count; ++i) {
        if (GetSoundDeviceName(wave, i) == name)
            found = i;
    }
    return found;
}

} // namespace mdlGlobal

} // namespace zolt
