#pragma once

#include "AudioFiles.h"
#include "GreetingListener.h"
#include "TalkSource.h"

#include "platform/telephony/SimProtocol.h"

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <optional>

class QLocalSocket;

namespace zolt::linesim {

// Exit codes.
namespace Exit {
constexpr int Done = 0;
constexpr int Usage = 1;
constexpr int NoService = 2;
constexpr int ServiceGone = 3;
constexpr int Busy = 4;
constexpr int NoCallCame = 5;
} // namespace Exit

struct Options {
    enum class Mode { Call, Answer };
    Mode mode = Mode::Call;
    int line = 1;
    // call
    std::optional<QString> from;
    QString name;
    int rings = 10;
    int ringMs = 6000;
    // answer
    int afterRings = 1;
    bool refuse = false;
    bool noAnswer = false;
    int waitMs = 0;
    // both, once answered
    QVector<qint16> say;
    // call: the say audio starts at the answer, over the greeting, rather
    // than once the greeting and its beep have ended.
    bool sayAtAnswer = false;
    QString digits;
    int digitMs = -1;
    // Each key's tone, and the pause after it.
    int keyMs = 100;
    int hangupMs = -1;
    QString capture;
    // Modem lines as "NMBR=..." instead of "NMBR = ...".
    bool compactModem = false;
};

// The far end of a simulated line for one call. Prints one line per event
// on stdout and quits the application with an Exit code.
class FarEnd : public QObject {
    Q_OBJECT
public:
    explicit FarEnd(Options options, QObject* parent = nullptr);
    ~FarEnd() override;

    void start();

private:
    void readLine();
    void lineGone();
    void handle(const telephony::sim::Frame& frame);
    void send(telephony::sim::FrameType type, const QByteArray& payload = {});

    void ringOut();
    void outgoingRing();
    void answerOutgoing();
    void startTalking();
    void talk();
    // The caller begins to speak (heard the beep, or gave up listening).
    void startSaying();
    QByteArray modemText(int ring) const;
    void printModem(const QByteArray& text);

    void finish(int code, const QString& error = {});
    static void event(const QString& text);

    Options options_;
    QLocalSocket* socket_ = nullptr;
    telephony::sim::FrameReader reader_;
    bool welcomed_ = false;
    bool inCall_ = false;
    bool talking_ = false;
    bool finished_ = false;
    int ring_ = 0;
    QList<QByteArray> modemSent_;
    QTimer ringTimer_;
    QTimer waitTimer_;
    QTimer hangupTimer_;
    QTimer talkTimer_;
    // Bounds the wait for the greeting's end whatever the line plays.
    QTimer listenTimer_;
    std::unique_ptr<GreetingListener> listener_;
    QElapsedTimer talkClock_;
    qint64 framesSent_ = 0;
    std::unique_ptr<TalkSource> talk_;
    CaptureFile capture_;
};

} // namespace zolt::linesim
