#pragma once

#include "desktop/foundation/neighbours/ServiceLink.h"
#include "desktop/startup/frmProc.h"

#include <QList>
#include <QPointer>

#include <memory>

namespace zolt::desktop {

class DesktopGlobals;
class LinkReactions;

// The service link as the other subsystems reach it: loads and unloads the
// service-link window frmProc and answers for it. Registers itself as the
// ServiceLink of the installed desktop globals for its own life. Installing,
// removing and showing the service manager load the window first when it is
// not loaded; the sends and reads answer as an unloaded link instead.
class ServiceLinkHost final : public ServiceLink {
public:
    // reactions: given to every frmProc this host loads (nullptr: none).
    explicit ServiceLinkHost(LinkReactions* reactions = nullptr);
    ~ServiceLinkHost() override;
    ServiceLinkHost(const ServiceLinkHost&) = delete;
    ServiceLinkHost& operator=(const ServiceLinkHost&) = delete;

    // The loaded window, or nullptr.
    frmProc* form() const { return form_.get(); }
    // Loads the window when needed; loaded runs once its load has finished
    // (at once when it was loaded already).
    frmProc& LoadForm(std::function<void()> loaded = {});
    void setReactions(LinkReactions* reactions);
    // The waits of every window loaded from now on (tests shorten them).
    void setTiming(const frmProc::Timing& timing) { timing_ = timing; }

    bool IsLoaded() const override;
    void Load() override;
    void Unload() override;
    QString sCallStatus() const override;
    bool SendProcess(const QString& text) override;
    bool SendSpeech(const QString& text) override;
    bool SendLine(const QString& text) override;
    bool EndServiceProcess() override;
    void SetLineMode(int nMode, const QString& sTimeOn, const QString& sTimeOff) override;
    void InstallRunServ(std::function<void()> done) override;
    void UnInstallRunServ(std::function<void()> done) override;
    void StartServiceProcess() override;
    void ShowServiceManager() override;
    void ShowDialer(const QString& number) override;
    void ShowLineDisplay() override;
    void UnloadLineDisplay() override;
    void ShowMessenger(const MessengerOptions& options) override;
    void UnloadMessenger() override;
    void SendByQ(const QString& recipient, const QString& subject, const QString& content,
                 const QString& filePath) override;

private:
    LinkReactions& reactions() const;

    DesktopGlobals& globals_;
    LinkReactions* reactions_;
    frmProc::Timing timing_;
    std::unique_ptr<frmProc> form_;
    // Windows unloaded from inside their own handlers, deleted later.
    QList<QPointer<frmProc>> unloading_;
};

} // namespace zolt::desktop
