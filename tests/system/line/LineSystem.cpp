/*
 * Implements the fixture shared by the line system tests. SetUp connects three listeners and one
 * sender on the channels before any service starts, and each message a listener receives is
 * appended to seen_ along with its channel. Tests then start the service, send commands, and poll
 * seen_, the journal files and the call log through waitUntil-based helpers. forget() clears
 * seen_, so later waits see only new messages. TearDown stops the service if one was started.
 */
#include "LineSystem.h"

#include "common/AppFolder.h"
#include "common/ChannelMessage.h"
#include "platform/settings/RegistryRoutines.h"
#include "tests/support/Programs.h"
#include "tests/support/SampleContact.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <algorithm>

namespace zolt::test {

using namespace std::chrono_literals;

// Fields are joined by CR LF, so {"LineStatus","0","1","False"} gives
// "LineStatus\r\n0\r\n1\r\nFalse", and an empty list gives an empty string.
QString msg(const QStringList& parts) {
    return parts.join(QStringLiteral("\r\n"));
}

// Walks linesim's output in order, with lastRing holding the number after the latest "RING ". For
// example, "RING 1", "RING 2", "ANSWERED" returns 2.
int answeredAtRing(const LinesimRun& run) {
    int lastRing = 0;
    for (const QString& line : run.lines()) {
        if (line.startsWith(QStringLiteral("RING ")))
            lastRing = line.mid(5).toInt();
        if (line == QStringLiteral("ANSWERED"))
            return lastRing;
    }
    return 0;
}

ContactRecord lineContact(const QString& name, const QString& number, const QString& answering) {
    // The name is passed as both name fields; the answering-machine run, ring count and message
    // recording are then forced to "0".
    ContactRecord r = contactRecord(name, name, number, answering);
    r.RunAnsweringMachine = QStringLiteral("0");
    r.NumOfRings = QStringLiteral("0");
    r.RecordMessage = QStringLiteral("0");
    return r;
}

void LineSystemTest::SetUp() {
    ASSERT_TRUE(home.ok());
    // The stand-in attaches before the service starts, so nothing it sends is missed.
    for (const long channel : {kChannelCallProgress, kChannelCallerId, kChannelEndOfCall}) {
        auto control = std::make_unique<uDi>();
        ASSERT_TRUE(control->Connect(channel)) << qPrintable(control->errorText());
        // Each arriving message is stored with its channel, so texts() can filter by channel while
        // keeping arrival order across all three listeners.
        QObject::connect(control.get(), &uDi::MessageArrived, [this, channel](const QString& text) {
            seen_.push_back({channel, text});
        });
        listeners_.push_back(std::move(control));
    }
    // The sender connects last; a failed Connect stops SetUp through ASSERT before the test body
    // runs.
    ASSERT_TRUE(sender_.Connect(kChannelLineCommand));
}

void LineSystemTest::TearDown() {
    stopService();
}

void LineSystemTest::writeContacts(const std::vector<ContactRecord>& records) {
    QByteArray bytes;
    for (const auto& r : records)
        bytes += r.encode();
    home.write(QStringLiteral("Data/Contactes"), bytes);
}

void LineSystemTest::startService(const QProcessEnvironment& env) {
    // launcher is read here, so a test must set it before starting the service, as the
    // descriptor-limit tests do.
    svc = zolt::test::startService(home.path(), env, launcher);
    ASSERT_EQ(svc->state(), QProcess::Running);
}

void LineSystemTest::startReady(const QProcessEnvironment& env, std::chrono::milliseconds limit) {
    startService(env);
    ASSERT_TRUE(waitForLineEngine(limit)) << sysJournal().constData();
    // The short spin gives startup messages time to arrive before forget() drops them, so a test's
    // waits start from an empty list.
    spin(100ms);
    forget();
}

void LineSystemTest::stopService() {
    // Guarded so TearDown also works when a test never started the service.
    if (svc)
        zolt::test::stopService(*svc);
}

void LineSystemTest::command(const QStringList& parts) {
    sender_.Send(msg(parts));
}

std::unique_ptr<LinesimRun> LineSystemTest::linesim(const QStringList& args) {
    return std::make_unique<LinesimRun>(args, home.path());
}

bool LineSystemTest::callAnsweredAndEnded(const QStringList& args, qsizetype callsSoFar) {
    auto caller = linesim(args);
    if (!caller->waitFor(QStringLiteral("ANSWERED"), std::chrono::seconds(20))) {
        ADD_FAILURE() << "not answered: " << caller->lines().join(QLatin1Char(' ')).toStdString();
        return false;
    }
    EXPECT_EQ(caller->waitExit(), 0) << caller->errors().toStdString();
    // callsSoFar is compared with the total count of Tapi_Idle messages since the last forget(),
    // not with an increment; a run's second call passes 2.
    const bool ended = waitUntil(
        [&] { return withKeyword(kChannelEndOfCall, QStringLiteral("Tapi_Idle")).size() == callsSoFar; },
        std::chrono::seconds(20));
    EXPECT_TRUE(ended) << texts(kChannelEndOfCall).join(QLatin1Char('|')).toStdString();
    return ended;
}

QStringList LineSystemTest::texts(long channel) const {
    QStringList out;
    for (const Seen& s : seen_) {
        if (s.channel == channel)
            out << s.text;
    }
    return out;
}

QStringList LineSystemTest::withKeyword(long channel, const QString& keyword) const {
    QStringList out;
    for (const QString& t : texts(channel)) {
        // Matches the keyword alone or followed by CR LF, so "LineStatus" does not match a text
        // that merely begins with "LineStatusX".
        if (t == keyword || t.startsWith(keyword + QStringLiteral("\r\n")))
            out << t;
    }
    return out;
}

bool LineSystemTest::waitFor(long channel, const QString& text, std::chrono::milliseconds limit) {
    return waitUntil([&] { return seen(channel, text); }, limit);
}

namespace {

QByteArray journal(const TempInstall& home, const QString& suffix) {
    QByteArray all;
    const QStringList files = QDir(home.file(QStringLiteral("Journal")))
                                  .entryList({QStringLiteral("*") + suffix}, QDir::Files, QDir::Name);
    // Files are read in name order and concatenated, so a journal split over several files is
    // searched as one text.
    for (const QString& f : files)
        all += home.read(QStringLiteral("Journal/") + f);
    return all;
}

} // namespace

QByteArray LineSystemTest::sysJournal() const {
    return journal(home, QStringLiteral("_Sys.txt"));
}

QByteArray LineSystemTest::callsJournal() const {
    return journal(home, QStringLiteral("_Calls.txt"));
}

bool LineSystemTest::waitForJournal(const QByteArray& part, std::chrono::milliseconds limit) {
    return waitUntil([&] { return sysJournal().contains(part); }, limit);
}

std::vector<CallRecord> LineSystemTest::loggedRecords() const {
    QStringList files;
    QDirIterator it(home.file(QStringLiteral("Data/Log")), {QStringLiteral("Data")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    // Sorting the paths gives a file order that does not depend on directory iteration.
    std::sort(files.begin(), files.end());
    std::vector<CallRecord> records;
    for (const QString& path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        // Only whole fixed-size records are decoded, so a trailing partial record is ignored;
        // records that fail to decode are skipped.
        for (qsizetype at = 0; at + CallRecord::kSize <= bytes.size(); at += CallRecord::kSize) {
            if (const auto rec = CallRecord::decode(bytes.mid(at, CallRecord::kSize)))
                records.push_back(*rec);
        }
    }
    return records;
}

} // namespace zolt::test
