#include "desktop/foundation/frmTranser.h"

#include "common/SettingNames.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/DialogAnswers.h"
#include "desktop/foundation/controlpack/TrellisGrid.h"
#include "desktop/foundation/controlpack/TrellisStatusBar.h"
#include "desktop/foundation/frmTrans.h"
#include "desktop/foundation/frmTransFile.h"
#include "desktop/foundation/mdlFunctions.h"
#include "desktop/foundation/mdlTrans.h"
#include "platform/settings/RegistryRoutines.h"
#include "ui_frmTranser.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>

namespace zolt::desktop {

namespace {

const QString kCantEdit = QStringLiteral("Can't edit/delete basic translations");
constexpr int kEnterKey = 13;

// Matches by exact, case-sensitive text; an empty or unlisted name keeps the current choice, which
// after addItems on a cleared list is the first entry.
void choose(QComboBox* list, const QString& name) {
    if (name.isEmpty())
        return;
    const int at = list->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (at >= 0)
        list->setCurrentIndex(at);
}

} // namespace

frmTranser::frmTranser(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint),
      ui_(std::make_unique<Ui::frmTranser>()) {
    ui_->setupUi(this);
    // Fixed English texts: the window reads left to right whatever the table says.
    setLayoutDirection(Qt::LeftToRight);
    ui_->trlStatusBar1->setSizeGripEnabled(true);

    // Each change of source or target redraws the whole grid and moves the selection back to row
    // 1.
    connect(ui_->cmbSource, &QComboBox::currentIndexChanged, this, [this] { FillTable(1); });
    connect(ui_->cmbTrans, &QComboBox::currentIndexChanged, this, [this] { FillTable(1); });
    connect(ui_->cmdLoad, &QPushButton::clicked, this, &frmTranser::cmdLoad_Click);
    connect(ui_->cmdNew, &QPushButton::clicked, this, &frmTranser::cmdNew_Click);
    connect(ui_->cmdEdit, &QPushButton::clicked, this, &frmTranser::cmdEdit_Click);
    connect(ui_->cmdDelete, &QPushButton::clicked, this, &frmTranser::cmdDelete_Click);
    connect(ui_->cmdEditValue, &QPushButton::clicked, this, &frmTranser::cmdEditValue_Click);
    connect(ui_->trlGrid1, &TrellisGrid::RowDoubleClick, this, &frmTranser::trlGrid1_RowDoubleClick);
    connect(ui_->trlGrid1, &TrellisGrid::KeyDown, this, &frmTranser::trlGrid1_KeyDown);

    // Load.
    SetCmbs(QString(), QString());
    // Redraw stays off while the columns are added; FillTable turns it back on once the rows are
    // in.
    ui_->trlGrid1->setRedraw(false);
    ui_->trlGrid1->AddColumn(QStringLiteral("Code"), QStringLiteral("Code"), 0, -1, 70);
    ui_->trlGrid1->AddColumn(QStringLiteral("Category"), QStringLiteral("Category"), 0, -1, 120);
    ui_->trlGrid1->AddColumn(QStringLiteral("Source"), QStringLiteral("Source"), 0, -1, 200);
    ui_->trlGrid1->AddColumn(QStringLiteral("Trans"), QStringLiteral("Trans"));
    QTableView* table = ui_->trlGrid1->table();
    table->setShowGrid(true);
    ui_->trlGrid1->setDefaultRowHeight(table->fontMetrics().height() + 8);
    table->horizontalHeader()->setStretchLastSection(true);
    table->horizontalHeader()->setSectionsMovable(false);
    // The headers are English like the rest of the window: left, also when the program reads right to left.
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter | Qt::AlignAbsolute);
    {
        // Keeps the source list quiet while the setting chooses its entry, so the grid is filled
        // once, by the call below, rather than twice.
        const QSignalBlocker quiet(ui_->cmbSource);
        // The source starts on the translation named by Language\Select; the target stays on the
        // first entry.
        choose(ui_->cmbSource, appSettings(settings::Language::key).text(settings::Language::Select));
    }
    FillTable(1);

    resize(760, 540);
    centreDialog(this, parent, parent != nullptr);
}

frmTranser::~frmTranser() = default;

QString frmTranser::TargetName() const {
    return ui_->cmbTrans->currentText();
}

// Both lists are kept quiet because clearing and refilling them would otherwise refill the grid at
// every passing index; callers fill the grid themselves afterwards.
void frmTranser::SetCmbs(const QString& source, const QString& target) {
    const QSignalBlocker quietSource(ui_->cmbSource);
    const QSignalBlocker quietTarget(ui_->cmbTrans);
    ui_->cmbSource->clear();
    ui_->cmbTrans->clear();
    const QStringList names = mdlTrans::TranslationNames();
    ui_->cmbSource->addItems(names);
    ui_->cmbTrans->addItems(names);
    choose(ui_->cmbSource, source);
    choose(ui_->cmbTrans, target);
}

