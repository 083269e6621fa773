#include "tests/tts/TtsSession.h"

#include "common/ChannelMessage.h"
#include "tests/support/Programs.h"

#include <QDir>

namespace zolt::tts::test {

using namespace std::chrono_literals;
using zolt::test::startProgram;
using zolt::test::waitUntil;

TtsSession::TtsSession() {
    QObject::connect(&client, &uDi::MessageArrived, [this](const QString& text) { texts.append(text); });
    client.Connect(kChannelSpeechHelper);
}

namespace {

void end(QProcess* p) {
    if (p == nullptr || p->state() == QProcess::NotRunning)
        return;
    p->terminate();
    if (!p->waitForFinished(5000))
        p->kill();
    p->waitForFinished(5000);
}

} // namespace

TtsSession::~TtsSession() {
    end(helper_.get());
    for (auto& p : others_)
        end(p.get());
}

QProcess& TtsSession::start(const QStringList& args) {
    if (helper_)
        others_.push_back(std::move(helper_));
    helper_ = startProgram(QStringLiteral("TTS"), args, home.path());
    return *helper_;
}

bool TtsSession::startHelper() {
    QProcess& p = start({QStringLiteral("-gc")});
    return waitUntil([&] { return attached(p.processId()); }, 10s);
}

QString TtsSession::socketOf(qint64 pid) const {
    const QStringList sockets =
        QDir(client.channelFolder())
            .entryList({QStringLiteral("%1-*.sock").arg(pid)}, QDir::System | QDir::Files | QDir::Hidden);
    return sockets.isEmpty() ? QString() : client.channelFolder() + QLatin1Char('/') + sockets.first();
}

bool TtsSession::attached(qint64 pid) const {
    return pid > 0 && !socketOf(pid).isEmpty();
}

void TtsSession::send(const QString& text) {
    client.Send(text);
}

QStringList TtsSession::received(const QString& keyword) const {
    QStringList out;
    for (const QString& t : texts) {
        if (t.startsWith(keyword))
            out.append(t);
    }
    return out;
}

bool TtsSession::waitForCount(const QString& keyword, qsizetype n, std::chrono::milliseconds limit) {
    return waitUntil([&] { return count(keyword) >= n; }, limit);
}

bool TtsSession::sync() {
    const qsizetype before = count(QStringLiteral("GVCS:"));
    send(QStringLiteral("GVC:"));
    return waitForCount(QStringLiteral("GVCS:"), before + 1);
}

bool TtsSession::unload() {
    send(QStringLiteral("ULD:"));
    return helper_->waitForFinished(10000);
}

} // namespace zolt::tts::test
