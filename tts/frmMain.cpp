#include "tts/frmMain.h"

#include "common/ChannelMessage.h"
#include "tts/ArgNumber.h"

#include <exception>

namespace zolt::tts {

namespace {

// Fields of "Say:" after its text: device, rate, voice, format.
constexpr qsizetype kSayFields = 4;

} // namespace

frmMain::frmMain(QObject* parent) : QObject(parent) {
    connect(&uDat, &uDi::MessageArrived, this, &frmMain::uDat_MessageArrived);
    connect(&uDat, &uDi::ChannelClosed, this, &frmMain::uDat_ChannelClosed);
}

frmMain::~frmMain() = default;

void frmMain::Form_Load() {
    loaded_ = true;
    // Without the channel the helper still runs, hidden and idle, until it is closed.
    uDat.Connect(kChannelSpeechHelper);
    InitTTS();
}

void frmMain::Unload() {
    if (!loaded_)
        return;
    loaded_ = false;
    uDat.Disconnect();
    emit unloaded();
}

void frmMain::uDat_ChannelClosed() {
    Unload();
}

void frmMain::uDat_MessageArrived(const QString& text) {
    if (!loaded_)
        return;
    try {
        handleCommand(text);
    } catch (const std::exception&) {
        // A failed step is skipped, as every engine failure is; the helper goes on.
    } catch (...) {
    }
}

void frmMain::Voice_EndStream(long /*streamNumber*/, speech::EndReason /*reason*/) {
    if (loaded_)
        uDat.Send(QStringLiteral("ENST:"));
}

void frmMain::handleCommand(const QString& text) {
    const QString command = text.left(4);
    const QString argument = text.mid(4);
    if (command == QLatin1String("SRT:")) {
        if (const auto rate = toInt16(argument))
            SetRate(*rate);
    } else if (command == QLatin1String("SVC:")) {
        if (const auto index = toInt16(argument))
            SetVoice(*index);
    } else if (command == QLatin1String("DEV:")) {
        if (const auto index = toInt32(argument))
            mlDeviceIndex = *index;
        SetDevice();
    } else if (command == channel::speechHelper::kSay) {
        handleSay(text);
    } else if (command == QLatin1String("Stp:")) {
        StopSpeak();
    } else if (command == QLatin1String("Fmt:")) {
        if (argument == QLatin1String("1"))
            mbMuLaw = true;
    } else if (command == QLatin1String("SFS:")) {
        SetWaveFile(argument);
    } else if (command == QLatin1String("STW:")) {
        SpeakToWave(argument);
    } else if (command == QLatin1String("GVC:")) {
        const QStringList voices = GetVoiceList();
        uDat.Send(buildHelperMessage(channel::speechHelper::kVoices, voices.value(0), voices.mid(1)));
    } else if (command == QLatin1String("ULD:")) {
        Unload();
    }
}

// Lines 2 to 5 must all be there and all be numbers, or nothing happens;
// lines after the fifth are dropped.
void frmMain::handleSay(const QString& text) {
    const HelperMessage message = parseHelperMessage(text);
    if (message.fields.size() < kSayFields)
        return;
    const auto format = toInt16(message.fields.at(3));
    const auto voice = toInt16(message.fields.at(2));
    const auto rate = toInt16(message.fields.at(1));
    const auto device = toInt32(message.fields.at(0));
    if (!format || !voice || !rate || !device)
        return;
    SayTxt(message.argument, *device, *rate, *voice, *format);
}

} // namespace zolt::tts
