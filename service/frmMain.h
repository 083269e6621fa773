#pragma once

#include "platform/channel/uDi.h"
#include "platform/settings/RegistryRoutines.h"
#include "platform/telephony/Tapi.h"
#include "platform/wave/Wave.h"
#include "service/PendingMessages.h"
#include "service/UnwrittenCalls.h"

#include <QObject>

#include <functional>
#include <memory>

namespace zolt::service {

class frmLine;
class frmTTS;

// The service's hidden hub: its load carries the service's start-up, then it
// serves the process-control channel (205) and the speech channel (206).
// Unloading it unloads every other part of the service.
class frmMain : public QObject {
    Q_OBJECT
public:
    // A part of the service the hub loads and unloads that lives in another
    // library (the web server).
    struct Part {
        std::function<std::unique_ptr<QObject>(frmMain&)> load;
    };

    explicit frmMain(QObject* parent = nullptr);
    ~frmMain() override;

    void setWebServer(Part part) { webServer_ = std::move(part); }

    void Form_Load();
    void Unload();
    bool isLoaded() const { return loaded_; }

    void GetWebOptions();

    frmTTS* speech() const { return frmTTS_.get(); }
    frmLine* lineEngine() const { return frmLine_.get(); }
    QObject* webServer() const { return frmHTTP_.get(); }
    // The hub's control on 205, also used by the web server for "UPDATE_WWW".
    uDi& processChannel() { return udiProc; }

    RegistryRoutines Reg;
    // Calls the disk did not take at their end (or at the start), entered once it does.
    UnwrittenCalls Unwritten;
    long RCWWWPort = 0;
    long RCWWWAllow = 0;
    long RCWWWProtect = 0;
    QString RCWWWUserName;
    QString RCWWWPass;
    QString RCWWWStartPage = QStringLiteral("Calls");
    long RCWWWViewCalls = 1;
    long RCWWWViewOptions = 0;
    QString RCWWWViewLog = QStringLiteral("1");

signals:
    void unloaded();

private:
    void udiProc_MessageArrived(const QString& text);
    void uDiTTS_MessageArrived(const QString& text);
    void loadWebServer();
    void unloadWebServer();
    void readSoundDevice(bool replaceZero);
    // The calls whose messages a crash cut off are entered.
    void RecoverMessages();
    // The Greets folder path a "MakeWave" request may write, or empty.
    QString greetingPath(const QString& requested) const;

    uDi udiProc;
    uDi uDiTTS;
    telephony::Tapi Tapi1;
    wave::Wave Wave1;
    std::unique_ptr<frmTTS> frmTTS_;
    std::unique_ptr<frmLine> frmLine_;
    std::unique_ptr<QObject> frmHTTP_;
    Part webServer_;
    bool loaded_ = false;
    // Calls recovery finished whose mail and program are still to go, once
    // the line engine that sends them is there.
    std::vector<PendingMessages::RecoveredCall> recovered_;
};

} // namespace zolt::service
