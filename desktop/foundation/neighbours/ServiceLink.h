#pragma once

#include <QString>

#include <functional>

namespace zolt::desktop {

// What a caller sets before showing the incoming-call pop-up frmMessenger.
struct MessengerOptions {
    bool bTest = false;
    bool bAnimate = false;
    bool bClose = false;
    long lAnimateFaster = 0;
    long lCloseAfter = 0;
    QString lblTitle;
    QString lblCallerName;
    QString lblCallerNumber;
    QString lblContact;
    // A file name in the installation's "Pics" folder; empty clears the picture.
    QString contactPicture;
};

// The service link frmProc and the windows it keeps (dialler, call
// controller, pop-up, mail relay), as the other desktop subsystems use them.
// The line-state variables it keeps (gnLineState, gbAutoMode, gsTimeOn,
// gsTimeOff, gbServiceMode) live in the desktop globals.
class ServiceLink {
public:
    // Answers as a service link that is not loaded: nothing is sent or
    // shown, the call status reads "NOTHING".
    static ServiceLink& nothing();
    virtual ~ServiceLink() = default;

    virtual bool IsLoaded() const = 0;
    // Loads frmProc hidden when it is not loaded: with the main window loaded
    // its load binds the channels, brings the service up and greets it.
    virtual void Load() = 0;
    // Unloads frmProc and the windows it keeps.
    virtual void Unload() = 0;
    // "NOTHING", "INCOME" or "ANSWERED".
    virtual QString sCallStatus() const = 0;

    // Sends on 205 (process control), 206 (speech, after 205 attaches) and
    // 208 (line commands); each attaches first and drops the text when that
    // fails. False when it was dropped.
    virtual bool SendProcess(const QString& text) = 0;
    virtual bool SendSpeech(const QString& text) = 0;
    virtual bool SendLine(const QString& text) = 0;
    // The exit's word to a service run as a process: "UNLOAD" on 205; when
    // nobody takes it and the service process the link started still runs,
    // that process is ended with SIGTERM instead. False when neither happened.
    virtual bool EndServiceProcess() = 0;

    // mdlModemState.SetLineMode: 0 open, 1 closed, 2 automatic.
    virtual void SetLineMode(int nMode, const QString& sTimeOn, const QString& sTimeOff) = 0;

    // Installing and removing the system service. Each goes on while the
    // program handles its events (waits are timers) and calls done once it
    // has finished; a caller goes on from there.
    virtual void InstallRunServ(std::function<void()> done = {}) = 0;
    virtual void UnInstallRunServ(std::function<void()> done = {}) = 0;
    // Starts the installation's answering service as a process ("-gc").
    virtual void StartServiceProcess() = 0;
    // The service manager window (frmProc shown modal).
    virtual void ShowServiceManager() = 0;

    // frmDialer shown modal, number put in its number box when not empty.
    virtual void ShowDialer(const QString& number) = 0;
    // frmLineDisplay shown modeless (loaded when needed), or unloaded.
    virtual void ShowLineDisplay() = 0;
    virtual void UnloadLineDisplay() = 0;

    // frmMessenger created, filled and displayed.
    virtual void ShowMessenger(const MessengerOptions& options) = 0;
    // Destroys the pop-up at once when it exists, so the next ShowMessenger
    // creates it afresh and reads its stored look again.
    virtual void UnloadMessenger() = 0;

    // frmMAPI.SendByQ: queues one mail for the sibling mail program.
    virtual void SendByQ(const QString& recipient, const QString& subject, const QString& content,
                         const QString& filePath) = 0;
};

} // namespace zolt::desktop
