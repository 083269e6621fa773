#pragma once

#include "platform/channel/uDi.h"
#include "tests/support/TempInstall.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <vector>

namespace zolt::tts::test {

// A temporary installation folder, the TTS helper started in it, and this
// process's own control on channel 7 as the helper's client, recording every
// text the helper sends.
class TtsSession {
public:
    TtsSession();
    ~TtsSession();

    // Starts the staged helper with args; the session keeps the last one it started.
    QProcess& start(const QStringList& args);
    // Starts it with "-gc" and waits until its control is attached to channel 7.
    bool startHelper();
    // True while a control of process pid is attached to channel 7.
    bool attached(qint64 pid) const;
    // The helper's socket on channel 7 (empty when there is none).
    QString socketOf(qint64 pid) const;

    void send(const QString& text);
    // Received texts that start with keyword.
    QStringList received(const QString& keyword) const;
    qsizetype count(const QString& keyword) const { return received(keyword).size(); }
    bool waitForCount(const QString& keyword, qsizetype n,
                      std::chrono::milliseconds limit = std::chrono::seconds(30));
    // Asks for the voice list and waits for the answer: every command sent
    // before it has been handled by then.
    bool sync();
    // Ends the helper with "ULD:" and waits for the process to end.
    bool unload();

    QProcess& helper() { return *helper_; }
    QString file(const QString& name) const { return home.file(name); }

    zolt::test::TempInstall home;
    uDi client;
    QStringList texts;

private:
    std::unique_ptr<QProcess> helper_;
    std::vector<std::unique_ptr<QProcess>> others_;
};

} // namespace zolt::tts::test
