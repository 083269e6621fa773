/*
 * Tests the dialog helpers by queuing answers on the fixture's answers_ object instead of showing
 * dialogs, then checking both the helper's result and each recorded request: kind, title, filters,
 * offered name, folder and centring. Each queued answer is taken by the next dialog the helpers
 * ask for, and std::nullopt stands for a cancel. SetUp writes two ring.wav files with different
 * bytes in Pick and Sound, so a copy can be told from the old file by content. RealDialogs tests
 * show real Qt dialogs and answer them from a zero-delay timer that runs inside the modal loop;
 * centreDialog is checked on geometry alone.
 */
#include "desktop/foundation/DialogAnswers.h"
#include "desktop/foundation/mdlCommDialog.h"
#include "desktop/foundation/mdlFunctions.h"
#include "tests/desktop/support/DesktopFixture.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace zolt::desktop::test {
namespace {

using namespace mdlFunctions;
using namespace mdlCommDialog;

class DialogsTest : public DesktopFixture {
protected:
    void SetUp() override {
        DesktopFixture::SetUp();
        owner_.setObjectName(QStringLiteral("frmMain"));
        // Different contents, "RIFF-ring" and "RIFF-old", show whether the Sound copy was
        // replaced.
        write(QStringLiteral("Pick/ring.wav"), "RIFF-ring");
        write(QStringLiteral("Sound/ring.wav"), "RIFF-old");
    }

