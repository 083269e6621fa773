// The message player under the calls list: play, stop, the walk to the next
// call with a message, marking played calls read, the position slider and
// the greeting preview of the quick answering bar.
#include "desktop/mainwindow/frmMain.h"

#include "calldata/mdlCalls.h"
#include "common/FolderKeys.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/cSlider.h"
#include "desktop/foundation/controlpack/TrellisGrid.h"
#include "desktop/foundation/controlpack/TrellisToolBar.h"
#include "desktop/foundation/controlpack/TrellisTreeView.h"
#include "desktop/foundation/neighbours/AnsweringSettings.h"
#include "desktop/foundation/neighbours/CallViews.h"
#include "platform/wave/Wave.h"

#include "ui_frmMain.h"

#include <QProgressBar>
#include <QTimer>

#include <utility>

namespace zolt::desktop {

namespace {

constexpr int kColDate = 5;
constexpr int kColMsgFile = 7;
constexpr int kColMsgPath = 8;
constexpr int kColIndex = 9;

// The buffer the wave control is handed for a file's format tag.
int playBufferSize(int formatTag) {
    switch (formatTag) {
    case 1: // PCM
    case 7: // mu-law
        return 800;
    case 49: // GSM 6.10
        return 130;
    case 34: // TrueSpeech
        return 160;
    default:
        return 0;
    }
}

} // namespace

void frmMain::wirePlayer() {
    connect(Wave1_, &wave::Wave::PlayEnded, this, &frmMain::Wave1_PlayEnded);
    connect(Wave2, &wave::Wave::PlayEnded, this, [this] {
        // A preview asked for while another still played starts now.
        const QString next = std::exchange(pendingGreeting_, QString());
        if (!next.isEmpty())
            Wave2->Play(next, static_cast<int>(globals_.gnSoundDevice));
    });
    connect(tmSlider, &QTimer::timeout, this, &frmMain::tmSlider_Timer);
    cSlider* slider = ui_->cSlider1;
    connect(slider, &cSlider::MouseDown, this, &frmMain::cSlider1_MouseDown);
    connect(slider, &cSlider::Changed, this, &frmMain::cSlider1_Changed);
    connect(slider, &cSlider::MouseUp, this, &frmMain::cSlider1_MouseUp);
    connect(slider, &cSlider::LineMouseUp, this, &frmMain::cSlider1_LineMouseUp);
    connect(tlbrPlayButtons, &TrellisToolBar::ButtonClick, this, &frmMain::tlbrPlayButtons_ButtonClick);
    connect(tlbrCmbPlayerGRTN, &TrellisToolBar::ButtonClick, this, &frmMain::tlbrCmbPlayerGRTN_ButtonClick);
}

bool frmMain::rowShownUnread(int row) const {
    return ui_->trlGrid1->CellFont(row, kColDate).bold();
}

// Asked of the selected row, as the call views tell it.
bool frmMain::rowHasMessage(int row) const {
    const TrellisGrid* grid = ui_->trlGrid1;
    return grid->SelectedRow() == row && neighbour<CallViews>().SelectedRowHasMessage(*grid);
}

QString frmMain::messageFileOf(int row) const {
    const TrellisGrid* grid = ui_->trlGrid1;
    const QString key = grid->CellText(row, kColMsgPath) + grid->CellText(row, kColMsgFile);
    return nativePath(globals_.gsAppFolder, key).value_or(QString());
}

// The row's look and the record's read mark; the tree's counts follow. Only
// the mark changes in the record, so a note or flag set meanwhile stays.
void frmMain::markRowRead(int row) {
    TrellisGrid* grid = ui_->trlGrid1;
    const QString folderKey = grid->CellText(row, kColMsgPath);
    const int record = grid->CellText(row, kColIndex).toInt();
    SetRowUnreadFont(*grid, row, false);
    if (record > 0 && !folderKey.isEmpty())
        mdlCalls::SetCallReadFlag(record, folderKey, QStringLiteral("1"));
    CallViews& views = neighbour<CallViews>();
    views.UpdateFolderCount(QStringLiteral("Last"));
    if (globals_.goTodayNode)
        views.UpdateFolderCount(globals_.goTodayNode->Key());
    views.UpdateFolderCount(globals_.gsCurrentFolder);
}

void frmMain::tlbrPlayButtons_ButtonClick(int button) {
    SetBlink(false);
    TrellisGrid* grid = ui_->trlGrid1;
    const int row = grid->SelectedRow();
    if (row < 1 || !trlProgressBar1_->isHidden())
        return;
    if (button == 1) {
        stopMessage();
        return;
    }
    if (button != 0)
        return;
    grid->setSelectedRow(row);
    ui_->cSlider1->setValue(0);
    if (globals_.gbMoveNextMessageInPlay)
        playFromRow(row, true);
    else
        PlayMessageFile(messageFileOf(row));
}

// markEveryRow: rows passed over are marked read whether or not they show
// unread (the play button); otherwise only those that do (the walk after a
// message ended).
void frmMain::playFromRow(int row, bool markEveryRow) {
    TrellisGrid* grid = ui_->trlGrid1;
    const bool markRead = globals_.gbMarkAsReadInPlay;
    for (int r = row; r <= grid->Rows(); ++r) {
        grid->setSelectedRow(r);
        const bool message = rowHasMessage(r);
        if (markRead && (message || markEveryRow || rowShownUnread(r)))
            markRowRead(r);
        if (message) {
            PlayMessageFile(messageFileOf(r));
            return;
        }
    }
}

int frmMain::PlayMessageFile(const QString& file) {
    if (Wave1_->IsPlaying()) {
        // The control takes a new file once the old playback has ended; that
        // end does not advance.
        globals_.gbUserStopPlay = true;
        pendingMessage_ = file;
        Wave1_->StopPlay();
        return 0;
    }
    return startMessage(file);
}

int frmMain::startMessage(const QString& file) {
    tmSlider->start();
    wave::WaveFileInfo info;
    Wave1_->FileInfo(file, info);
    ui_->lblLength->setText(wave::Wave::SecondsToText(info.Length));
    const int code =
        Wave1_->Play(file, static_cast<int>(globals_.gnSoundDevice), playBufferSize(info.FormatTag));
    if (code != 0)
        return code;
    playerPlayback_ = true;
    globals_.gbUserStopPlay = false;
    const int row = ui_->trlGrid1->SelectedRow();
    if (globals_.gbMarkAsReadInPlay && row >= 1 && rowShownUnread(row))
        markRowRead(row);
    return 0;
}

void frmMain::stopMessage() {
    globals_.gbUserStopPlay = true;
    pendingMessage_.clear();
    Wave1_->StopPlay();
}

void frmMain::Wave1_PlayEnded() {
    // Only a playback the player started may lead on to the next message
    // (the call details window plays on the same control).
    const bool ownPlayback = std::exchange(playerPlayback_, false);
    ui_->cSlider1->setValue(0);
    tmSlider->stop();
    ui_->lblTimeRun->setText(wave::Wave::SecondsToText(0));
    if (!loaded_)
        return;
    if (const QString next = std::exchange(pendingMessage_, QString()); !next.isEmpty()) {
        startMessage(next);
        return;
    }
    if (!ownPlayback || !globals_.gbMoveNextMessageInPlay || globals_.gbUserStopPlay)
        return;
    const int row = ui_->trlGrid1->SelectedRow();
    if (row >= 1)
        playFromRow(row + 1, false);
}

void frmMain::tmSlider_Timer() {
    ui_->cSlider1->setValue(Wave1_->Position());
    ui_->lblTimeRun->setText(wave::Wave::SecondsToText(Wave1_->ElapsedSeconds()));
}

void frmMain::cSlider1_MouseDown() {
    Wave1_->Pause();
}

void frmMain::cSlider1_Changed() {
    if (Wave1_->IsPlaying() && Wave1_->IsPaused())
        Wave1_->Seek(static_cast<int>(ui_->cSlider1->value()));
}

void frmMain::cSlider1_MouseUp() {
    if (Wave1_->IsPlaying()) {
        Wave1_->Seek(static_cast<int>(ui_->cSlider1->value()));
        Wave1_->Resume();
    } else {
        ui_->cSlider1->setValue(0);
    }
}

void frmMain::cSlider1_LineMouseUp() {
    if (!Wave1_->IsPlaying())
        ui_->cSlider1->setValue(0);
}

void frmMain::tlbrCmbPlayerGRTN_ButtonClick(int button) {
    switch (button) {
    case 0: {
        const QString name = ui_->cmbGreets->currentText();
        if (name.isEmpty())
            return;
        const auto file =
            nativePath(globals_.gsAppFolder, QStringLiteral("\\Greets\\") + name + QStringLiteral(".wav"));
        if (!file)
            return;
        if (Wave2->IsPlaying()) {
            pendingGreeting_ = *file;
            Wave2->StopPlay();
            return;
        }
        Wave2->Play(*file, static_cast<int>(globals_.gnSoundDevice));
        break;
    }
    case 1:
        pendingGreeting_.clear();
        Wave2->StopPlay();
        break;
    case 3:
        neighbour<AnsweringSettings>().ShowGreetCreator(QStringLiteral("GREET"), ui_->cmbGreets);
        break;
    default:
        break;
    }
}

} // namespace zolt::desktop
