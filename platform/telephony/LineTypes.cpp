/*
 * Maps each LineResult code to an English text that callers can show to a user. Every known code
 * has its own sentence; any other value gets a generic text that carries the number, so an
 * unexpected code is still reported instead of vanishing.
 */
#include "platform/telephony/LineTypes.h"

namespace zolt::telephony {

QString lineResultText(long code) {
    switch (code) {
    // Success is 0 and every failure is negative, following the LineResult constants these cases
    // use.
    case LineResult::Success:
        return QStringLiteral("Success");
    case LineResult::BadDeviceId:
        return QStringLiteral("There is no line device with this index");
    case LineResult::Allocated:
        return QStringLiteral("The line is in use by another program");
    case LineResult::AlreadyOpen:
        return QStringLiteral("A line is already open on this control");
    case LineResult::NotOpen:
        return QStringLiteral("The line is not open");
    case LineResult::NoCall:
        return QStringLiteral("There is no call on the line");
    case LineResult::InvalidCallState:
        return QStringLiteral("The call is not in a state that allows this");
    case LineResult::InvalidArgument:
        return QStringLiteral("Invalid argument");
    case LineResult::NoSerialPort:
        return QStringLiteral("The line device has no serial port");
    case LineResult::ResourceUnavailable:
        return QStringLiteral("The line device cannot be set up in the installation folder");
    case LineResult::InitFailed:
        return QStringLiteral("The telephony interface cannot be started");
    case LineResult::OperationFailed:
        return QStringLiteral("The line device failed to carry out the operation");
    // Any other value, e.g. -12 or a positive code such as 3, reads as "Unknown telephony result
    // -12" or "Unknown telephony result 3".
    default:
        return QStringLiteral("Unknown telephony result %1").arg(code);
    }
}

} // namespace zolt::telephony
