#include "desktop/calls/frmDirProperties.h"

#include "desktop/calls/mdlLog.h"
#include "desktop/calls/mdlTree.h"

#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/controlpack/TrellisTreeView.h"
#include "desktop/foundation/mdlFunctions.h"
#include "desktop/foundation/mdlTrans.h"

#include "ui_frmDirProperties.h"

#include <QFontMetrics>
#include <QTextOption>

namespace zolt::desktop {

namespace {

constexpr int kTwipsPerPixel = 15;

} // namespace

frmDirProperties::frmDirProperties(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      ui_(std::make_unique<Ui::frmDirProperties>()) {
    ui_->setupUi(this);
    setObjectName(QStringLiteral("frmDirProperties"));
    TabControl1 = ui_->TabControl1;
    TabGeneral = ui_->TabGeneral;
    lblFolderName = ui_->lblFolderName;
    txtFolderName = ui_->txtFolderName;
    Line1 = ui_->Line1;
    lblThisFolderContain = ui_->lblThisFolderContain;
    lblContain = ui_->lblContain;
    lblPath = ui_->lblPath;
    txtPath = ui_->txtPath;
    cmdOk = ui_->cmdOk;
    cmdCancel = ui_->cmdCancel;

    ApplyRTL(this);
    if (gbRTL()) {
        // A label aligns by its text's own direction; right to left, these stand right.
        for (QLabel* label : {lblFolderName, lblThisFolderContain, lblPath})
            label->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
        txtFolderName->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    }

    setWindowTitle(gsTextTable(91));
    lblFolderName->setText(gsTextTable(92));
    lblThisFolderContain->setText(gsTextTable(93));
    lblPath->setText(gsTextTable(96));
    cmdOk->setText(gsTextTable(11));
    cmdCancel->setText(gsTextTable(12));
    TabControl1->setTabText(0, gsTextTable(121));
    lblFolderName->setBuddy(txtFolderName);

    // A path reads left to right in any language and breaks anywhere: it has no blanks.
    txtPath->setLayoutDirection(Qt::LeftToRight);
    // An etched line in light themes is a glaring one in dark themes.
    Line1->setFrameShadow(QFrame::Plain);
    Line1->setForegroundRole(QPalette::Mid);
    txtPath->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QPalette face = txtPath->palette();
    face.setColor(QPalette::Base, face.color(QPalette::Button));
    txtPath->setPalette(face);
    const QFontMetrics metrics(txtPath->font());
    txtPath->setFixedHeight(metrics.lineSpacing() * 3 + 2 * txtPath->frameWidth() +
                            int(txtPath->document()->documentMargin() * 2));

    TabControl1->setMinimumWidth(4815 / kTwipsPerPixel);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdOk, &QPushButton::clicked, this, &frmDirProperties::cmdOk_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmDirProperties::cmdCancel_Click);
}

frmDirProperties::~frmDirProperties() = default;

void frmDirProperties::Fill(TrellisTreeNode* node, const QString& folderName, const QString& contain,
                            const QString& path, bool editFolderName) {
    tree_ = node ? node->Tree() : nullptr;
    key_ = node ? node->Key() : QString();
    shownName_ = folderName;
    txtFolderName->setText(folderName);
    lblContain->setText(contain);
    // The installation folder followed by the key, shown as the path on disk.
    const QString folder = globals().gsAppFolder;
    QString shown = path;
    if (!folder.isEmpty() && path.startsWith(folder))
        shown = folder + path.mid(folder.size()).replace(QLatin1Char('\\'), QLatin1Char('/'));
    txtPath->setPlainText(shown);
    bEditFolderName = editFolderName;
    txtFolderName->setEnabled(editFolderName);
    if (editFolderName) {
        txtFolderName->setFocus();
        txtFolderName->selectAll();
    } else {
        cmdOk->setFocus();
    }
}

TrellisTreeNode* frmDirProperties::boundNode() const {
    return tree_ && !key_.isEmpty() ? tree_->Item(key_) : nullptr;
}

void frmDirProperties::cmdOk_Click() {
    TrellisTreeNode* node = boundNode();
    const QString name = txtFolderName->text();
    if (node && bEditFolderName && name != shownName_) {
        switch (mdlTree::RenameFolder(node, name)) {
        case FolderRename::NameTaken:
            mdlFunctions::ShowMessage(gsTextTable(30), false);
            txtFolderName->setFocus();
            return;
        case FolderRename::InvalidName:
            // An empty name names the parent folder, which exists.
            mdlFunctions::ShowMessage(gsTextTable(name.isEmpty() ? 30 : 15), false);
            txtFolderName->setFocus();
            return;
        case FolderRename::Renamed:
            key_ = node->Key();
            break;
        case FolderRename::Unchanged:
        case FolderRename::Failed:
            break;
        }
    }
    if (node)
        mdlLog::UpdateFolderCount(node->Key());
    accept();
}

void frmDirProperties::cmdCancel_Click() {
    reject();
}

} // namespace zolt::desktop
