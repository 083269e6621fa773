#pragma once

#include "platform/channel/uDi.h"
#include "platform/speech/SpeechEngine.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace zolt::tts {

// The helper's one window, never shown: it serves the speech-helper channel
// (7) for one client and speaks through its one voice. Unloading it ends the
// program.
class frmMain : public QObject {
    Q_OBJECT
public:
    explicit frmMain(QObject* parent = nullptr);
    ~frmMain() override;

    // Attaches to channel 7 and sets up the voice.
    void Form_Load();
    // Detaches from channel 7; unloaded() follows once.
    void Unload();
    bool isLoaded() const { return loaded_; }

    // Speech operations the commands call.
    void InitTTS();
    void SayTxt(const QString& sTxt, qint32 lDevice, qint16 nRate, qint16 nVoice, qint16 nFormat);
    void StopSpeak();
    void SetRate(qint16 rate);
    void SetVoice(qint16 index);
    void SetDevice();
    void AudioOutputCBF(qint32 nIndex);
    void FormatCBF(qint16 nIndex);
    void SetWaveFile(const QString& path);
    void SpeakToWave(const QString& text);
    // The voices installed when the window loaded, in the engine's order.
    QStringList GetVoiceList() const;

signals:
    void unloaded();

private:
    void uDat_MessageArrived(const QString& text);
    void uDat_ChannelClosed();
    void Voice_EndStream(long streamNumber, zolt::speech::EndReason reason);
    void handleCommand(const QString& text);
    void handleSay(const QString& text);

    uDi uDat;
    // Null when the speech engine cannot be loaded: every speech command then does nothing.
    std::unique_ptr<speech::SpeechEngine> Voice;
    QStringList mcolVoices;
    qint32 mlSpeakFlags = 0;
    bool mbMuLaw = false;
    qint32 mlDeviceIndex = 0;
    QString msWaveFile;
    qint32 mlLastDevice = 0;
    qint16 mnLastFormat = 0;
    qint16 mnLastRate = 0;
    bool loaded_ = false;
};

} // namespace zolt::tts
