/*
 * Builds gallery pictures of the settings dialog, one per page, plus two caller ID dialogs.
 * settingsPage writes the published voices and the stored line and sound devices into the settings
 * before constructing frmProperties. It hands the dialog one shared, initialized Tapi and a fixed
 * list of sound devices, then opens the requested page by clicking its tree node. The caller ID
 * shots instead set controls and append a report after construction.
 */
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/DeviceLists.h"
#include "desktop/settings/frmCallerID.h"
#include "desktop/settings/frmProperties.h"
#include "platform/settings/RegistryRoutines.h"
#include "platform/telephony/Tapi.h"
#include "tests/desktop/gallery/Gallery.h"
#include "tests/desktop/support/Controls.h"
#include "tests/desktop/support/ListedSounds.h"

#include <QComboBox>
#include <QPlainTextEdit>

namespace zolt::desktop::gallery {

namespace {

// Sound devices a typical machine lists.
std::shared_ptr<test::ListedSounds> sampleSounds() {
    auto sounds = std::make_shared<test::ListedSounds>();
    sounds->names = {QStringLiteral("Built-in Audio Analog Stereo"), QStringLiteral("USB Headset")};
    return sounds;
}

// Created and initialized once on first use, then shared by every settings shot. It is never
// deleted, so dialogs holding its pointer never outlive it.
telephony::Tapi& sampleTapi() {
    static telephony::Tapi* tapi = [] {
        auto* t = new telephony::Tapi();
        t->Init();
        return t;
    }();
    return *tapi;
}

// The voices the service publishes when it starts.
void publishVoices() {
    // TTS51 is created under the root first, then filled with voice names whose values are empty.
    RegistryRoutines root = appSettings();
    root.CreateKey(QStringLiteral("TTS51"));
    RegistryRoutines voices = appSettings(QStringLiteral("TTS51"));
    for (const char* voice : {"English (Great Britain)", "English (America)", "German", "French (France)"})
        voices.SetRegistryValue(QString::fromLatin1(voice), QString());
}

// missingDevices: the stored line and sound devices are not connected now.
std::unique_ptr<QWidget> settingsPage(const QString& key, bool missingDevices = false) {
    publishVoices();
    RegistryRoutines devices = appSettings(QStringLiteral("Properties\\TabDevices"));
    devices.SetRegistryValue(QStringLiteral("cmbModemDev"), missingDevices
                                                                ? QStringLiteral("USB Voice Modem")
                                                                : QStringLiteral("Simulated Line 1"));
    devices.SetRegistryValue(QStringLiteral("cmbSoundDev"),
                             missingDevices ? QStringLiteral("Bluetooth Speaker") : QString());
    auto dialog = std::make_unique<frmProperties>(&sampleTapi(), sampleSounds());
    // Page keys are the strings 1 to 6 from settingsShots. pageNode finds that page's tree node,
    // and the click shows it.
    dialog->trlTreeView1_NodeClick(dialog->pageNode(key));
    return dialog;
}

} // namespace

std::vector<Shot> settingsShots() {
    std::vector<Shot> shots;
    const struct {
        const char* name;
        const char* key;
    } pages[] = {{"frmProperties-general", "1"},   {"frmProperties-devices", "2"},
                 {"frmProperties-linestate", "3"}, {"frmProperties-speech", "4"},
                 {"frmProperties-journal", "5"},   {"frmProperties-advanced", "6"}};
    for (const auto& page : pages) {
        // The key is captured by value as a QString, so each shot keeps its own page after the
        // loop's array is gone.
        const QString key = QString::fromLatin1(page.key);
        shots.push_back({QString::fromLatin1(page.name), [key] { return settingsPage(key); }});
    }
    shots.push_back(
        {QStringLiteral("frmProperties-devices-missing"), [] { return settingsPage("2", true); }});
    shots.push_back({QStringLiteral("frmCallerID"), [] {
                         auto dialog = std::make_unique<frmCallerID>();
                         // The mode box is at index 1 here and at index 0 in the telephony shot,
                         // so the two pictures show both modes.
                         test::control<QComboBox>(*dialog, "cmbCallerIDMode")->setCurrentIndex(1);
                         test::control<QPlainTextEdit>(*dialog, "txtScenario")
                             ->setPlainText(
                                 QStringLiteral("'Reset the modem, then ask for caller ID\nATZ\nAT+VCID=1"));
                         // The report keeps its CR and LF sequences as given, so the modem's
                         // echoed commands and replies appear line by line.
                         dialog->AppendReport(QStringLiteral("Results for - Device Name: Simulated Line 1\r\n"
                                                             "Port: 1\r\nATZ\r\r\nOK\r\nAT+VCID=1\r\r\nOK\r\n"
                                                             "\r\nRING\r\n\r\nNMBR = 5551234\r\n"));
                         return dialog;
                     }});
    shots.push_back({QStringLiteral("frmCallerID-telephony"), [] {
                         auto dialog = std::make_unique<frmCallerID>();
                         test::control<QComboBox>(*dialog, "cmbCallerIDMode")->setCurrentIndex(0);
                         return dialog;
                     }});
    return shots;
}

} // namespace zolt::desktop::gallery
