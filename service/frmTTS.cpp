/*
 * Wraps one speech engine that speaks texts on a sound device and renders texts into wave files.
 * Form_Load keeps the "TTS51" key holding one value per voice, with empty contents, in the
 * engine's order, because the desktop stores its voice choice as a position in that list. SpeakIt
 * sets format and device before every text; SaveTextToWav renders at another format and then puts
 * the device back.
 */
#include "service/frmTTS.h"

#include "common/SettingNames.h"
#include "service/mdlLog.h"

#include <algorithm>

namespace zolt::service {

using speech::SpeakFlag;

frmTTS::frmTTS(QObject* parent) : QObject(parent) {}

void frmTTS::Form_Load() {
    Reg = appSettings(QStringLiteral("TTS51"));
    if (!Reg.KeyExists())
        Reg.CreateKey(QStringLiteral("TTS51"));
    const QStringList voices = speech::SpeechEngine::GetVoices();
    const QStringList published = Reg.EnumRegistryValues(HKEY_LOCAL_MACHINE, Reg.currentKey());
    // The desktop stores a position in this key's order: it must be the
    // engine's order, or a stored choice would speak with another voice.
    const qsizetype shared = std::min(voices.size(), published.size());
    // If the key lists A,B and the engine now gives B,A, the shared prefix differs and the key is
    // rewritten. When the key is empty, or the engine only adds voices at the end, the prefixes
    // match and the loop below just writes the values.
    if (!voices.isEmpty() && published.mid(0, shared) != voices.mid(0, shared))
        Republish(voices, published);
    for (const QString& description : voices)
        Reg.SetRegistryValue(description, QString());
}

void frmTTS::Republish(const QStringList& voices, const QStringList& published) {
    // The voice chosen before keeps being the one chosen.
    RegistryRoutines choice = appSettings(settings::TabTTS::key);
    // The stored position is read in the old order: stored 0 with A,B means A, and with B,A now it
    // becomes 1. If the old voice is no longer installed, the stored number is left as it is.
    const QString chosen = published.value(int(choice.number(settings::TabTTS::TTSVoices)));
    if (const qsizetype now = voices.indexOf(chosen); now >= 0)
        choice.SetRegistryValue(settings::TabTTS::TTSVoices, QString::number(now));
    // Every value is deleted and written again, because the new order follows from the order the
    // values are written in.
    for (const QString& name : published)
        Reg.DeleteValue(name);
    for (const QString& description : voices)
        Reg.SetRegistryValue(description, QString());
    // Voices no longer installed stay listed, after the installed ones.
    for (const QString& name : published) {
        if (!voices.contains(name))
            Reg.SetRegistryValue(name, QString());
    }
}

void frmTTS::SpeakIt(const QString& sToSay, long DeviceIndex) {
    SetTTSOutput(DeviceIndex);
    SayText(sToSay);
}

bool frmTTS::SetTTSOutput(long DeviceIndex) {
    speech::Result result = voice_.SetOutputFormat(speech::kFormat22kHz16BitMono);
    // The device is set only if the format was taken. On failure the error is logged, though
    // SpeakIt still speaks.
    if (result.ok())
        result = voice_.SetAudioOutput(int(DeviceIndex));
    if (result.ok())
        return true;
    mdlLog::WriteSysLog(
        QStringLiteral("ErrSetTTSLineOutput:%1-%2").arg(result.number()).arg(result.description), 0,
        QString());
    return false;
}

void frmTTS::SayText(const QString& sToSay) {
    voice_.SetVolume(100);
    // A new text purges the one still being spoken, and its XML markup is acted on.
    voice_.Speak(sToSay, SpeakFlag::Async | SpeakFlag::PurgeBeforeSpeak | SpeakFlag::IsXML);
}

void frmTTS::StopSpeak() {
    voice_.Stop();
}

void frmTTS::SetRate(int nVal) {
    voice_.SetRate(nVal);
}

void frmTTS::TTSSetVoice(long lVoice) {
    voice_.SetVoice(int(lVoice));
}

bool frmTTS::SaveTextToWav(const QString& sText, const QString& sFileToSave, long lDeviceIndex) {
    if (sText.isEmpty())
        return false;
    // A rendered greeting is spoken literally, markup and all.
    const bool written =
        voice_.SpeakToWaveFile(sText, sFileToSave, speech::kFormat8kHz16BitMono, SpeakFlag::IsNotXML).ok();
    // The output goes back to the given device whether or not the file was written.
    voice_.SetAudioOutput(int(lDeviceIndex));
    return written;
}

} // namespace zolt::service
