/*
 * Provides a fixture for system tests of mailing call details. It sets the service to mail the
 * owner after every call through a chosen SMTP server, places one simulated call that leaves a
 * message, and reads both journals together. Tests write these settings before startCalls, then
 * place the call and inspect the server or the journals.
 */
#pragma once

#include "GreetingSystem.h"

#include "tests/support/Programs.h"

#include <chrono>

namespace zolt::test {

inline const QString kMail = QStringLiteral("Forward\\Mail");
inline const QString kDetails = QStringLiteral("MailForward\\Details");
inline const QString kSmtp = QStringLiteral("MailForward\\SMTP");
inline const QString kOwner = QStringLiteral("owner@example.com");

class Mailing : public GreetingSystemTest {
protected:
    // The server is given as a host or host:port. MAPI 0 keeps delivery on that SMTP server, while
    // tests that want the desktop relay switch MAPI to 1 afterwards.
    void mailEveryCall(const QString& server) {
        quickAnswering();
        setSetting(kMail, QStringLiteral("chkSendToMail"), QStringLiteral("1"));
        setSetting(kMail, QStringLiteral("cmbActMail"), QStringLiteral("0"));
        setSetting(kMail, QStringLiteral("txtMailTo"), kOwner);
        setSetting(kDetails, QStringLiteral("txtFromMail"), QStringLiteral("zolt@example.com"));
        setSetting(kDetails, QStringLiteral("txtSubject"), QStringLiteral("<CALL_TYPE> from <CALLER_NAME>"));
        setSetting(kSmtp, QStringLiteral("txtSMTP"), server);
        setSetting(kSmtp, QStringLiteral("MAPI"), QStringLiteral("0"));
    }

    // A message of about two seconds from the caller.
    void leaveMessage(const QString& name, const QString& number = QStringLiteral("5550144")) {
        // The caller must exit with 0, and the service must be idle before anything the call
        // produced is inspected.
        auto caller = linesim({"call", "--ring-ms", "300", "--from", number, "--name", name,
                               "--say-at-answer", "--say", toneFile(4.0), "--hangup-ms", "4000"});
        ASSERT_EQ(caller->waitExit(std::chrono::seconds(30)), 0) << caller->errors().toStdString();
        ASSERT_TRUE(waitIdle());
    }

    // The journals as they stand, every kind.
    QByteArray allJournals() const { return sysJournal() + callsJournal(); }
};

} // namespace zolt::test
