#pragma once

#include "common/RecordFile.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace zolt {

// One contact in "\Data\Contactes": 1794 bytes, 27 fixed-width fields in
// Windows-1252. Fields the contact card leaves unset for the chosen modes
// hold zero bytes.
struct ContactRecord {
    static constexpr int kSize = 1794;

    FixedText<32> ContactName;
    FixedText<64> PicFileName;
    FixedText<40> CallerName;
    FixedText<40> CallerNumber;
    FixedText<1> AnsweringMode;
    FixedText<1> RunAnsweringMachine;
    FixedText<1> AnswerReserved;
    FixedText<64> Greeting;
    FixedText<2> NumOfRings;
    FixedText<1> RecordMessage;
    FixedText<1> Emergency;
    FixedText<1> EventsMode;
    FixedText<1> ViewLineControl;
    FixedText<1> ViewCallerDetails;
    FixedText<1> CallDisplayStyle;
    FixedText<1> PlaySound;
    FixedText<64> SoundFile;
    FixedText<1> SayText;
    FixedText<128> TextToSay;
    FixedText<1> ActionsMode;
    FixedText<1> SendToMail;
    FixedText<1> MailAction;
    FixedText<64> MailTo;
    FixedText<1> NoticeApp;
    FixedText<1> AppAction;
    FixedText<256> AppPath;
    FixedText<1024> Notes;

    QByteArray encode() const;
    // nullopt unless bytes is exactly one record.
    static std::optional<ContactRecord> decode(const QByteArray& bytes);

    bool operator==(const ContactRecord&) const = default;
};

// Values of AnsweringMode.
namespace ContactAnswerMode {
inline const QString AsDefault = QStringLiteral("1");
inline const QString AnswerAndDrop = QStringLiteral("2");
inline const QString DoNotAnswer = QStringLiteral("3");
inline const QString Specific = QStringLiteral("4");
} // namespace ContactAnswerMode

// Values of EventsMode and ActionsMode.
namespace ContactActionMode {
inline const QString AsDefault = QStringLiteral("1");
inline const QString Nothing = QStringLiteral("2");
inline const QString Specific = QStringLiteral("3");
} // namespace ContactActionMode

} // namespace zolt
