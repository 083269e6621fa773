#pragma once

#include <QString>

namespace zolt::calldata {

// The options of one call that a matched contact may override; each is named
// by the settings value that feeds it. The line engine's call reset fills
// them from the settings; the overrides last until the next reset.
struct CallOptions {
    bool bRecordCalls = false;
    int nRecCallFormat = 0;
    bool bRecCallLimit = false;
    long txtListRecMoreThen = 0;
    bool chkRunAnsIfNotAnswered = false;
    int txtNumOfRing = 0;
    QString CmbGreetsMessages; // the greeting's file name in "\Greets\", ".wav" included
    bool cmdRecordMessage = false;
    int cmbAnsweringFormatRec = 0;
    bool chkPreScreen = false;
    bool chkMaxRec = false;
    bool bContactDrop = false;
    bool bContactIgnore = false;
    bool chkICViewCD = false;
    int cmbCallDisplayStyleIncomming = 0;
    bool chkPlayInCall = false;
    QString CmbPlayWhenCall;
    bool chkSayInCommingCall = false;
    QString IC_txtTTS;
    bool chkViewLineControl_IC = false;
    bool chkPlayInDis = false;
    QString CmbPlayWhenDis;
    bool chkSayInDisCall = false;
    QString DC_txtTTS;
    bool chkOnlyIfGotMessage = false;
    bool chkSendToMail = false;
    int cmbActMail = 0;
    QString txtMailTo;
    bool chkApp = false;
    int cmbActApp = 0;
    QString txtAppTo;

    bool operator==(const CallOptions&) const = default;
};

} // namespace zolt::calldata