    QWidget owner_;
};

TEST_F(DialogsTest, AddSoundFileCopiesThePickedWaveIntoTheFolder) {
    answers_.queueFile(file(QStringLiteral("Pick/ring.wav")));
    // Returns only the file name, after copying the picked file over the one already in Sound.
    EXPECT_EQ(AddSoundFile(&owner_, file(QStringLiteral("Sound"))), QStringLiteral("ring.wav"));
    EXPECT_EQ(read(QStringLiteral("Sound/ring.wav")), QByteArray("RIFF-ring"));

    ASSERT_EQ(answers_.files().size(), 1);
    const FileRequest& asked = answers_.files().first();
    EXPECT_EQ(asked.kind, FileDialogKind::Open);
    EXPECT_EQ(asked.title, QStringLiteral("Add Sound"));
    ASSERT_EQ(asked.filters.size(), 1);
    // The filter keeps its description and pattern apart; qtFilter turns it into the string
    // QFileDialog expects.
    EXPECT_EQ(asked.filters.first().description, QStringLiteral("wav (*.wav)"));
    EXPECT_EQ(asked.filters.first().pattern, QStringLiteral("*.wav"));
    EXPECT_EQ(qtFilter(asked.filters.first()), QStringLiteral("wav (*.wav)"));
    EXPECT_TRUE(asked.centreOnOwner);
    EXPECT_EQ(asked.owner, &owner_);
    EXPECT_TRUE(asked.createPrompt);
    // The very first Open dialog offers no name.
    EXPECT_TRUE(asked.offered.isEmpty());
}

TEST_F(DialogsTest, AddSoundFileCancelledCopiesNothing) {
    answers_.queueFile(std::nullopt);
    // A cancel returns an empty name and leaves Sound/ring.wav as it was.
    EXPECT_EQ(AddSoundFile(&owner_, file(QStringLiteral("Sound"))), QString());
    EXPECT_EQ(read(QStringLiteral("Sound/ring.wav")), QByteArray("RIFF-old"));
}

TEST_F(DialogsTest, AddSoundFilePickedFromTheFolderItselfKeepsTheFile) {
    answers_.queueFile(file(QStringLiteral("Sound/ring.wav")));
    // Picking the file that is already in the folder returns its name and leaves its bytes
    // untouched.
    EXPECT_EQ(AddSoundFile(&owner_, file(QStringLiteral("Sound"))), QStringLiteral("ring.wav"));
    EXPECT_EQ(read(QStringLiteral("Sound/ring.wav")), QByteArray("RIFF-old"));
}

TEST_F(DialogsTest, OpenOffersThePathChosenLastInAnyFileDialog) {
    const QString picked = file(QStringLiteral("Pick/ring.wav"));
    const QString saved = file(QStringLiteral("Out/copy.wav"));
    answers_.queueFile(picked);
    answers_.queueFile(std::nullopt);
    answers_.queueFile(saved);
    answers_.queueFile(std::nullopt);
    // The sequence is Open (picked), Open (cancelled), Save (saved), Open (cancelled); the
    // recorded requests show what each one offered.
    ShowOpen(&owner_, kCentreOnOwner);
    ShowOpen(&owner_, 0);
    ShowSave(&owner_, QStringLiteral("copy.wav"), kCentreOnOwner);
    ShowOpen(&owner_, kCentreOnOwner);
    ASSERT_EQ(answers_.files().size(), 4);
    // The second Open offers the path picked in the first; passing 0 as flags turns centring off.
    EXPECT_EQ(answers_.files().at(1).offered, picked);
    EXPECT_FALSE(answers_.files().at(1).centreOnOwner);
    EXPECT_EQ(answers_.files().at(2).offered, QStringLiteral("copy.wav"));
    // The Save offers its given name, in the folder of the last picked file.
    EXPECT_EQ(answers_.files().at(2).folder, file(QStringLiteral("Pick")));
    // The last Open offers the path chosen in the Save before it.
    EXPECT_EQ(answers_.files().at(3).offered, saved);
}

TEST_F(DialogsTest, ChosenAndCancelledResults) {
    answers_.queueFile(file(QStringLiteral("Pick/ring.wav")));
    answers_.queueFile(std::nullopt);
    const SelectedFiles chosen = ShowOpen(&owner_, kCentreOnOwner);
    EXPECT_FALSE(chosen.Cancelled);
    EXPECT_EQ(chosen.Count, 1);
    EXPECT_EQ(chosen.FileNames, QStringList{QStringLiteral("ring.wav")});
    // The folder keeps a trailing separator and the name is split off into FileNames.
    EXPECT_EQ(chosen.Folder, file(QStringLiteral("Pick/")));
    const SelectedFiles cancelled = ShowOpen(&owner_, kCentreOnOwner);
    EXPECT_TRUE(cancelled.Cancelled);
    EXPECT_EQ(cancelled.Count, 0);
    EXPECT_TRUE(cancelled.FileNames.isEmpty());
    EXPECT_TRUE(cancelled.Folder.isEmpty());
}

TEST_F(DialogsTest, SaveFileAsReplacesTheTargetWithoutAsking) {
    write(QStringLiteral("Out/message.wav"), "stale");
    answers_.queueFile(file(QStringLiteral("Out/message.wav")));
    // The final false leaves the file dialog without an overwrite prompt, and the source's bytes
    // replace the "stale" file.
    SaveFileAs(file(QStringLiteral("Pick/ring.wav")), &owner_, QStringLiteral("wav"), false);
    EXPECT_EQ(read(QStringLiteral("Out/message.wav")), QByteArray("RIFF-ring"));
    ASSERT_EQ(answers_.files().size(), 1);
    const FileRequest& asked = answers_.files().first();
    EXPECT_EQ(asked.kind, FileDialogKind::Save);
    EXPECT_EQ(asked.title, QStringLiteral("Save"));
    EXPECT_EQ(asked.offered, QStringLiteral("ring.wav"));
    EXPECT_EQ(asked.filters.first().description, QStringLiteral("wav (*.wav)"));
    EXPECT_EQ(asked.filters.first().pattern, QStringLiteral("*.wav"));
    EXPECT_FALSE(asked.overwritePrompt);
    EXPECT_TRUE(asked.centreOnOwner);
}

TEST_F(DialogsTest, SaveFileAsCreateModeMakesAnEmptyTextFileOnce) {
    answers_.queueFile(file(QStringLiteral("Out/details.txt")));
    answers_.queueFile(file(QStringLiteral("Out/details.txt")));
    write(QStringLiteral("Out/keep"), "");
    // In create mode the "txt" extension is appended to the picked name, so details.txt becomes
    // details.txt.txt, created empty, while details.txt itself never appears.
    SaveFileAs(file(QStringLiteral("Pick/ring.wav")), &owner_, QStringLiteral("txt"), true);
    ASSERT_TRUE(QFileInfo::exists(file(QStringLiteral("Out/details.txt.txt"))));
    EXPECT_EQ(QFileInfo(file(QStringLiteral("Out/details.txt.txt"))).size(), 0);
    EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("Out/details.txt"))));
    write(QStringLiteral("Out/details.txt.txt"), "written since");
    // A second call with the same answer finds the file there and leaves its content as written.
    SaveFileAs(file(QStringLiteral("Pick/ring.wav")), &owner_, QStringLiteral("txt"), true);
    EXPECT_EQ(read(QStringLiteral("Out/details.txt.txt")), QByteArray("written since"));
}

TEST_F(DialogsTest, SaveFileAsWithoutASourceAsksNothing) {
    // With an empty source no file dialog is asked for.
    SaveFileAs(QString(), &owner_, QStringLiteral("wav"), false);
    EXPECT_TRUE(answers_.files().isEmpty());
}

