#pragma once

#include "tests/platform/telephony/RegistrarStandIn.h"
#include "tests/platform/telephony/SipPeers.h"
#include "tests/system/greeting/GreetingSystem.h"

namespace zolt::test {

// Whole calls on the SIP line of a real zoltsvc.
class SipCalls : public GreetingSystemTest {
protected:
    // The SIP line on a free port, chosen as the service's line.
    void useSipLine() {
        sipPort = freePort();
        ASSERT_NE(sipPort, 0);
        setSipSetting(QStringLiteral("Enabled"), QStringLiteral("1"));
        setSipSetting(QStringLiteral("ListenAddress"), QStringLiteral("127.0.0.1"));
        setSipSetting(QStringLiteral("ListenPort"), QString::number(sipPort));
        setSipSetting(QStringLiteral("RingPeriod"), QStringLiteral("400"));
        setSetting(QStringLiteral("Properties\\TabDevices"), QStringLiteral("cmbModemDev"),
                   QStringLiteral("SIP Line 1"));
    }
    // The SIP line registering as account 100 with password at registrar.
    void useSipLineAt(const RegistrarStandIn& registrar, const QString& password) {
        useSipLine();
        setSipSetting(QStringLiteral("Account"), QStringLiteral("100"));
        setSipSetting(QStringLiteral("Password"), password);
        setSipSetting(QStringLiteral("Registrar"), QStringLiteral("127.0.0.1:%1").arg(registrar.port()));
    }
    void setSipSetting(const QString& name, const QString& value) {
        setSetting(QStringLiteral("Properties\\TabDevices\\SIP"), name, value);
    }
    QString lineUri() const { return QStringLiteral("sip:zolt@127.0.0.1:%1").arg(sipPort); }

    quint16 sipPort = 0;
};

} // namespace zolt::test
