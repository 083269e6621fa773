/*
 * Builds the gallery's pictures of the startup windows: the service window in several service
 * states, the dialler, the call window and the call popup. Each entry of startupShots pairs a
 * picture name with a factory that first sets up the shared state the window reads when it is
 * built. That state is a fake service manager kept for the whole run, a service link whose form
 * holds the call status, settings keys, and files in the sample installation. A factory that
 * changes shared state for one picture puts the status or style back afterwards, so the next
 * factory starts from the usual state.
 */
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/controlpack/TrellisStatusBar.h"
#include "desktop/startup/ContactPicture.h"
#include "desktop/startup/NTServiceControl.h"
#include "desktop/startup/ServiceLinkHost.h"
#include "desktop/startup/frmDialer.h"
#include "desktop/startup/frmLineDisplay.h"
#include "desktop/startup/frmMessenger.h"
#include "desktop/startup/frmProc.h"
#include "platform/settings/RegistryRoutines.h"
#include "tests/desktop/gallery/Gallery.h"
#include "tests/desktop/support/Controls.h"
#include "tests/support/FakeSystemctl.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace zolt::desktop::gallery {

namespace {

// A stand-in service manager for the service window's states; it lives as
// long as the gallery runs.
zolt::test::FakeSystemctl& serviceManager() {
    static zolt::test::FakeSystemctl fake;
    return fake;
}

std::unique_ptr<QWidget> serviceWindow(const QString& loadState, const QString& activeState) {
    zolt::test::FakeSystemctl& fake = serviceManager();
    // Lingering on: the window has nothing to add about logging out.
    fake.setLinger(true);
    // Only a "loaded" state installs a unit for the app folder, carrying the active state; any
    // other load state is set alone and leaves the active state as it was.
    if (loadState == QStringLiteral("loaded"))
        fake.installUnitFor(globals().gsAppFolder, activeState);
    else
        fake.setLoadState(loadState);
    auto window = std::make_unique<frmProc>();
    // The install folder is set with a trailing slash before chkSystem_Click, so the window reads
    // the sample installation's path when it checks the service.
    globals().gsInstallFolder = globals().gsAppFolder + QLatin1Char('/');
    window->chkSystem_Click();
    window->RefreshServiceButtons();
    return window;
}

// Installed while lingering cannot be switched on: the window says what that means.
std::unique_ptr<QWidget> serviceWindowLingerRefused() {
    zolt::test::FakeSystemctl& fake = serviceManager();
    // The unit file is removed first, so CreateAppService starts from a service that is not
    // installed, even when an earlier shot installed one.
    QFile::remove(fake.unitFolder() + QLatin1Char('/') + svcmgr::kServiceUnitName);
    fake.setLoadState(QStringLiteral("not-found"));
    fake.setLinger(false);
    fake.setLingerRefused(true);
    globals().gsInstallFolder = globals().gsAppFolder + QLatin1Char('/');
    NTServiceControl::CreateAppService();
    // The service is marked active only after it is created, so the window draws an installed,
    // running service while lingering stays refused.
    fake.setActiveState(QStringLiteral("active"));
    auto window = std::make_unique<frmProc>();
    window->chkSystem_Click();
    window->RefreshServiceButtons();
    return window;
}

// The service link the call windows read the call status from.
ServiceLinkHost& serviceLink() {
    // This is built once and never freed, so every call window in the run shares one host.
    static ServiceLinkHost* host = [] {
        // This makes sure the fake service manager exists before the host loads its form.
        serviceManager();
        auto* h = new ServiceLinkHost();
        h->LoadForm();
        return h;
    }();
    return *host;
}

// A contact's photo as the owner might have put it into "Pics".
QString samplePicture() {
    const QString name = QStringLiteral("ann.png");
    const QString folder = globals().gsAppFolder + QStringLiteral("/Pics");
    // Only the file name is returned, never a path; loadContactPicture is given the name alone. A
    // picture already made is reused rather than drawn again.
    if (QFile::exists(folder + QLatin1Char('/') + name))
        return name;
    QDir().mkpath(folder);
    QImage photo(120, 120, QImage::Format_RGB32);
    QPainter p(&photo);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 120);
    sky.setColorAt(0, QColor(0x9c, 0xc7, 0xe8));
    sky.setColorAt(1, QColor(0xe3, 0xef, 0xf8));
    p.fillRect(photo.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x6d, 0x4c, 0x41));
    p.drawEllipse(QPointF(60, 50), 27, 30);
    p.setBrush(QColor(0xf1, 0xc2, 0x9b));
    p.drawEllipse(QPointF(60, 54), 21, 24);
    p.setBrush(QColor(0x2e, 0x7d, 0x32));
    p.drawRoundedRect(QRectF(22, 86, 76, 50), 30, 30);
    p.end();
    photo.save(folder + QLatin1Char('/') + name);
    return name;
}

// The status and recording flag live on the service link's form. They are skipped when the link
// has no form.
void setStatus(const QString& status, bool recording) {
    if (frmProc* form = serviceLink().form()) {
        form->sCallStatus = status;
        form->bRecCall = recording;
    }
}

