// The call details window's message player, on the main window's wave control.
#include "desktop/calls/frmCallDetails.h"

#include "desktop/calls/mdlCallsList.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/cSlider.h"
#include "desktop/foundation/controlpack/TrellisGrid.h"
#include "desktop/foundation/neighbours/MainWindow.h"
#include "platform/wave/Wave.h"

#include "ui_frmCallDetails.h"

#include <QLabel>
#include <QTimer>

#include <utility>

namespace zolt::desktop {

using namespace mdlCallsList;

void frmCallDetails::stopPlayback() {
    wave::Wave* wave = neighbour<MainWindow>().Wave1();
    if (wave && wave->IsPlaying())
        wave->StopPlay();
}

int frmCallDetails::PlayBufferSize(int formatTag) {
    switch (formatTag) {
    case 1:
    case 7:
        return 800;
    case 49:
        return 130;
    case 34:
        return 160;
    default:
        return 0;
    }
}

void frmCallDetails::tlbrCmbPlayer_ButtonClick(int index) {
    if (!grid_)
        return;
    wave::Wave* wave = neighbour<MainWindow>().Wave1();
    if (wave && wave->IsPlaying()) {
        // The running playback ends first; the button acts once its one end
        // event has come (Wave1_PlayEnded), so nothing of the old playback
        // reaches the new one. A later press replaces an earlier waiting one.
        globals().gbUserStopPlay = true;
        wave->StopPlay();
        pendingPlayerButton_ = index;
        return;
    }
    RunPlayerButton(index);
}

void frmCallDetails::RunPlayerButton(int index) {
    if (index == 0) {
        // Playing always marks the call read first.
        cToolbar1_ButtonClick(kAsRead);
        if (unloading_ || !grid_ || grid_->SelectedRow() < 1)
            return;
        const int row = grid_->SelectedRow();
        const QString folder = CallFolder(grid_->CellText(row, kColMsgPath));
        if (!folder.isEmpty())
            PlayMessageFile(folder + grid_->CellText(row, kColMsgFile));
    } else if (index == 1) {
        if (wave::Wave* wave = neighbour<MainWindow>().Wave1())
            wave->StopPlay();
        tmSlider->stop();
    }
}

int frmCallDetails::PlayMessageFile(const QString& path) {
    tmSlider->start();
    wave::Wave* wave = neighbour<MainWindow>().Wave1();
    if (!wave)
        return 0;
    wave::WaveFileInfo info;
    wave->FileInfo(path, info);
    ui_->lblLength->setText(wave::Wave::SecondsToText(info.Length));
    return wave->Play(path, int(globals().gnSoundDevice), PlayBufferSize(info.FormatTag));
}

void frmCallDetails::tmSlider_Timer() {
    wave::Wave* wave = neighbour<MainWindow>().Wave1();
    if (!wave)
        return;
    ui_->cSlider1->setValue(wave->Position());
    ui_->lblTimeRun->setText(wave::Wave::SecondsToText(wave->ElapsedSeconds()));
}

void frmCallDetails::Wave1_PlayEnded() {
    ui_->cSlider1->setValue(0);
    tmSlider->stop();
    ui_->lblTimeRun->setText(wave::Wave::SecondsToText(0));
    const int pending = std::exchange(pendingPlayerButton_, -1);
    if (pending >= 0 && !unloading_)
        RunPlayerButton(pending);
}

} // namespace zolt::desktop
