#pragma once

#include "platform/settings/RegistryRoutines.h"
#include "platform/speech/SpeechEngine.h"

#include <QObject>

namespace zolt::service {

// The service's speech on the computer: speaks texts on a sound device and
// renders texts into wave files. Its load publishes the installed voices
// under "TTS51" for the desktop's voice list.
class frmTTS : public QObject {
    Q_OBJECT
public:
    explicit frmTTS(QObject* parent = nullptr);

    void Form_Load();

    void SpeakIt(const QString& sToSay, long DeviceIndex);
    void SetRate(int nVal);
    void TTSSetVoice(long lVoice);
    void StopSpeak();
    // False when no file was written (empty text, or the file could not be made).
    bool SaveTextToWav(const QString& sText, const QString& sFileToSave, long lDeviceIndex);

    RegistryRoutines Reg;
    speech::SpeechEngine& voice() { return voice_; }

private:
    bool SetTTSOutput(long DeviceIndex);
    // Writes "TTS51" anew in the order of voices.
    void Republish(const QStringList& voices, const QStringList& published);
    void SayText(const QString& sToSay);

    speech::SpeechEngine voice_;
};

} // namespace zolt::service
