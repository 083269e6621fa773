#pragma once

#include "common/CallRecord.h"
#include "common/ContactRecord.h"
#include "platform/channel/uDi.h"
#include "tests/platform/telephony/LineTestSupport.h"
#include "tests/support/Settings.h"
#include "tests/support/TempInstall.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace zolt::test {

// A message seen by the desktop's stand-in.
struct Seen {
    long channel;
    QString text;
};

// The text of a message on channels 205 to 210: fields joined by CR LF.
QString msg(const QStringList& parts);

// The ring after which linesim printed ANSWERED, 0 when it never did.
int answeredAtRing(const LinesimRun& run);

// A real zoltsvc in a temporary installation, with the desktop's stand-in
// listening on 207, 209 and 210 and sending line commands on 208.
class LineSystemTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void setSetting(const QString& subkey, const QString& name, const std::optional<QString>& value) {
        zolt::test::setSetting(home, subkey, name, value);
    }
    void setAnswering(const QString& name, const std::optional<QString>& value) {
        setSetting(QStringLiteral("Answer\\TabAnsweringMachine"), name, value);
    }
    void writeContacts(const std::vector<ContactRecord>& records);

    // Starts zoltsvc -gc; env adds to the environment (ZOLT_FAKE_TIME, ZOLT_SIM_LINES).
    // With a launcher ("prlimit", "--nofile=..."), the launcher runs it.
    void startService(const QProcessEnvironment& env = {});
    // Starts the service and waits until its line engine answers "HELLO";
    // the messages seen so far are then forgotten.
    void startReady(const QProcessEnvironment& env = {},
                    std::chrono::milliseconds limit = std::chrono::seconds(15));
    void stopService();

    void command(const QStringList& parts);
    std::unique_ptr<LinesimRun> linesim(const QStringList& args);
    // Places a call (linesim's arguments, which must hang up once answered)
    // and waits until it was answered and the end of the run's callsSoFar-th
    // call was told.
    bool callAnsweredAndEnded(const QStringList& args, qsizetype callsSoFar);

    QStringList texts(long channel) const;
    bool seen(long channel, const QString& text) const { return texts(channel).contains(text); }
    bool waitFor(long channel, const QString& text,
                 std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Texts on the channel that start with keyword followed by CR LF or nothing.
    QStringList withKeyword(long channel, const QString& keyword) const;
    void forget() { seen_.clear(); }

    // Every call record below \Data\Log\, in file order.
    std::vector<CallRecord> loggedRecords() const;

    QByteArray sysJournal() const;
    QByteArray callsJournal() const;
    bool waitForJournal(const QByteArray& part, std::chrono::milliseconds limit = std::chrono::seconds(10));

    TempInstall home;
    std::unique_ptr<QProcess> svc;
    QStringList launcher;

private:
    std::vector<Seen> seen_;
    std::vector<std::unique_ptr<uDi>> listeners_;
    uDi sender_;
};

// A contact whose other fields are as the contact card leaves them for
// "as the defaults", the machine's own choices written out as off.
ContactRecord lineContact(const QString& name, const QString& number, const QString& answering);

} // namespace zolt::test
