/*
 * Fills and reads the device page of the properties dialog: the line-device, sound-device and
 * voice lists, the capabilities box, the caller-ID setup and the SIP fields. RefreshLists refills
 * the lists from tapi_, sounds_ and the voices the service published, then puts the stored or
 * chosen entry back through showLineDevice and showSoundDevice, which use storedChoice to mark a
 * stored name the list lacks. DeviceDetails and PrepareCallerID both open a device with the listed
 * name to ask its serial port, then release it with LineDrop and LineShutdown. GetSipOptions and
 * writeSipOptions move the SIP key's values between the registry and the boxes, keeping the
 * password out of its box.
 */
#include "common/SettingNames.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/DeviceLists.h"
#include "desktop/foundation/StoredChoice.h"
#include "desktop/foundation/frmInfo.h"
#include "desktop/foundation/mdlFunctions.h"
#include "desktop/foundation/neighbours/ServiceLink.h"
#include "desktop/settings/frmCallerID.h"
#include "desktop/settings/frmProperties.h"
#include "platform/telephony/SipConfig.h"
#include "platform/telephony/Tapi.h"

#include "ui_frmProperties.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace zolt::desktop {

namespace {

// Privileges and media mode of a probe: monitoring, data modem.
constexpr long kProbePrivileges = 2;
constexpr long kProbeMediaModes = 16;

} // namespace

// The list is read anew on every call, so RefreshLists can compare it with what the voice list
// shows and notice voices the service published since the last look.
QStringList frmProperties::publishedVoices() {
    return settings_.EnumRegistryValues(HKEY_LOCAL_MACHINE, kSettingsRoot + QStringLiteral("\\TTS51"));
}

void frmProperties::RefreshLists(bool shown) {
    RegistryRoutines devices = appSettings(settings::TabDevices::key);

    // Read before the refill so the owner's choice can be put back afterwards.
    const QString chosenLine = storedChoice::value(ui_->cmbModemDev);
    if (tapi_)
        mdlFunctions::FillCombWithLines(*tapi_, ui_->cmbModemDev, recommendedShown_);
    // When shown is true the stored name wins; while the dialog is open an owner's choice is put
    // back, and only an empty choice falls back to the stored name.
    showLineDevice(shown || chosenLine.isEmpty() ? devices.text(settings::TabDevices::cmbModemDev)
                                                 : chosenLine);
    // The service wrote the device it opened: that is no change of the owner's.
    if (chosenLine.isEmpty())
        sOriginalModemDeviceName = storedChoice::value(ui_->cmbModemDev);

    const QString chosenSound = storedChoice::value(ui_->cmbSoundDev);
    if (sounds_)
        mdlFunctions::FillCombWithSoundDevices(*sounds_, ui_->cmbSoundDev);
    showSoundDevice(shown || chosenSound.isEmpty() ? devices.text(settings::TabDevices::cmbSoundDev)
                                                   : chosenSound);
    // Same rule as for the line device: only a list that had no choice takes its stored sound
    // device as the unchanged original.
    if (chosenSound.isEmpty())
        sOriginalSoundDeviceName = storedChoice::value(ui_->cmbSoundDev);

    const QStringList voices = publishedVoices();
    QStringList listed;
    for (int i = 0; i < ui_->TTSVoices->count(); ++i)
        listed << ui_->TTSVoices->itemText(i);
    const int chosenVoice = ui_->TTSVoices->currentIndex();
    // The voices are rebuilt only when the published list differs from the shown one, so an
    // unchanged list keeps the owner's selection as it is.
    if (voices != listed) {
        ui_->TTSVoices->clear();
        ui_->TTSVoices->addItems(voices);
        // While open the previous index is kept if it still fits: index 3 survives a list of 5
        // voices but becomes -1 with 3. On showing it is cleared so the stored voice is picked
        // below.
        ui_->TTSVoices->setCurrentIndex(!shown && chosenVoice < ui_->TTSVoices->count() ? chosenVoice : -1);
    }
    // Runs on showing, or when no voice was chosen before the refill.
    if (shown || chosenVoice < 0)
        showStoredVoice();
}

void frmProperties::showLineDevice(const QString& name) {
    // Not in the list but among the devices: the recommended filter hides it.
    const bool hidden = tapi_ && !name.isEmpty() &&
                        ui_->cmbModemDev->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0 &&
                        mdlFunctions::GetLineDeviceIndex(*tapi_, name) >= 0;
    // The marker is used only for a name missing from the list; with no telephony object every
    // missing name gets the not-connected marker.
    storedChoice::show(ui_->cmbModemDev, name,
                       hidden ? QStringLiteral("not recommended") : storedChoice::notConnected());
}