std::unique_ptr<QWidget> callController(const QString& status, bool recording, const QString& text,
                                        bool withCaller) {
    // The call window reads the status when it is constructed, so the status has to be set before
    // make_unique.
    setStatus(status, recording);
    auto window = std::make_unique<frmLineDisplay>(serviceLink());
    if (withCaller) {
        test::control<QLabel>(*window, "lblCallerNameInf")->setText(QStringLiteral("Ann Example"));
        test::control<QLabel>(*window, "lblCallerNumberInf")->setText(QStringLiteral("5551234"));
        test::control<QLabel>(*window, "lblContactInf")->setText(QStringLiteral("Ann"));
        // The photo is shown only when it loads. Otherwise the picture label keeps whatever the
        // window put there.
        if (const auto photo = loadContactPicture(samplePicture()))
            test::control<QLabel>(*window, "imgContactPic")->setPixmap(*photo);
    }
    test::control<TrellisStatusBar>(*window, "trlStatusBar1")->setPanelText(1, text);
    // The status goes back to no call, so later shots that share the static service link do not
    // start mid-call.
    setStatus(QStringLiteral("NOTHING"), false);
    return window;
}

std::unique_ptr<QWidget> dialler(bool dialling) {
    // The list of dialled numbers is rewritten before the dialler is built, so it lists these
    // three CRLF-separated numbers in every run. If the file cannot be opened, it stays as it was.
    QFile list(globals().gsAppFolder + QStringLiteral("/Data/DialCalls"));
    if (list.open(QIODevice::WriteOnly | QIODevice::Truncate))
        list.write("5551234\r\n5550199\r\n5557788\r\n");
    list.close();
    auto window = std::make_unique<frmDialer>(serviceLink());
    if (dialling) {
        // The dialling picture is only drawn: the buttons are disabled and the status text is set
        // by hand, and no call is placed.
        test::control<QPushButton>(*window, "cndSend")->setEnabled(false);
        test::control<QPushButton>(*window, "cmdRecCall")->setEnabled(false);
        test::control<TrellisStatusBar>(*window, "trlStatusBar1")
            ->setPanelText(1, gsTextTable(366) + QStringLiteral(" 5551234"));
    }
    return window;
}

std::unique_ptr<QWidget> popup(bool personal, bool ended) {
    RegistryRoutines reg = appSettings(QStringLiteral("Events\\Advanced"));
    // The current style is saved here, so it can be restored once the window has read the personal
    // settings.
    const QString style = reg.text(QStringLiteral("Style"));
    if (personal) {
        reg.SetRegistryValue(QStringLiteral("Style"), QStringLiteral("Personal"));
        // Navy title strip, a pale yellow window, dark red texts.
        reg.SetRegistryValue(QStringLiteral("picTitle"), QStringLiteral("8388608"));
        reg.SetRegistryValue(QStringLiteral("picBG"), QStringLiteral("14745599"));
        reg.SetRegistryValue(QStringLiteral("picFont"), QStringLiteral("128"));
    }
    auto window = std::make_unique<frmMessenger>();
    // The style is restored right after construction, because the window reads it only then. Later
    // popups draw in the saved style.
    reg.SetRegistryValue(QStringLiteral("Style"), style);
    window->lblTitle->setText(ended ? QStringLiteral("1 ") + gsTextTable(790) : gsTextTable(802));
    window->lblCallerName->setText(QStringLiteral("Ann Example"));
    window->lblCallerNumber->setText(QStringLiteral("5551234"));
    window->lblContact->setText(QStringLiteral("Ann"));
    window->Display();
    // Only an ended call's popup shows the contact photo.
    if (ended) {
        if (const auto photo = loadContactPicture(samplePicture()))
            window->setContactPicture(*photo);
    }
    return window;
}

} // namespace

// Each factory runs only when its shot is drawn, so a shot's setup happens just before its own
// window is made.
std::vector<Shot> startupShots() {
    return {
        {QStringLiteral("frmProc"),
         [] { return serviceWindow(QStringLiteral("not-found"), QStringLiteral("inactive")); }},
        {QStringLiteral("frmProc-stopped"),
         [] { return serviceWindow(QStringLiteral("loaded"), QStringLiteral("inactive")); }},
        {QStringLiteral("frmProc-running"),
         [] { return serviceWindow(QStringLiteral("loaded"), QStringLiteral("active")); }},
        {QStringLiteral("frmProc-linger-refused"), [] { return serviceWindowLingerRefused(); }},
        {QStringLiteral("frmDialer"), [] { return dialler(false); }},
        {QStringLiteral("frmDialer-dialling"), [] { return dialler(true); }},
        {QStringLiteral("frmLineDisplay"),
         [] { return callController(QStringLiteral("NOTHING"), false, gsTextTable(801), false); }},
        {QStringLiteral("frmLineDisplay-ringing"),
         [] {
             return callController(QStringLiteral("INCOME"), false, QStringLiteral("Ann Example 5551234"),
                                   true);
         }},
        {QStringLiteral("frmLineDisplay-recording"),
         [] {
             return callController(QStringLiteral("ANSWERED"), true,
                                   gsTextTable(804) + QStringLiteral(" - ") + gsTextTable(809), true);
         }},
        {QStringLiteral("frmMessenger"), [] { return popup(false, false); }},
        {QStringLiteral("frmMessenger-ended"), [] { return popup(false, true); }},
        {QStringLiteral("frmMessenger-personal"), [] { return popup(true, true); }},
    };
}

} // namespace zolt::desktop::gallery
