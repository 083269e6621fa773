// The parts of the call-events dialog that act at once: the display tests,
// the pop-up style test, the speech tests and the two sound lists.
#include "desktop/notify/frmEvents.h"

#include "common/ChannelWords.h"
#include "common/Clock.h"
#include "common/DateFormats.h"
#include "common/SettingNames.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/DeviceLists.h"
#include "desktop/foundation/DialogAnswers.h"
#include "desktop/foundation/StoredChoice.h"
#include "desktop/foundation/cSlider.h"
#include "desktop/foundation/mdlContactList.h"
#include "desktop/foundation/mdlFunctions.h"
#include "desktop/foundation/mdlPhoeTTS.h"
#include "desktop/foundation/neighbours/MainWindow.h"
#include "desktop/foundation/neighbours/ServiceLink.h"
#include "desktop/notify/NotifyControls.h"
#include "platform/settings/RegistryRoutines.h"
#include "platform/wave/Wave.h"

#include "ui_frmEvents.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace zolt::desktop {

namespace {

// The other list is filled anew and keeps its choice, a marked one too.
void refillKeepingChoice(QComboBox* list, const QString& pattern) {
    const QString chosen = storedChoice::value(list);
    mdlFunctions::FillCombWithFiles(list, pattern, QString());
    storedChoice::show(list, chosen, storedChoice::missing());
}

} // namespace

void frmEvents::lblTry_IC_Click() {
    displayTest(true);
}

void frmEvents::lblTry_DC_Click() {
    displayTest(false);
}

void frmEvents::displayTest(bool incoming) {
    const QComboBox* style = incoming ? ui_->cmbCallDisplayStyleIncomming : ui_->cmbCallDisplayStyleDiconnect;
    const QString title = gsTextTable(incoming ? 802 : 810);
    if (style->currentIndex() == 1) {
        neighbour<MainWindow>().DisplayBallonCallSetails(title, gsTextTable(286));
        return;
    }
    MessengerOptions options = testOptions();
    options.lblTitle = title;
    neighbour<ServiceLink>().ShowMessenger(options);
}

MessengerOptions frmEvents::testOptions() {
    MessengerOptions options;
    options.lAnimateFaster = ui_->sldAnimateVal->value();
    options.bAnimate = ui_->chkAnimate->isChecked();
    options.bClose = ui_->chkClosePersonalAfrter->isChecked();
    bool ok = false;
    const long closeAfter = notify::wholeNumber(ui_->txtCLosePersonalAfter->text(), &ok);
    if (ok)
        lastCloseAfter_ = closeAfter;
    options.lCloseAfter = lastCloseAfter_;
    options.bTest = true;
    return options;
}

void frmEvents::cndTest_Click() {
    writeAdvanced();
    ServiceLink& link = neighbour<ServiceLink>();
    link.UnloadMessenger();
    link.ShowMessenger(testOptions());
}

void frmEvents::cmdSay_IC_Click() {
    say(ui_->txtTTS_IC);
}

void frmEvents::cmdSay_DC_Click() {
    say(ui_->txtTTS_DC);
}

void frmEvents::say(const QPlainTextEdit* text) {
    const QString spoken = mdlPhoeTTS::FillCallTemplate(mdlFunctions::StoredLines(text->toPlainText()),
                                                        mdlPhoeTTS::SampleCall());
    neighbour<ServiceLink>().SendSpeech(channel::speech::kSay + QStringLiteral("\r\n") + spoken);
}

void frmEvents::cmdStopSay_Click() {
    neighbour<ServiceLink>().SendSpeech(channel::speech::kStopSay);
}

void frmEvents::tlbrCmbPlayerINC_ButtonClick(int button) {
    soundButton(button, true);
}

void frmEvents::tlbrCmbPlayerDIS_ButtonClick(int button) {
    soundButton(button, false);
}

void frmEvents::soundButton(int button, bool incoming) {
    QComboBox* list = incoming ? ui_->CmbPlayWhen_IC : ui_->CmbPlayWhen_DC;
    QComboBox* other = incoming ? ui_->CmbPlayWhen_DC : ui_->CmbPlayWhen_IC;
    const QString folder = soundFolder();
    const QString pattern = folder + QStringLiteral("*.wav");
    switch (button) {
    case kPlay:
        if (!wave_->IsPlaying())
            wave_->Play(folder + storedChoice::value(list), int(globals().gnSoundDevice));
        break;
    case kStop:
        wave_->StopPlay();
        break;
    case kAdd: {
        if (wave_->IsPlaying())
            wave_->StopPlay();
        const QString added = mdlFunctions::AddSoundFile(this, folder);
        if (added.isEmpty())
            break;
        mdlFunctions::FillCombWithFiles(list, pattern, added);
        refillKeepingChoice(other, pattern);
        break;
    }
    case kDelete: {
        if (wave_->IsPlaying())
            wave_->StopPlay();
        // A marked entry names a sound that is gone: no file to delete.
        if (storedChoice::isMarked(list, list->currentIndex()))
            break;
        const QString name = storedChoice::value(list);
        if (storedChoice::listedCount(list) == 1) {
            mdlFunctions::ShowMessage(gsTextTable(840), false);
            break;
        }
        if (storedChoice::value(other) == name) {
            mdlFunctions::ShowMessage(gsTextTable(incoming ? 844 : 841), false);
            break;
        }
        const QString contact = mdlContactList::GetContactBySound(name);
        if (!contact.isEmpty()) {
            mdlFunctions::ShowMessage(mdlFunctions::InsertParam(gsTextTable(842), contact), false);
            break;
        }
        if (mdlFunctions::ShowMessage(mdlFunctions::InsertParam(gsTextTable(843), name), true) != vbYes)
            break;
        // The name comes from the folder's own listing: a plain file name.
        if (!name.isEmpty() && !name.contains(QLatin1Char('/')))
            QFile::remove(folder + name);
        mdlFunctions::FillCombWithFiles(list, pattern, QString());
        refillKeepingChoice(other, pattern);
        RegistryRoutines reg =
            appSettings(incoming ? settings::TabInCommingCall::key : settings::TabDisconnectCall::key);
        reg.SetRegistryValue(incoming ? settings::TabInCommingCall::CmbPlayWhenCall
                                      : settings::TabDisconnectCall::CmbPlayWhenDis,
                             storedChoice::value(list));
        break;
    }
    default:
        break;
    }
}

} // namespace zolt::desktop