void frmProperties::showSoundDevice(const QString& name) {
    // "" and "0" are the first device to the service.
    const bool first =
        name.isEmpty() || (name == QLatin1String("0") &&
                           ui_->cmbSoundDev->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0);
    // The first device passes an empty name so no marked entry is made, and index 0 is selected if
    // the list has entries. A "0" that is itself a listed name is shown as that entry.
    storedChoice::show(ui_->cmbSoundDev, first ? QString() : name, storedChoice::notConnected());
    if (first && ui_->cmbSoundDev->count() > 0)
        ui_->cmbSoundDev->setCurrentIndex(0);
}

// Fills the line list unfiltered, so recommendedShown_ is reset to match; the checkbox handler
// compares against that flag.
void frmProperties::FillDeviceLists() {
    if (tapi_)
        mdlFunctions::FillCombWithLines(*tapi_, ui_->cmbModemDev, false);
    if (sounds_)
        mdlFunctions::FillCombWithSoundDevices(*sounds_, ui_->cmbSoundDev);
    recommendedShown_ = false;
}

void frmProperties::chkDisplayRecomendedDevices_Click() {
    const bool recommended = ui_->chkDisplayRecomendedDevices->isChecked();
    // Refills only on a real change of the filter, so a repeated signal does not read the devices
    // again.
    if (recommended == recommendedShown_)
        return;
    recommendedShown_ = recommended;
    if (tapi_)
        mdlFunctions::FillCombWithLines(*tapi_, ui_->cmbModemDev, recommended);
}

// Returns an empty text without a telephony object; otherwise builds one CRLF-ended line per item
// and always ends with LineDrop and LineShutdown, releasing the probe.
QString frmProperties::DeviceDetails() {
    if (!tapi_)
        return QString();
    // A marked entry yields its stored name here, which is then looked up among the system's line
    // devices.
    const long index = mdlFunctions::GetLineDeviceIndex(*tapi_, storedChoice::value(ui_->cmbModemDev));
    telephony::LineDevCaps caps;
    tapi_->GetDevCaps(caps);
    tapi_->setLineIndex(index);
    // While the service holds the line the open answers "in use"; the port
    // of the device is known all the same.
    tapi_->LineOpen(kProbePrivileges, kProbeMediaModes);
    const long port = tapi_->GetID(telephony::LineIdClass::SerialPort);
    const QString crlf = QStringLiteral("\r\n");
    QString details = QStringLiteral("Line Index:") + QString::number(index) + crlf;
    details += QStringLiteral("Device Name:") + caps.DeviceName + crlf;
    // A negative ID means the device reported no serial port.
    details += QStringLiteral("Port:") +
               (port < 0 ? QStringLiteral("This device may not use AT-Commands") : QString::number(port)) +
               crlf;
    details += QStringLiteral("Tapi Capability:") + mdlFunctions::YesNo(caps.TapiCapable) + crlf;
    details += QStringLiteral("Voice Modem:") + mdlFunctions::YesNo(caps.VoiceCapable) + crlf;
    details += QStringLiteral("Monitor Digits:") + mdlFunctions::YesNo(caps.MonitorDigits) + crlf;
    details += QStringLiteral("Generate Digits:") + mdlFunctions::YesNo(caps.GenerateDigits) + crlf;
    tapi_->LineDrop();
    tapi_->LineShutdown();
    return details;
}

// Probes first, then shows the text in a modal info box titled with the list's current text.
void frmProperties::lblModemDeviceDetails_Click() {
    const QString details = DeviceDetails();
    frmInfo info(this);
    info.lblTitle->setText(ui_->cmbModemDev->currentText());
    info.txtDetails->setPlainText(details);
    info.exec();
}

