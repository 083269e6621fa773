#include "tts/frmMain.h"

#include "platform/speech/AudioFormatType.h"

namespace zolt::tts {

namespace {

// Async + PurgeBeforeSpeak + IsXML.
constexpr qint32 kSayFlags = 11;
// The sound device the voice goes back to after speaking into a file.
constexpr int kFirstAudioOutput = 0;

int fileFormat(bool muLaw) {
    return muLaw ? speech::kFormatMuLaw8kHzMono : speech::kFormat8kHz16BitMono;
}

} // namespace

void frmMain::InitTTS() {
    if (speech::SpeechEngine::IsAvailable()) {
        Voice = std::make_unique<speech::SpeechEngine>();
        connect(Voice.get(), &speech::SpeechEngine::EndStream, this, &frmMain::Voice_EndStream);
    }
    mcolVoices = speech::SpeechEngine::GetVoices();
    mlSpeakFlags = kSayFlags;
}

// Output and format are set only when they differ from the last "Say:" that
// set them, the rate only when it differs from the last "Say:"'s rate.
void frmMain::SayTxt(const QString& sTxt, qint32 lDevice, qint16 nRate, qint16 nVoice, qint16 nFormat) {
    if (lDevice >= 0 && (lDevice != mlLastDevice || nFormat != mnLastFormat)) {
        mlLastDevice = lDevice;
        mnLastFormat = nFormat;
        FormatCBF(nFormat);
        AudioOutputCBF(lDevice);
        FormatCBF(nFormat);
    }
    if (nRate != mnLastRate) {
        mnLastRate = nRate;
        SetRate(nRate);
    }
    SetVoice(nVoice);
    if (Voice)
        Voice->Speak(sTxt, speech::SpeakFlags::fromInt(mlSpeakFlags));
}

void frmMain::StopSpeak() {
    if (Voice)
        Voice->Stop();
}

void frmMain::SetRate(qint16 rate) {
    if (Voice)
        Voice->SetRate(rate);
}

void frmMain::SetVoice(qint16 index) {
    if (Voice)
        Voice->SetVoice(index);
}

void frmMain::SetDevice() {
    const int format = fileFormat(mbMuLaw);
    FormatCBF(qint16(format));
    AudioOutputCBF(mlDeviceIndex);
    FormatCBF(qint16(format));
}

void frmMain::AudioOutputCBF(qint32 nIndex) {
    if (Voice)
        Voice->SetAudioOutput(nIndex);
}

void frmMain::FormatCBF(qint16 nIndex) {
    if (Voice)
        Voice->SetOutputFormat(nIndex);
}

void frmMain::SetWaveFile(const QString& path) {
    msWaveFile = path;
}

// Synchronous: returns when the file is written; its end-of-stream comes
// afterwards from the event loop. The remembered device and format stay.
void frmMain::SpeakToWave(const QString& text) {
    if (text.isEmpty() || !Voice)
        return;
    Voice->SpeakToWaveFile(text, msWaveFile, fileFormat(mbMuLaw), speech::SpeakFlag::Default);
    AudioOutputCBF(kFirstAudioOutput);
}

QStringList frmMain::GetVoiceList() const {
    return mcolVoices;
}

} // namespace zolt::tts
