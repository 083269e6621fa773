/*
 * Builds the gallery's shots of the foundation controls and windows: info box, slider, cue-text
 * box with its balloon, log viewer, and the translation editor with its dialogs. Single controls
 * go into a host widget with a vertical layout, sized for the picture. The balloon shot shows its
 * host and draws the separate balloon window into the host's picture through pictureWith. The
 * entry-editor shot reads one row from a translation editor that is built and then dropped when
 * the function returns.
 */
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/cSlider.h"
#include "desktop/foundation/cTextBoxXP.h"
#include "desktop/foundation/controlpack/TrellisGrid.h"
#include "desktop/foundation/frmAbout.h"
#include "desktop/foundation/frmInfo.h"
#include "desktop/foundation/frmLog.h"
#include "desktop/foundation/frmTrans.h"
#include "desktop/foundation/frmTransFile.h"
#include "desktop/foundation/frmTranser.h"
#include "tests/desktop/gallery/Gallery.h"
#include "tests/desktop/support/Controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace zolt::desktop::gallery {

namespace {

std::unique_ptr<QWidget> infoBox(bool withCheckBox) {
    auto box = std::make_unique<frmInfo>();
    // Title and details come from the text table, so they follow the current language.
    box->lblTitle->setText(gsTextTable(14));
    box->txtDetails->setPlainText(gsTextTable(15));
    // The don't-show-again box is hidden unless asked for; the two shots differ only in this.
    box->chkDontShowAgain->setVisible(withCheckBox);
    return box;
}

std::unique_ptr<QWidget> slider() {
    auto host = std::make_unique<QWidget>();
    host->resize(320, 60);
    auto* layout = new QVBoxLayout(host.get());
    auto* s = new cSlider(host.get());
    // With a maximum of 100, a value of 35 sets the thumb 35 percent along.
    s->setMax(100);
    s->setValue(35);
    s->setMinimumHeight(24);
    layout->addWidget(s);
    return host;
}

std::unique_ptr<QWidget> textBox(bool withBalloon) {
    auto host = std::make_unique<QWidget>();
    // The host is 150 tall with a balloon, leaving room under the box, and 60 without. The stretch
    // keeps the edit at the top.
    host->resize(360, withBalloon ? 150 : 60);
    auto* layout = new QVBoxLayout(host.get());
    auto* edit = new QLineEdit(host.get());
    layout->addWidget(edit);
    layout->addStretch();
    auto* cue = new cTextBoxXP(host.get());
    // The cue control works on the given line edit, which shows the banner while empty.
    cue->setTextBox(edit);
    cue->setCueBanner(QStringLiteral("Caller number"));
    // Without the balloon the host is returned unshown, as a plain control.
    if (!withBalloon)
        return host;
    // The balloon is a window of its own under the box: shown where the box
    // is, and drawn into the picture there.
    host->show();
    // Lets the show be handled so the box has its place on screen before the balloon is positioned
    // from it.
    QCoreApplication::processEvents();
    cue->setBalloonTipTitle(QStringLiteral("Caller number"));
    cue->setBalloonTipText(QStringLiteral("Only digits, * and # are allowed."));
    cue->setBalloonTipIcon(cTextBoxXP::kIconWarning);
    cue->ShowBalloonTip();
    BalloonTip* balloon = cue->balloon();
    // If no balloon was made, the host is pictured alone.
    if (!balloon)
        return host;
    // mapFromGlobal turns the balloon's screen position into host coordinates, the place where it
    // is drawn over the host's picture.
    return pictureWith(*host, *balloon, host->mapFromGlobal(balloon->pos()));
}

std::unique_ptr<QWidget> journalViewer(int kind) {
    auto viewer = std::make_unique<frmLog>();
    // The index picks what the journal shows; the shots use entries 0 and 3.
    test::control<QComboBox>(*viewer, "cmbWhatToShow")->setCurrentIndex(kind);
    return viewer;
}

std::unique_ptr<QWidget> translator(const QString& source, const QString& target, int row) {
    auto editor = std::make_unique<frmTranser>();
    // The languages are set before the table is filled, and row picks the row FillTable starts
    // from.
    editor->SetCmbs(source, target);
    editor->FillTable(row);
    return editor;
}

// The entry window as the editor fills it, for a row of the sample translation.
std::unique_ptr<QWidget> entryEditor() {
    // The editor only lends its cells; it goes when the entry window is made.
    auto editor = translator(QStringLiteral("English"), QStringLiteral("Deutsch"), 1);
    // Row 4's four cells are read into strings before the editor is destroyed at the return.
    auto* grid = test::control<TrellisGrid>(*editor, "trlGrid1");
    auto entry = std::make_unique<frmTrans>(nullptr);
    const int row = 4;
    entry->ShowEntry(grid->CellText(row, frmTranser::kCode), grid->CellText(row, frmTranser::kCategory),
                     grid->CellText(row, frmTranser::kSource), grid->CellText(row, frmTranser::kTrans));
    return entry;
}

std::unique_ptr<QWidget> nameDialog(bool editing) {
    auto dialog = std::make_unique<frmTransFile>(nullptr);
    if (editing) {
        // Editing sets the original name and the shown name alike; a new dialog leaves the name
        // field empty.
        dialog->sNewOrEdit = QStringLiteral("EDIT");
        dialog->sOriginalTransName = QStringLiteral("Deutsch");
        dialog->txtTransFileName->setText(QStringLiteral("Deutsch"));
    } else {
        dialog->sNewOrEdit = QStringLiteral("NEW");
    }
    return dialog;
}

} // namespace

// cSlider and frmTrans pass their builders directly because these take no arguments; the others
// wrap theirs in lambdas to bind arguments.
std::vector<Shot> foundationShots() {
    return {
        {QStringLiteral("frmAbout"), [] { return std::unique_ptr<QWidget>(new frmAbout()); }},
        {QStringLiteral("frmInfo"), [] { return infoBox(false); }},
        {QStringLiteral("frmInfo-dont-show-again"), [] { return infoBox(true); }},
        {QStringLiteral("cSlider"), slider},
        {QStringLiteral("cTextBoxXP-cue"), [] { return textBox(false); }},
        {QStringLiteral("cTextBoxXP-balloon"), [] { return textBox(true); }},
        {QStringLiteral("frmLog"), [] { return journalViewer(0); }},
        {QStringLiteral("frmLog-web"), [] { return journalViewer(3); }},
        {QStringLiteral("frmTranser"),
         [] { return translator(QStringLiteral("English"), QStringLiteral("Deutsch"), 5); }},
        {QStringLiteral("frmTranser-categories"),
         [] { return translator(QStringLiteral("Deutsch"), QStringLiteral("English"), 12); }},
        {QStringLiteral("frmTrans"), entryEditor},
        {QStringLiteral("frmTransFile-new"), [] { return nameDialog(false); }},
        {QStringLiteral("frmTransFile-edit"), [] { return nameDialog(true); }},
    };
}

} // namespace zolt::desktop::gallery
