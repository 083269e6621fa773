#pragma once

#include "common/RegistryRoutines.h"
#include "platform/channel/uDi.h"

#include <QObject>

namespace zolt::service {

// The service's hidden hub: its load carries the service's start-up, then it
// serves the process-control channel (205) and the speech channel (206).
// Unloading it unloads every other part of the service.
class frmMain : public QObject {
    Q_OBJECT
public:
    explicit frmMain(QObject* parent = nullptr);
    ~frmMain() override;

    void Form_Load();
    void Unload();
    bool isLoaded() const { return loaded_; }

    void GetWebOptions();

    RegistryRoutines Reg;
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

    uDi udiProc;
    uDi uDiTTS;
    bool loaded_ = false;
};

} // namespace zolt::service