TEST_F(DialogsTest, ColourDialogRemembersColourAndCustomColours) {
    std::array<QRgb, 16> custom;
    custom.fill(qRgb(254, 254, 254));
    custom[3] = qRgb(10, 20, 30);
    answers_.queueColor(QColor(0x12, 0x34, 0x56), custom);
    answers_.queueColor(std::nullopt);
    answers_.queueColor(QColor(1, 2, 3));

    const SelectedColor first = ShowColor(&owner_, 0);
    EXPECT_FALSE(first.Cancelled);
    // The colour packs red in the low byte: 0x12 + 256 * 0x34 + 65536 * 0x56 = 18 + 13312 +
    // 5636096 = 5649426.
    EXPECT_EQ(first.Color, 0x12 + 256 * 0x34 + 65536 * 0x56);
    const SelectedColor cancelled = ShowColor(&owner_, 0);
    EXPECT_TRUE(cancelled.Cancelled);
    // A cancel gives Color -1.
    EXPECT_EQ(cancelled.Color, -1);
    ShowColor(&owner_, kCentreOnOwner);

    ASSERT_EQ(answers_.colors().size(), 3);
    const ColorRequest& opening = answers_.colors().at(0);
    // The first dialog starts at black, and every custom colour is (254, 254, 254).
    EXPECT_EQ(opening.initial, QColor(Qt::black));
    for (QRgb c : opening.customColors)
        EXPECT_EQ(c, qRgb(254, 254, 254));
    EXPECT_FALSE(opening.centreOnOwner);
    // The next dialogs start at the colour accepted last, with the custom colours left before.
    EXPECT_EQ(answers_.colors().at(1).initial, QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(answers_.colors().at(1).customColors[3], qRgb(10, 20, 30));
    // The cancelled dialog between them changed nothing, so the third still starts at the first
    // accepted colour.
    EXPECT_EQ(answers_.colors().at(2).initial, QColor(0x12, 0x34, 0x56));
    EXPECT_TRUE(answers_.colors().at(2).centreOnOwner);
    EXPECT_EQ(LongToColor(first.Color), QColor(0x12, 0x34, 0x56));
}

TEST(RealDialogs, MessageBoxReadsRightToLeftAndAnswersWithTheButton) {
    Qt::LayoutDirection direction = Qt::LeftToRight;
    QString title;
    // The zero-delay timer fires once message() has opened its modal box; it records the box's
    // direction and title, then clicks No.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        direction = box->layoutDirection();
        title = box->windowTitle();
        box->button(QMessageBox::No)->click();
    });
    MessageRequest request;
    request.title = QStringLiteral("Zolt");
    request.text = QStringLiteral("Delete?");
    request.yesNo = true;
    request.rightToLeft = true;
    RealDialogs dialogs;
    // Clicking No makes message() return vbNo.
    EXPECT_EQ(dialogs.message(request), vbNo);
    EXPECT_EQ(direction, Qt::RightToLeft);
    EXPECT_EQ(title, QStringLiteral("Zolt"));
}

TEST(RealDialogs, SaveDialogReturnsTheChosenPath) {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("copy.wav"));
    QStringList filters;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        filters = dialog->nameFilters();
        // Selecting the target and accepting stands in for the user choosing it.
        dialog->selectFile(target);
        static_cast<QDialog*>(dialog)->accept();
    });
    FileRequest request;
    request.kind = FileDialogKind::Save;
    request.title = QStringLiteral("Save");
    request.filters = {FileFilter{QStringLiteral("wav (*.wav)"), QStringLiteral("*.wav")}};
    request.offered = QStringLiteral("copy.wav");
    request.folder = dir.path();
    RealDialogs dialogs;
    EXPECT_EQ(dialogs.file(request), std::optional<QString>(target));
    // The dialog shows only the filter description.
    EXPECT_EQ(filters, QStringList{QStringLiteral("wav (*.wav)")});
}

TEST(CentreDialog, CentresOnTheOwnerEvenPastTheScreenEdge) {
    QWidget owner;
    owner.setGeometry(3000, 100, 400, 300);
    QDialog dialog;
    dialog.resize(200, 100);
    centreDialog(&dialog, &owner, true);
    // The owner's centre is (3200, 250); a 200 by 100 dialog centred on it starts at (3100, 200),
    // with no clamping to the screen.
    EXPECT_EQ(dialog.pos(), QPoint(3100, 200));
}

} // namespace
} // namespace zolt::desktop::test
