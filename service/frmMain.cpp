#include "service/frmMain.h"

#include "common/ChannelMessage.h"
#include "common/WaveFormats.h"
#include "service/ServiceGlobals.h"
#include "service/mdlLog.h"
#include "service/mdlTrans.h"

namespace zolt::service {

frmMain::frmMain(QObject* parent) : QObject(parent) {
    connect(&udiProc, &uDi::MessageArrived, this, &frmMain::udiProc_MessageArrived);
    connect(&uDiTTS, &uDi::MessageArrived, this, &frmMain::uDiTTS_MessageArrived);
}

frmMain::~frmMain() { Unload(); }

void frmMain::Form_Load() {
    ServiceGlobals& g = globals();
    udiProc.Connect(kChannelProcessControl);
    uDiTTS.Connect(kChannelSpeech);

    Reg = appSettings();
    Reg.Subkey = QStringLiteral("Language");
    mdlTrans::LoadServiceTexts(g.gsAppFolder + QStringLiteral("/Trans/") + Reg.text(QStringLiteral("Select")),
                               g.gsServiceTexts);

    mdlWaveFormats::InitWaveFormats();
    if (Journals* j = journals())
        j->readSwitches(Reg);
    mdlLog::WriteSysLog(QStringLiteral("Opening ") + g.gsAppTitle + QStringLiteral(" Process"), 0, QString());
    GetWebOptions();
    loaded_ = true;
}

void frmMain::GetWebOptions() {
    Reg.Subkey = QStringLiteral("RemoteAccess\\TabInternetAccess");
    RCWWWAllow = Reg.number(QStringLiteral("chkAllowWWWRemoteAccess"));
    RCWWWPort = Reg.number(QStringLiteral("txtWWWPort"));
    RCWWWProtect = Reg.number(QStringLiteral("chkWWWProtect"));
    RCWWWUserName = Reg.text(QStringLiteral("txtWWWUserName"));
    RCWWWPass = Reg.text(QStringLiteral("txtWWWPass"));
    RCWWWStartPage = QStringLiteral("Calls");
    RCWWWViewCalls = 1;
    RCWWWViewOptions = 0;
    RCWWWViewLog = QStringLiteral("1");
}

void frmMain::Unload() {
    if (!loaded_)
        return;
    loaded_ = false;
    udiProc.Disconnect();
    uDiTTS.Disconnect();
    emit unloaded();
}

void frmMain::udiProc_MessageArrived(const QString& text) {
    if (text == QStringLiteral("UNLOAD"))
        Unload();
}

void frmMain::uDiTTS_MessageArrived(const QString&) {}

} // namespace zolt::service
