#pragma once

#include <QString>

namespace zolt::telephony {

// What a line device can do, as GetDevCaps reports it for the selected device.
struct LineDevCaps {
    QString DeviceName;
    // Driven through this telephony layer at all.
    bool TapiCapable = false;
    // Carries speech: the line's audio can be played and recorded.
    bool VoiceCapable = false;
    // Can answer calls by itself and hand over their audio: with TapiCapable
    // this makes a device one the settings recommend for answering.
    bool AnswerCapable = false;
    bool MonitorDigits = false;
    bool GenerateDigits = false;
};

// Result codes of the line members: 0 is success, failures are negative.
// Tapi::ErrorText gives the text of each.
namespace LineResult {
constexpr long Success = 0;
constexpr long BadDeviceId = -1;
constexpr long Allocated = -2;
constexpr long AlreadyOpen = -3;
constexpr long NotOpen = -4;
constexpr long NoCall = -5;
constexpr long InvalidCallState = -6;
constexpr long InvalidArgument = -7;
constexpr long NoSerialPort = -8;
constexpr long ResourceUnavailable = -9;
constexpr long InitFailed = -10;
constexpr long OperationFailed = -11;
} // namespace LineResult

// Device classes of Tapi::GetID.
namespace LineIdClass {
constexpr long WaveIn = 1;
constexpr long WaveOut = 2;
constexpr long SerialPort = 22;
} // namespace LineIdClass

// The text of a result code.
QString lineResultText(long code);

} // namespace zolt::telephony
