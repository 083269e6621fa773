/*
 * The do-nothing ServiceLink, answering as a link that is not loaded. Every send reports its text
 * as dropped, the call status reads "NOTHING", windows neither show nor unload, and the install
 * and removal steps finish at once.
 */
#include "desktop/foundation/neighbours/ServiceLink.h"

namespace zolt::desktop {

namespace {

class NothingServiceLink final : public ServiceLink {
public:
    bool IsLoaded() const override { return false; }
    void Load() override {}
    void Unload() override {}
    // "NOTHING" is the status that means no call is ringing or answered.
    QString sCallStatus() const override { return QStringLiteral("NOTHING"); }
    bool SendProcess(const QString&) override { return false; }
    bool SendSpeech(const QString&) override { return false; }
    bool SendLine(const QString&) override { return false; }
    bool EndServiceProcess() override { return false; }
    void SetLineMode(int, const QString&, const QString&) override {}
    // done is run at once, so a caller that goes on from done still proceeds. The check is needed
    // because the default argument is an empty std::function, and calling one throws
    // std::bad_function_call.
    void InstallRunServ(std::function<void()> done) override {
        if (done)
            done();
    }
    void UnInstallRunServ(std::function<void()> done) override {
        if (done)
            done();
    }
    void StartServiceProcess() override {}
    void ShowServiceManager() override {}
    void ShowDialer(const QString&) override {}
    void ShowLineDisplay() override {}
    void UnloadLineDisplay() override {}
    void ShowMessenger(const MessengerOptions&) override {}
    void UnloadMessenger() override {}
    void SendByQ(const QString&, const QString&, const QString&, const QString&) override {}
};

} // namespace

ServiceLink& ServiceLink::nothing() {
    static NothingServiceLink instance;
    return instance;
}

} // namespace zolt::desktop