std::unique_ptr<frmCallerID> frmProperties::PrepareCallerID() {
    auto dialog = std::make_unique<frmCallerID>(this);
    dialog->setOwnerButtons(ui_->cmdOK, ui_->cmdCancel);
    dialog->setTapi(tapi_);
    dialog->setTenthMs(tenthMs_);
    const DesktopGlobals& g = globals();
    // The state to restore is 2 in automatic mode, otherwise the global line state; the service is
    // then asked for state 1, closed, so the test can use the line.
    dialog->nLineState = g.gbAutoMode ? 2 : short(g.gnLineState);
    neighbour<ServiceLink>().SetLineMode(1, g.gsTimeOn, g.gsTimeOff);

    // A device that cannot be found or asked leaves no port to test.
    dialog->lPortNum = -1;
    // Without a telephony object the dialog returns with port -1 and no report.
    if (!tapi_)
        return dialog;
    const QString name = storedChoice::value(ui_->cmbModemDev);
    const QString crlf = QStringLiteral("\r\n");
    const long count = tapi_->DeviceCount();
    // Every device whose caps can be read and whose name matches is probed; if several share the
    // name, the last one's port and report remain, since each match clears the report first.
    for (long index = 0; index < count; ++index) {
        tapi_->setLineIndex(index);
        telephony::LineDevCaps caps;
        if (tapi_->GetDevCaps(caps) != telephony::LineResult::Success || caps.DeviceName != name)
            continue;
        tapi_->LineOpen(kProbePrivileges, kProbeMediaModes);
        const long port = tapi_->GetID(telephony::LineIdClass::SerialPort);
        dialog->lPortNum = port < 0 ? -1 : port;
        dialog->ClearReport();
        QString report = QStringLiteral("Results for - Device Name: ") + caps.DeviceName + crlf;
        report += port < 0 ? QStringLiteral("This device may not support AT-Commands") + crlf
                           : QStringLiteral("Port: ") + QString::number(port) + crlf;
        dialog->AppendReport(report);
        tapi_->LineDrop();
        tapi_->LineShutdown();
    }
    return dialog;
}

// The dialog is owned by the unique_ptr and destroyed when exec returns.
void frmProperties::cmdCallerIDfeature_Click() {
    std::unique_ptr<frmCallerID> dialog = PrepareCallerID();
    dialog->exec();
}

void frmProperties::GetSipOptions() {
    RegistryRoutines reg = appSettings(settings::Sip::key);
    // Only a trimmed "1" counts as enabled; any other stored text leaves the box unchecked.
    ui_->chkSipEnabled->setChecked(reg.text(settings::Sip::Enabled).trimmed() == QLatin1String("1"));
    ui_->txtSipListenAddress->setText(reg.text(settings::Sip::ListenAddress));
    ui_->txtSipListenPort->setText(reg.text(settings::Sip::ListenPort));
    ui_->txtSipAccount->setText(reg.text(settings::Sip::Account));
    ui_->txtSipRegistrar->setText(reg.text(settings::Sip::Registrar));
    ui_->txtSipDisplayName->setText(reg.text(settings::Sip::DisplayName));
    ui_->txtSipRingPeriod->setText(reg.text(settings::Sip::RingPeriod));
    ui_->txtSipRtpTimeout->setText(reg.text(settings::Sip::RtpTimeout));
    ui_->txtSipDialTimeout->setText(reg.text(settings::Sip::DialTimeout));
    // The password never comes back into the box: it stays empty, and
    // typing into it replaces the stored one.
    sipPasswordStored_ = !reg.text(settings::Sip::Password).isEmpty();
    ui_->txtSipPassword->clear();
    ui_->txtSipPassword->setPlaceholderText(sipPasswordStored_ ? QStringLiteral("(stored; type to replace)")
                                                               : QString());
}

// Returns whether the SIP configuration read before the write differs from the one read after it,
// so saving values that leave readSipConfig's result the same reports false.
bool frmProperties::writeSipOptions() {
    const auto before = telephony::sip::readSipConfig();
    telephony::sip::ensureSipSettings();
    RegistryRoutines reg = appSettings(settings::Sip::key);
    const auto put = [&reg](const QString& name, const QString& value) { reg.SetRegistryValue(name, value); };
    put(settings::Sip::Enabled, ui_->chkSipEnabled->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    put(settings::Sip::ListenAddress, ui_->txtSipListenAddress->text().trimmed());
    put(settings::Sip::ListenPort, ui_->txtSipListenPort->text().trimmed());
    put(settings::Sip::Account, ui_->txtSipAccount->text().trimmed());
    put(settings::Sip::Registrar, ui_->txtSipRegistrar->text().trimmed());
    put(settings::Sip::DisplayName, ui_->txtSipDisplayName->text().trimmed());
    put(settings::Sip::RingPeriod, ui_->txtSipRingPeriod->text().trimmed());
    put(settings::Sip::RtpTimeout, ui_->txtSipRtpTimeout->text().trimmed());
    put(settings::Sip::DialTimeout, ui_->txtSipDialTimeout->text().trimmed());
    // An empty box keeps the stored password; a typed one is stored untrimmed and then cleared
    // from the box again.
    if (!ui_->txtSipPassword->text().isEmpty()) {
        put(settings::Sip::Password, ui_->txtSipPassword->text());
        sipPasswordStored_ = true;
        ui_->txtSipPassword->clear();
        ui_->txtSipPassword->setPlaceholderText(QStringLiteral("(stored; type to replace)"));
    }
    // What the line would be opened with now.
    return telephony::sip::readSipConfig() != before;
}

} // namespace zolt::desktop
