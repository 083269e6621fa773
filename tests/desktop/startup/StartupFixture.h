#pragma once

#include "desktop/startup/LinkReactions.h"
#include "desktop/startup/frmProc.h"
#include "tests/desktop/support/DesktopFixture.h"
#include "tests/desktop/support/RecordingNeighbours.h"
#include "tests/support/FakeSystemctl.h"

#include <QPointer>
#include <QStringList>

#include <memory>
#include <ostream>

// Readable texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace zolt::desktop::test {

// Records each call as its name and arguments joined by "|", and the call
// state of the service link as the handler saw it ("rec=1 type=3").
class RecordingLinkReactions : public LinkReactions {
public:
    QStringList calls;
    QStringList states;
    // Set by makeForm; while it is null, or after the form is destroyed, each entry added to
    // states is an empty string.
    QPointer<frmProc> form;

    void HandleTapiDialing() override { record(QStringLiteral("HandleTapiDialing()")); }
    void HandleTapiConnected(long line) override { record(QStringLiteral("HandleTapiConnected"), {line}); }
    void HandleTapiDisconnected(long line) override {
        record(QStringLiteral("HandleTapiDisconnected"), {line});
    }
    void HandlePlayGreet(long line) override { record(QStringLiteral("HandlePlayGreet"), {line}); }
    void HandlePlayLegalGreet(long line) override { record(QStringLiteral("HandlePlayLegalGreet"), {line}); }
    void HandleRecMessage(long line) override { record(QStringLiteral("HandleRecMessage"), {line}); }
    void HandleRecCall(long line) override { record(QStringLiteral("HandleRecCall"), {line}); }
    void HandleLineStatus(long line, short state, bool autoMode) override {
        record(QStringLiteral("HandleLineStatus"), {line, state, int(autoMode)});
    }
    void HandleLineClosedAgainstChoice(long line) override {
        record(QStringLiteral("HandleLineClosedAgainstChoice"), {line});
    }
    void HandleMonitorDigit(long line, const QString& digit) override {
        record(QStringLiteral("HandleMonitorDigit(%1|%2)").arg(line).arg(digit));
    }
    void HandleTapiCallerID(long line, const QString& a, const QString& b, const QString& c, const QString& d,
                            const QString& e, const QString& f, const QString& g) override {
        // The seven caller fields join with "|" after the line, as in
        // "HandleTapiCallerID(1|a|b|c|d|e|f|g)"; empty fields leave adjacent separators such as
        // "||".
        record(QStringLiteral("HandleTapiCallerID(%1|%2)")
                   .arg(line)
                   .arg(QStringList{a, b, c, d, e, f, g}.join('|')));
    }
    void HandleCommCallerID(long line, const QString& a, const QString& b, const QString& c, const QString& d,
                            const QString& e, const QString& f, const QString& g) override {
        record(QStringLiteral("HandleCommCallerID(%1|%2)")
                   .arg(line)
                   .arg(QStringList{a, b, c, d, e, f, g}.join('|')));
    }
    void HandleTapiIncoming(long line) override { record(QStringLiteral("HandleTapiIncoming"), {line}); }
    void HandleCommIncoming(long line) override { record(QStringLiteral("HandleCommIncoming"), {line}); }
    void HandleTapiRing(long line, qint32 rings) override {
        record(QStringLiteral("HandleTapiRing"), {line, rings});
    }
    void HandleTapiIdle(long line) override { record(QStringLiteral("HandleTapiIdle"), {line}); }
    void HandleCommIdle(long line) override { record(QStringLiteral("HandleCommIdle"), {line}); }
    void SetLineMode(int mode, const QString& on, const QString& off) override {
        // arg(on, off) fills %2 and %3 in one step, so text in on that looks like a placeholder is
        // not replaced a second time.
        record(QStringLiteral("SetLineMode(%1|%2|%3)").arg(mode).arg(on, off));
    }
    void LoadMailRelay() override { record(QStringLiteral("LoadMailRelay()")); }
    void SendByQ(const QString& recipient, const QString& subject, const QString& content,
                 const QString& filePath) override {
        record(
            QStringLiteral("SendByQ(%1)").arg(QStringList{recipient, subject, content, filePath}.join('|')));
    }
    void ShowDialer(const QString& number) override { record(QStringLiteral("ShowDialer(%1)").arg(number)); }
    void ShowLineDisplay() override { record(QStringLiteral("ShowLineDisplay()")); }
    void UnloadLineDisplay() override { record(QStringLiteral("UnloadLineDisplay()")); }
    void ShowMessenger(const MessengerOptions& options) override {
        // Only the title is recorded, so no other option shows in the call text.
        record(QStringLiteral("ShowMessenger(%1)").arg(options.lblTitle));
    }
    void UnloadMessenger() override { record(QStringLiteral("UnloadMessenger()")); }
    void UnloadWindows() override { record(QStringLiteral("UnloadWindows()")); }

    // Matches by prefix, so "HandleTapiRing" counts every ring count, and a shorter prefix such as
    // "HandleTapi" counts several handlers together.
    int count(const QString& prefix) const {
        int n = 0;
        for (const QString& call : calls)
            n += call.startsWith(prefix) ? 1 : 0;
        return n;
    }

private:
    // Numbers are written in decimal, joined by "|" and wrapped in parentheses: "HandleTapiRing"
    // with {1, 3} gives "HandleTapiRing(1|3)".
    void record(const QString& name, std::initializer_list<long> numbers) {
        QStringList texts;
        for (long n : numbers)
            texts << QString::number(n);
        record(name + QLatin1Char('(') + texts.join(QLatin1Char('|')) + QLatin1Char(')'));
    }
    void record(const QString& call) {
        calls << call;
        // Reads the form's members at the moment of the call, giving for example "rec=1 type=3";
        // bRecCall is cast to int so it prints as 0 or 1.
        states << (form ? QStringLiteral("rec=%1 type=%2").arg(int(form->bRecCall)).arg(form->sCallType)
                        : QString());
    }
};

// A temporary installation with a stand-in systemctl, a recorded main
// window (not loaded unless a test says so), recorded answering dialogs and
// recorded reactions; "First" is "0" unless a test is about the first run.
class StartupFixture : public DesktopFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Loads a service-link window as the host would, with short waits.
    std::unique_ptr<frmProc> makeForm();
    // Static, so a test that builds its own form can pass the same short waits to setTiming.
    static frmProc::Timing shortTiming();
    // Links the staged service program into the installation folder.
    bool linkServiceProgram() const;
    // Both open the application settings at subkey for each call; SetUp passes an empty subkey for
    // the "First" value.
    void setSetting(const QString& subkey, const QString& name, const QString& value);
    QString setting(const QString& subkey, const QString& name);
    // Waits, handling events, until done or the time runs out.
    static bool waitFor(const std::function<bool()>& done, int ms = 10000);
    // The unit file the stand-in manager loads.
    QString unitFile() const;

    // Declared before the neighbours and scopes, so it is built first and destroyed last; SetUp
    // checks ok() right after the base setup.
    zolt::test::FakeSystemctl systemctl_;
    RecordingMainWindow mainWindow_;
    RecordingAnsweringSettings answering_;
    RecordingLinkReactions reactions_;
    // Declared after the objects they refer to, so even without TearDown they are destroyed before
    // mainWindow_ and answering_.
    std::unique_ptr<ScopedNeighbour<MainWindow>> mainScope_;
    std::unique_ptr<ScopedNeighbour<AnsweringSettings>> answeringScope_;
};

} // namespace zolt::desktop::test
