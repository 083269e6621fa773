/*
 * Starts and stops the service as a whole, and answers the process-control and speech channels.
 * Form_Load connects both channels, loads the service texts and speech, and recovers calls a crash
 * cut off. It may start the web server, then sets up telephony; only if that succeeds does it
 * build the line engine, hand it the recovered calls and open the line as the stored state says.
 * Unload releases the parts, and loaded_ makes it run once and makes both handlers ignore messages
 * outside load. Reg is shared, so each reader sets Subkey right before it reads.
 */
#include "service/frmMain.h"

#include "calldata/CallMoves.h"
#include "calldata/mdlCalls.h"
#include "common/ChannelMessage.h"
#include "common/FolderKeys.h"
#include "common/SettingNames.h"
#include "common/WaveFormats.h"
#include "service/PendingMessages.h"
#include "service/PrivateData.h"
#include "service/ServiceGlobals.h"
#include "service/SpaceReserve.h"
#include "service/frmTTS.h"
#include "service/line/frmLine.h"
#include "service/mdlGlobal.h"
#include "service/mdlLog.h"
#include "service/mdlTrans.h"

#include <QDir>
#include <QFileInfo>

namespace zolt::service {

frmMain::frmMain(QObject* parent) : QObject(parent) {
    connect(&udiProc, &uDi::MessageArrived, this, &frmMain::udiProc_MessageArrived);
    connect(&uDiTTS, &uDi::MessageArrived, this, &frmMain::uDiTTS_MessageArrived);
}

// Harmless after an earlier Unload, because loaded_ is already false.
frmMain::~frmMain() {
    Unload();
}

void frmMain::Form_Load() {
    ServiceGlobals& g = globals();
    // Set first, so that even after the early return on a failed telephony start, Unload still
    // disconnects the channels and releases speech and the web server.
    loaded_ = true;
    udiProc.Connect(kChannelProcessControl);
    uDiTTS.Connect(kChannelSpeech);

    Reg = appSettings();
    Reg.Subkey = settings::Language::key;
    const QString translation = Reg.text(settings::Language::Select);
    mdlTrans::LoadServiceTexts(
        translation.isEmpty() ? QString() : g.gsAppFolder + QStringLiteral("/Trans/") + translation,
        g.gsServiceTexts);

    // Voice 0 speaks the language of the texts.
    const QString language = QFileInfo(translation).completeBaseName();
    // The voice language is the translation file's base name, so "German.lng" gives "German"; with
    // no translation chosen it is "English".
    speech::SpeechEngine::SetVoiceLanguage(language.isEmpty() ? QStringLiteral("English") : language);
    // Speech exists before the line engine, which reaches it through speech() to stop a text when
    // a call connects.
    frmTTS_ = std::make_unique<frmTTS>();
    frmTTS_->Form_Load();

    mdlWaveFormats::InitWaveFormats();
    if (Journals* j = journals())
        j->readSwitches(Reg);
    mdlLog::WriteSysLog(QStringLiteral("Opening ") + g.gsAppTitle + QStringLiteral(" Process"), 0, QString());
    // Said once here, in place of whatever the sound library would print.
    if (const QString problem = wave::soundSystemProblem(); !problem.isEmpty())
        mdlLog::WriteSysLog(problem + QStringLiteral(" Sounds and speech on the computer are off."), 0,
                            QStringLiteral("Sound"));
    // Calls, messages and journals are nobody's business but the owner's.
    tightenPrivateFolders(g.gsAppFolder);
    // Runs before the line engine exists; calls still due for mail and program wait in recovered_
    // until after telephony starts.
    RecoverMessages();

    GetWebOptions();
    Reg.Subkey = settings::TabInternetAccess::key;
    if (Reg.number(settings::TabInternetAccess::chkAllowWWWRemoteAccess) == 1)
        loadWebServer();

    const long init = Tapi1.Init();
    if (init != 0) {
        mdlLog::WriteSysLog(QStringLiteral("Can't Init Tapi->") + telephony::Tapi::ErrorText(init), 0,
                            QString());
        // No line engine is built, recovered_ keeps its calls, and the sound device is not read;
        // speech and the web server stay loaded.
        return;
    }
    mdlLog::WriteSysLog(QStringLiteral("Init Tapi->") + telephony::Tapi::ErrorText(0), 0, QString());

    Reg.Subkey = settings::TabLineStat::key;
    g.gsTimeOn = Reg.text(settings::TabLineStat::txtTimeOn);
    g.gsTimeOff = Reg.text(settings::TabLineStat::txtTimeOff);

    frmLine_ = std::make_unique<frmLine>(*this);
    frmLine_->Form_Load();
    // Without a line engine they stay pending for a start that has one.
    frmLine_->ForwardRecoveredCalls(recovered_);
    // Cleared so the same calls are never forwarded twice.
    recovered_.clear();

    // Stored "0" gives state 0 with the line open, "1" gives state 1 with it closed, "2" turns on
    // auto mode and opens the line while the state stays 1, and any other value is treated like
    // "1".
    g.gnLineState = 1;
    const QString lineStat = Reg.text(settings::TabLineStat::cmbLineStat);
    if (lineStat == QStringLiteral("0")) {
        g.gnLineState = 0;
        frmLine_->OpenLine();
    }
    if (lineStat == QStringLiteral("1"))
        g.gnLineState = 1;
    if (lineStat == QStringLiteral("2")) {
        g.gbAutoMode = true;
        frmLine_->OpenLine();
    }
    // Opening reports the line state; a line left closed is reported too, so
    // a desktop that greeted before this service was up learns it all the same.
    if (lineStat != QStringLiteral("0") && lineStat != QStringLiteral("2"))
        frmLine_->SendLineStatus();

    // Only at load may a stored "0" be replaced by the first device's name.
    readSoundDevice(true);
}

void frmMain::RecoverMessages() {
    // A move or delete of calls the desktop left unfinished, before the
    // calls of the day folder are looked at.
    mdlCalls::RecoverCallChanges();
    // MendLastList returns how many list lines it removed; it is logged only when that is above
    // zero.
    if (const int dropped = mdlCalls::MendLastList(); dropped > 0)
        mdlLog::WriteSysLog(
            QString::number(dropped) +
                QStringLiteral(" lines of the recent-calls list named calls that are not there "
                               "and were removed"),
            0, QStringLiteral("RecoverMessages"));
    // The options come from two settings sections, so Subkey changes between the reads.
    PendingMessages::RecoveryOptions options;
    options.appFolder = globals().gsAppFolder;
    Reg.Subkey = settings::TabGeneral::key;
    options.listLimit = Reg.number(settings::TabGeneral::txtlNumOfItemsInLast);
    options.messagesOnly = Reg.flag(settings::TabGeneral::chkListMessagesOnly);
    Reg.Subkey = settings::TabDisconnectMode::key;
    options.keepRecordingsAbove = Reg.number(settings::TabDisconnectMode::txtListRecMoreThen);
    options.unwritten = &Unwritten;
    options.recovered = &recovered_;
    PendingMessages::Recover(options);
    // Room to keep calls pending on a full disk, and a caller's message; set
    // aside later when the disk has none now.
    Reg.Subkey = settings::TabAnsweringMachine::key;
    calldata::CallOptions answering;
    answering.cmdRecordMessage = Reg.flag(settings::TabAnsweringMachine::cmdRecordMessage);
    answering.cmbAnsweringFormatRec = int(Reg.number(settings::TabAnsweringMachine::cmbAnsweringFormatRec));
    answering.chkMaxRec = Reg.flag(settings::TabAnsweringMachine::chkMaxRec);
    SpaceReserve::setMessageBytes(
        frmLine::MessageRoomFor(answering, Reg.text(settings::TabAnsweringMachine::txtRecLong).toDouble()));
    if (!SpaceReserve::keep(globals().gsAppFolder)) {
        mdlLog::WriteSysLog(
            QStringLiteral("The space set aside to keep calls on a full disk cannot be made whole: it keeps "
                           "%1 of %2 calls%3 until the disk has room for the rest")
                .arg(SpaceReserve::filesLeft(globals().gsAppFolder))
                .arg(SpaceReserve::kCalls)
                .arg(SpaceReserve::messageRoomKept(globals().gsAppFolder)
                         ? QString()
                         : QStringLiteral(" and no caller's message")),
            0, QStringLiteral("SpaceReserve"));
        // When the reserve cannot be filled, Unwritten is told to watch, so calls the disk refuses
        // can still be entered later.
        Unwritten.watch();
    }
}

// Sets gnSoundDevice, which the speech channel uses as the device for every text and file.
void frmMain::readSoundDevice(bool replaceZero) {
    Reg.Subkey = settings::TabDevices::key;
    // A stored "0" stands for no device chosen yet.
    QString name = Reg.text(settings::TabDevices::cmbSoundDev);
    // Only a device that exists replaces the "0"; without one the value stays
    // as it is, so the next start tries again.
    if (replaceZero && name == QStringLiteral("0") && Wave1.DeviceCount() > 0) {
        name = mdlGlobal::GetSoundDeviceName(Wave1, 0);
        Reg.SetRegistryValue(settings::TabDevices::cmbSoundDev, name);
    }
    globals().gnSoundDevice = mdlGlobal::GetSoundDeviceIndex(Wave1, name);
}

void frmMain::GetWebOptions() {
    Reg.Subkey = settings::TabInternetAccess::key;
    RCWWWAllow = Reg.number(settings::TabInternetAccess::chkAllowWWWRemoteAccess);
    RCWWWPort = Reg.number(settings::TabInternetAccess::txtWWWPort);
    RCWWWProtect = Reg.number(settings::TabInternetAccess::chkWWWProtect);
    RCWWWUserName = Reg.text(settings::TabInternetAccess::txtWWWUserName);
    RCWWWPass = Reg.text(settings::TabInternetAccess::txtWWWPass);
    // These four are set here on every call, so the view settings go back to these values whenever
    // the options are read again.
    RCWWWStartPage = QStringLiteral("Calls");
    RCWWWViewCalls = 1;
    RCWWWViewOptions = 0;
    RCWWWViewLog = QStringLiteral("1");
}

// An empty load function leaves no web server and frmHTTP_ as it was.
void frmMain::loadWebServer() {
    if (webServer_.load)
        frmHTTP_ = webServer_.load(*this);
}

void frmMain::unloadWebServer() {
    frmHTTP_.reset();
}

// The line engine is unloaded first, then the web server, speech and channels; unloaded is emitted
// only after all of them are gone.
void frmMain::Unload() {
    if (!loaded_)
        return;
    loaded_ = false;
    if (frmLine_) {
        frmLine_->Form_Unload();
        frmLine_.reset();
    }
    frmHTTP_.reset();
    frmTTS_.reset();
    udiProc.Disconnect();
    uDiTTS.Disconnect();
    emit unloaded();
}

void frmMain::udiProc_MessageArrived(const QString& text) {
    if (!loaded_)
        return;
    if (text == channel::process::kUnload) {
        Unload();
    } else if (text == channel::process::kSoundIndex) {
        // No "0" replacement here: a device-index message only resolves the stored name again.
        readSoundDevice(false);
    } else if (text == channel::process::kOpenWeb) {
        // A running server is dropped and rebuilt from fresh options, and the stored switch is set
        // so the next start also loads it.
        unloadWebServer();
        GetWebOptions();
        loadWebServer();
        Reg.Subkey = settings::TabInternetAccess::key;
        Reg.SetRegistryValue(settings::TabInternetAccess::chkAllowWWWRemoteAccess, QStringLiteral("1"));
    } else if (text == channel::process::kCloseWeb) {
        unloadWebServer();
        Reg.Subkey = settings::TabInternetAccess::key;
        Reg.SetRegistryValue(settings::TabInternetAccess::chkAllowWWWRemoteAccess, QStringLiteral("0"));
    }
}

// Slashes are made uniform and the path is cleaned before the checks, so a request for
// "...\Greets\..\x.wav" cleans to a path beside Greets. staysInside then tests the cleaned path,
// never the raw text. Relative paths, paths holding a NUL character, and the Greets folder itself
// give an empty result.
QString frmMain::greetingPath(const QString& requested) const {
    // The desktop names the file as its folder followed by "\Greets\...".
    QString path = requested;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    path = QDir::cleanPath(path);
    const QString greets = globals().gsAppFolder + QStringLiteral("/Greets");
    const QFileInfo info(path);
    if (!info.isAbsolute() || path.contains(QChar(0)) || !staysInside(greets, path) ||
        QDir::cleanPath(path) == QDir::cleanPath(greets))
        return QString();
    return path;
}

void frmMain::uDiTTS_MessageArrived(const QString& text) {
    if (!loaded_ || !frmTTS_)
        return;
    // parts[0] is the keyword. The text is parts[1]; for TestSay the voice and rate follow it, and
    // for MakeWave the target path does.
    const QStringList parts = splitMessage(kChannelSpeech, text);
    const QString& keyword = parts.value(0);
    const int device = globals().gnSoundDevice;
    if (keyword == channel::speech::kTestSay && hasFields(parts, 3)) {
        frmTTS_->TTSSetVoice(settingNumber(parts[2]));
        frmTTS_->SetRate(int(settingNumber(parts[3])));
        frmTTS_->SpeakIt(parts[1], device);
    } else if (keyword == channel::speech::kSay && hasFields(parts, 1)) {
        frmTTS_->SpeakIt(parts[1], device);
    } else if (keyword == channel::speech::kStopSay) {
        frmTTS_->StopSpeak();
    } else if (keyword == channel::speech::kMakeWave && hasFields(parts, 2)) {
        // An empty result means the request is refused and nothing is written.
        const QString path = greetingPath(parts[2]);
        if (path.isEmpty()) {
            mdlLog::WriteSysLog(QStringLiteral("Refused to write a wave file outside the Greets folder: ") +
                                    parts[2],
                                0, QStringLiteral("MakeWave"));
            return;
        }
        frmTTS_->SaveTextToWav(parts[1], path, device);
    }
}

} // namespace zolt::service
