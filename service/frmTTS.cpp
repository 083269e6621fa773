#include "service/frmTTS.h"

#include "service/mdlLog.h"

namespace zolt::service {

using speech::SpeakFlag;

frmTTS::frmTTS(QObject* parent) : QObject(parent) {}

void frmTTS::Form_Load() {
    Reg = appSettings(QStringLiteral("TTS51"));
    if (!Reg.KeyExists())
        Reg.CreateKey(QStringLiteral("TTS51"));
    for (const QString& description : speech::SpeechEngine::GetVoices())
        Reg.SetRegistryValue(description, QString());
}

void frmTTS::SpeakIt(const QString& sToSay, long DeviceIndex) {
    SetTTSOutput(DeviceIndex);
    SayText(sToSay);
}

bool frmTTS::SetTTSOutput(long DeviceIndex) {
    speech::Result result = voice_.SetOutputFormat(speech::kFormat22kHz16BitMono);
    if (result.ok())
        result = voice_.SetAudioOutput(int(DeviceIndex));
    if (result.ok())
        return true;
    mdlLog::WriteSysLog(QStringLiteral("ErrSetTTSLineOutput:%1-%2").arg(result.number()).arg(result.description), 0,
                        QString());
    return false;
}

void frmTTS::SayText(const QString& sToSay) {
    voice_.SetVolume(100);
    voice_.Speak(sToSay, SpeakFlag::Async | SpeakFlag::PurgeBeforeSpeak | SpeakFlag::IsXML);
}

void frmTTS::StopSpeak() { voice_.Stop(); }

void frmTTS::SetRate(int nVal) { voice_.SetRate(nVal); }

void frmTTS::TTSSetVoice(long lVoice) { voice_.SetVoice(int(lVoice)); }

bool frmTTS::SaveTextToWav(const QString& sText, const QString& sFileToSave, long lDeviceIndex) {
    if (sText.isEmpty())
        return false;
    // A rendered greeting is spoken literally, markup and all.
    const bool written =
        voice_.SpeakToWaveFile(sText, sFileToSave, speech::kFormat8kHz16BitMono, SpeakFlag::IsNotXML).ok();
    voice_.SetAudioOutput(int(lDeviceIndex));
    return written;
}

} // namespace zolt::service
