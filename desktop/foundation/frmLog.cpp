/*
 * Lists journal files, shows the lines of the selected one, and deletes or saves a copy of it. The
 * constructor sets up the designer form, fixes the file list's width, fills the kind box from four
 * text table entries with its signals blocked, purges old journals by the keep setting, then picks
 * the all-journals kind, whose change lists the files. Each click handler gets its file name from
 * selectedFile and hands it to mdlLog.
 */
#include "desktop/foundation/frmLog.h"

#include "common/SettingNames.h"
#include "desktop/foundation/Captions.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/DialogAnswers.h"
#include "desktop/foundation/Twips.h"
#include "desktop/foundation/WaitCursor.h"
#include "desktop/foundation/mdlFunctions.h"
#include "desktop/foundation/mdlLog.h"
#include "desktop/foundation/mdlTrans.h"
#include "ui_frmLog.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace zolt::desktop {

frmLog::frmLog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint),
      ui_(std::make_unique<Ui::frmLog>()) {
    ui_->setupUi(this);

    QFont heading = font();
    heading.setPointSize(12);
    heading.setBold(true);
    for (QLabel* label : {ui_->lblDisplay, ui_->lblCat, ui_->lblDetails})
        label->setFont(heading);
    // The file list keeps its width; the line list takes the rest.
    const int fileListWidth =
        std::max(twipsToPixels(2415),
                 ui_->List1->fontMetrics().horizontalAdvance(QStringLiteral("12-31-2026_Calls.txt")) +
                     ui_->List1->frameWidth() * 2 + 24);
    ui_->List1->setFixedWidth(fileListWidth);
    ui_->cmbWhatToShow->setFixedWidth(fileListWidth);
    ui_->gridLayout->setColumnStretch(1, 1);
    ui_->gridLayout->setRowStretch(3, 1);
    // File names and journal lines read left to right, whatever the window does.
    ui_->List1->setLayoutDirection(Qt::LeftToRight);
    ui_->List2->setLayoutDirection(Qt::LeftToRight);
    for (QPushButton* button : {ui_->cmdSaveAs, ui_->cmdDelete})
        button->setMinimumWidth(twipsToPixels(1215));

    connect(ui_->cmbWhatToShow, &QComboBox::currentIndexChanged, this, &frmLog::cmbWhatToShow_Click);
    connect(ui_->List1, &QListWidget::currentRowChanged, this, &frmLog::List1_Click);
    // Both signals run List1_Click: a click on the row already current changes no row, so only
    // itemClicked reloads it.
    connect(ui_->List1, &QListWidget::itemClicked, this, &frmLog::List1_Click);
    connect(ui_->cmdDelete, &QPushButton::clicked, this, &frmLog::cmdDelete_Click);
    connect(ui_->cmdSaveAs, &QPushButton::clicked, this, &frmLog::cmdSaveAs_Click);

    // Load.
    ApplyRTL(this);
    {
        const QSignalBlocker quiet(ui_->cmbWhatToShow);
        ui_->cmbWhatToShow->clear();
        for (long n = 632; n <= 635; ++n)
            ui_->cmbWhatToShow->addItem(gsTextTable(n));
        // Left at -1 so the later choice of kAllJournals is a real change that emits
        // currentIndexChanged and fills the list.
        ui_->cmbWhatToShow->setCurrentIndex(-1);
    }
    ApplyTextTable(this);

    settings_ = appSettings();
    // Purged before the first listing, so deleted files are not listed.
    RangeForLog();
    ui_->cmbWhatToShow->setCurrentIndex(mdlLog::kAllJournals);

    resize(twipsToPixels(8895), twipsToPixels(6315));
    centreDialog(this, nullptr, false);
}

frmLog::~frmLog() = default;

void frmLog::ShowKind(int kind) {
    // Choosing the kind already shown emits no signal, so the list is not refilled.
    ui_->cmbWhatToShow->setCurrentIndex(kind);
}

void frmLog::RangeForLog() {
    settings_.Subkey = settings::TabLog::key;
    const QString keep = settings_.text(settings::TabLog::cmbLogFor);
    // "0", "1" and "2" keep one, two and three months, so "2" gives DeleteOldLogs(-3); any other
    // value, empty included, deletes nothing.
    int months = 0;
    if (keep == QStringLiteral("0"))
        months = 1;
    else if (keep == QStringLiteral("1"))
        months = 2;
    else if (keep == QStringLiteral("2"))
        months = 3;
    else
        return;
    mdlLog::DeleteOldLogs(-months);
}

void frmLog::cmbWhatToShow_Click() {
    // The shown lines belong to a file of the old list, so they go first.
    ui_->List2->clear();
    mdlLog::FillLogList(ui_->List1, ui_->cmbWhatToShow->currentIndex());
}

void frmLog::List1_Click() {
    const QString name = selectedFile();
    if (name.isEmpty())
        return;
    // The busy cursor lasts until wait leaves scope, after the file is shown.
    const WaitCursor wait;
    mdlLog::ShowLogFile(ui_->List2, name);
}

void frmLog::cmdDelete_Click() {
    settings_.Subkey = settings::TabLog::key;
    // Only a setting of exactly "1" asks before deleting.
    const bool ask = settings_.text(settings::TabLog::chkWornBeforeDelete) == QStringLiteral("1");
    const QString name = selectedFile();
    if (name.isEmpty() || ui_->List1->count() == 0)
        return;
    // Any answer but vbYes keeps the file.
    if (ask &&
        mdlFunctions::ShowMessage(QStringLiteral("Delete ") + name + QStringLiteral(" ?"), true) != vbYes)
        return;
    mdlLog::DeleteLogFile(name);
    // Refilled under the same kind, and the lines cleared, since they were the deleted file's.
    mdlLog::FillLogList(ui_->List1, ui_->cmbWhatToShow->currentIndex());
    ui_->List2->clear();
}

void frmLog::cmdSaveAs_Click() {
    const QString name = selectedFile();
    if (name.isEmpty() || ui_->List1->count() == 0)
        return;
    // Nothing is saved when no path is known for the name.
    if (const auto path = mdlLog::LogFilePath(name))
        mdlFunctions::SaveFileAs(*path, this, QStringLiteral("txt"), false);
}

QString frmLog::selectedFile() const {
    const QListWidgetItem* item = ui_->List1->currentItem();
    // A current item that is not selected counts as none.
    return item && item->isSelected() ? item->text() : QString();
}

} // namespace zolt::desktop
