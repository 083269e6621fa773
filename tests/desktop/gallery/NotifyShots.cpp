/*
 * Builds gallery pictures of the notification dialogs: call events, forwarding, mail details, SMTP
 * and remote access. Each builder first writes sample values into the application's settings
 * through RegistryRoutines and only then constructs its dialog, so the dialog loads them as it
 * would in a real installation. The tab argument picks the tab in sight. The events builder also
 * lays placeholder sound files into the installation's Sound folder. Nothing here restores the
 * settings written.
 */
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/controlpack/TrellisTabControl.h"
#include "desktop/notify/NotifyControls.h"
#include "desktop/notify/frmAccess.h"
#include "desktop/notify/frmEvents.h"
#include "desktop/notify/frmForward.h"
#include "desktop/notify/frmMailDetails.h"
#include "desktop/notify/frmSmtp.h"
#include "platform/settings/RegistryRoutines.h"
#include "tests/desktop/gallery/Gallery.h"
#include "tests/desktop/support/Controls.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace zolt::desktop::gallery {

namespace {

// The sounds a new installation holds, and one the owner added.
void sampleSounds() {
    // mkpath creates Sound and any missing parents, and does nothing if the folder exists.
    const QString folder = globals().gsAppFolder + QStringLiteral("/Sound/");
    QDir().mkpath(folder);
    for (const char* name : {"Bell.wav", "Chime.wav", "Ring.wav", "Old telephone.wav"}) {
        QFile f(folder + QLatin1String(name));
        // Existing files are left untouched, so repeated events shots never overwrite or duplicate
        // a sound. Each new file holds only the bytes RIFF, not a playable wave.
        if (!f.exists() && f.open(QIODevice::WriteOnly))
            f.write("RIFF");
    }
}

// missingSound: the incoming call's sound is stored but gone from the folder.
std::unique_ptr<QWidget> events(int tab, bool personal, bool missingSound = false) {
    sampleSounds();
    // In the missing case the incoming call's sound is stored as Cuckoo.wav, a name sampleSounds
    // never creates. The stored sound is therefore absent from the folder.
    RegistryRoutines sounds = appSettings(QStringLiteral("Events\\TabInCommingCall"));
    sounds.SetRegistryValue(QStringLiteral("CmbPlayWhenCall"),
                            missingSound ? QStringLiteral("Cuckoo.wav") : QStringLiteral("Ring.wav"));
    // The same RegistryRoutines is reused by changing Subkey, so the next value lands under the
    // disconnect tab's key.
    sounds.Subkey = QStringLiteral("Events\\TabDisconnectCall");
    sounds.SetRegistryValue(QStringLiteral("CmbPlayWhenDis"), QStringLiteral("Chime.wav"));
    RegistryRoutines reg = appSettings(QStringLiteral("Events\\Advanced"));
    // Only frmEvents-advanced passes personal, storing Personal. Every other events shot stores
    // Default.
    reg.SetRegistryValue(QStringLiteral("Style"),
                         personal ? QStringLiteral("Personal") : QStringLiteral("Default"));
    auto window = std::make_unique<frmEvents>();
    // Tabs are chosen by number, paired by the shot names: 1 with the incoming call, 2 with the
    // ended call, 3 with advanced.
    window->TabControl1->SelectTab(tab);
    if (tab == 1) {
        // On the incoming-call tab both boxes are ticked after construction, so the picture shows
        // those options on regardless of stored settings.
        test::control<QCheckBox>(*window, "chkPlayIn_IC")->setChecked(true);
        test::control<QCheckBox>(*window, "chkSayInCall_IC")->setChecked(true);
    }
    return window;
}

std::unique_ptr<QWidget> forward(int tab) {
    RegistryRoutines reg = appSettings(QStringLiteral("Forward\\Mail"));
    reg.SetRegistryValue(QStringLiteral("chkSendToMail"), QStringLiteral("1"));
    reg.SetRegistryValue(QStringLiteral("txtMailTo"), QStringLiteral("ann.smith@example.org"));
    reg.Subkey = QStringLiteral("Forward\\App");
    reg.SetRegistryValue(QStringLiteral("chkApp"), QStringLiteral("1"));
    reg.SetRegistryValue(
        QStringLiteral("txtAppTo"),
        QStringLiteral("/usr/local/bin/log-call \"<CALLER_NAME>\" \"<CALLER_NUMBER>\" <DATE>"));
    // The mail and program settings are both switched on before construction. Tabs 1 and 2 then
    // show them filled in.
    auto window = std::make_unique<frmForward>();
    window->TabControl1->SelectTab(tab);
    // The tester label's text is replaced after construction with text table entry 981, over
    // whatever the dialog set.
    test::control<QLabel>(*window, "lblMailTester")->setText(gsTextTable(981));
    return window;
}

std::unique_ptr<QWidget> access(int tab) {
    RegistryRoutines reg = appSettings(QStringLiteral("RemoteAccess\\TabPhoneAccess"));
    reg.SetRegistryValue(QStringLiteral("chkAllowRemoteAccess"), QStringLiteral("1"));
    reg.SetRegistryValue(QStringLiteral("txtDigitsToEnter"), QStringLiteral("4711"));
    reg.SetRegistryValue(QStringLiteral("chkAllowCallerNameNumAccess"), QStringLiteral("1"));
    reg.SetRegistryValue(QStringLiteral("txtAccessCallerName"), QStringLiteral("Ann Smith"));
    reg.SetRegistryValue(QStringLiteral("txtAccessCallerNumber"), QStringLiteral("5550123"));
    reg.Subkey = QStringLiteral("RemoteAccess\\TabInternetAccess");
    reg.SetRegistryValue(QStringLiteral("chkAllowWWWRemoteAccess"), QStringLiteral("1"));
    reg.SetRegistryValue(QStringLiteral("txtWWWUserName"), QStringLiteral("ann"));
    reg.SetRegistryValue(QStringLiteral("txtWWWPass"), QStringLiteral("secret"));
    auto window = std::make_unique<frmAccess>();
    // Phone and web access are both enabled with sample credentials. Tab 1 or 2 selects which one
    // is drawn.
    window->TabControl1->SelectTab(tab);
    return window;
}

std::unique_ptr<QWidget> smtp() {
    RegistryRoutines reg = appSettings(QStringLiteral("MailForward\\SMTP"));
    reg.SetRegistryValue(QStringLiteral("txtSMTP"), QStringLiteral("smtp.example.org:587"));
    reg.SetRegistryValue(QStringLiteral("txtSMTPUserName"), QStringLiteral("ann.smith"));
    reg.SetRegistryValue(QStringLiteral("txtSMTPPass"), QStringLiteral("secret"));
    // The server, user and password are stored before the dialog is made, so it opens already
    // filled.
    return std::make_unique<frmSmtp>();
}

} // namespace

// frmMailDetails is built with no settings prepared, as its stored state already is.
std::vector<Shot> notifyShots() {
    return {
        {QStringLiteral("frmEvents"), [] { return events(1, false); }},
        {QStringLiteral("frmEvents-ended"), [] { return events(2, false); }},
        {QStringLiteral("frmEvents-missing-sound"), [] { return events(1, false, true); }},
        {QStringLiteral("frmEvents-advanced"), [] { return events(3, true); }},
        {QStringLiteral("frmForward"), [] { return forward(1); }},
        {QStringLiteral("frmForward-program"), [] { return forward(2); }},
        {QStringLiteral("frmMailDetails"), [] { return std::make_unique<frmMailDetails>(); }},
        {QStringLiteral("frmSmtp"), [] { return smtp(); }},
        {QStringLiteral("frmAccess"), [] { return access(1); }},
        {QStringLiteral("frmAccess-web"), [] { return access(2); }},
    };
}

} // namespace zolt::desktop::gallery