void frmTranser::FillTable(int row) {
    const std::optional<QStringList> source = mdlTrans::ReadTransLines(ui_->cmbSource->currentText());
    const std::optional<QStringList> target = mdlTrans::ReadTransLines(ui_->cmbTrans->currentText());
    // Kept for frmTrans: when the target could not be read, gsTransLines ends up holding only
    // empty texts.
    targetLoaded_ = target.has_value();

    ui_->trlGrid1->Clear();
    ui_->trlGrid1->setRedraw(false);
    // gsTransLines is shared with frmTrans; it is grown to at least kFileLines + 1 entries so that
    // index i holds line i.
    QStringList& working = globals().gsTransLines;
    while (working.size() <= TextTable::kFileLines)
        working.append(QString());
    int rows = 0;
    QString category;
    for (int i = 1; i <= TextTable::kFileLines; ++i) {
        const QString sourceLine = source ? source->at(i) : QString();
        const QString targetLine = target ? target->at(i) : QString();
        working[i] = targetLine;
        // Header lines and empty source lines get no row, so row numbers and line numbers differ;
        // the code column carries the line number.
        if (i <= 10 || sourceLine.isEmpty())
            continue;
        ++rows;
        if (sourceLine.startsWith(QStringLiteral("''"))) {
            category = sourceLine;
            ui_->trlGrid1->CellDetails(rows, kCode, QString());
            continue;
        }
        if (sourceLine == QStringLiteral("RTL") || sourceLine == QStringLiteral("LTR")) {
            ui_->trlGrid1->CellDetails(rows, kCode, QString());
            continue;
        }
        constexpr int kFormat = TrellisGrid::DT_LEFT | TrellisGrid::DT_VCENTER;
        ui_->trlGrid1->CellDetails(rows, kCode, QString::number(i), kFormat);
        ui_->trlGrid1->CellDetails(rows, kCategory, category, kFormat);
        ui_->trlGrid1->CellDetails(rows, kSource, sourceLine, kFormat);
        ui_->trlGrid1->CellDetails(rows, kTrans, targetLine, kFormat);
    }
    // Selecting the caller's row lets a refill after a saved entry return to the row being worked
    // on.
    ui_->trlGrid1->setSelectedRow(row);
    ui_->trlGrid1->setRedraw(true);
}

// A file that cannot be read counts as not editable, which keeps Edit and Delete away from it.
bool frmTranser::TransEditable(const QString& name) {
    const std::optional<QStringList> lines = mdlTrans::ReadTransLines(name);
    return lines && lines->at(1) == QStringLiteral("1");
}

bool frmTranser::IsRTL(const QString& name) {
    const std::optional<QStringList> lines = mdlTrans::ReadTransLines(name);
    return lines && lines->at(10) == QStringLiteral("RTL");
}

void frmTranser::cmdLoad_Click() {
    FillTable(1);
}

// Category and direction rows carry an empty code, so they open nothing.
void frmTranser::OpenEntry(int row) {
    const QString code = ui_->trlGrid1->CellText(row, kCode);
    if (code.isEmpty())
        return;
    frmTrans entry(this);
    entry.ShowEntry(code, ui_->trlGrid1->CellText(row, kCategory), ui_->trlGrid1->CellText(row, kSource),
                    ui_->trlGrid1->CellText(row, kTrans));
    // The entry receives the row, the target's name and whether the target was read; on Accepted
    // the grid is refilled and the row the entry then holds is selected.
    entry.lSelectedRowNum = row;
    entry.sTargetName = TargetName();
    entry.bTargetLoaded = targetLoaded_;
    // The entry saved the target: the grid shows it again, on the same row.
    if (entry.exec() == QDialog::Accepted)
        FillTable(int(entry.lSelectedRowNum));
}

void frmTranser::cmdNew_Click() {
    frmTransFile names(this);
    names.sNewOrEdit = QStringLiteral("NEW");
    // On Accepted, frmTransFile has already handled the file, and its name box holds the name to
    // show.
    if (names.exec() == QDialog::Accepted)
        ShowTranslation(names.txtTransFileName->text());
}

void frmTranser::ShowTranslation(const QString& target) {
    // The source list falls back to its first entry, and the target list chooses the new or
    // renamed file.
    SetCmbs(QString(), target);
    FillTable(1);
}

void frmTranser::cmdEdit_Click() {
    const QString target = TargetName();
    if (!TransEditable(target)) {
        mdlFunctions::ShowMessage(kCantEdit, false);
        return;
    }
    frmTransFile names(this);
    names.sNewOrEdit = QStringLiteral("EDIT");
    names.sOriginalTransName = target;
    names.txtTransFileName->setText(target);
    names.chkRTL->setChecked(IsRTL(target));
    if (names.exec() == QDialog::Accepted)
        ShowTranslation(names.txtTransFileName->text());
}

void frmTranser::cmdDelete_Click() {
    const QString target = TargetName();
    if (!TransEditable(target)) {
        mdlFunctions::ShowMessage(kCantEdit, false);
        return;
    }
    // The translation in use goes only when the owner says so; the program
    // then shows its English texts.
    const bool inUse = frmTransFile::IsInUse(target);
    if (inUse &&
        mdlFunctions::ShowMessage(QStringLiteral("\"%1\" is the translation in use. Delete it anyway? "
                                                 "The program then shows its texts in English "
                                                 "from its next start on.")
                                      .arg(target),
                                  true) != vbYes)
        return;
    // The setting falls back to the built-in translation only when the file in use was actually
    // removed; when no path can be formed, nothing is removed.
    if (const auto path = mdlTrans::TranslationPath(target); path && QFile::remove(*path) && inUse)
        appSettings(settings::Language::key)
            .SetRegistryValue(settings::Language::Select, mdlTrans::kBuiltInTranslation);
    // The source keeps its choice by name, while the target falls to the first entry because the
    // deleted name is no longer listed.
    SetCmbs(ui_->cmbSource->currentText(), QString());
    FillTable(1);
}

void frmTranser::cmdEditValue_Click() {
    // Opens the selected row; a row without a code, such as a category heading, opens nothing.
    OpenEntry(ui_->trlGrid1->SelectedRow());
}

void frmTranser::trlGrid1_RowDoubleClick(int row, int column) {
    Q_UNUSED(column);
    OpenEntry(row);
}

void frmTranser::trlGrid1_KeyDown(int keyCode) {
    // Only the Enter key code opens the entry; every other key is ignored here.
    if (keyCode == kEnterKey)
        OpenEntry(ui_->trlGrid1->SelectedRow());
}

} // namespace zolt::desktop
