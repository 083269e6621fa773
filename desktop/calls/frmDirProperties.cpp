/*
 * Builds the folder properties dialog, binds it to a tree node and carries out its OK. The
 * constructor sets the label alignment for right to left and gives the path box a fixed height of
 * three lines; the layout then keeps the whole dialog at a fixed size. Fill stores the node's tree
 * and key rather than the node, then shows the caller's texts. cmdOk_Click looks the node up again
 * by that key, renames the folder through mdlTree when the name may be edited and was changed,
 * refreshes the folder's count and accepts. A name that is taken or invalid keeps the dialog open
 * with the caret in the name box.
 */
#include "desktop/calls/frmDirProperties.h"

#include "desktop/calls/mdlLog.h"
#include "desktop/calls/mdlTree.h"

#include "desktop/foundation/Captions.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/Twips.h"
#include "desktop/foundation/controlpack/TrellisTreeView.h"
#include "desktop/foundation/mdlFunctions.h"
#include "desktop/foundation/mdlTrans.h"

#include "ui_frmDirProperties.h"

#include <QFontMetrics>
#include <QTextOption>

namespace zolt::desktop {

namespace {} // namespace

frmDirProperties::frmDirProperties(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      ui_(std::make_unique<Ui::frmDirProperties>()) {
    ui_->setupUi(this);
    setObjectName(QStringLiteral("frmDirProperties"));

    ApplyRTL(this);
    if (gbRTL()) {
        // A label aligns by its text's own direction; right to left, these stand right.
        for (QLabel* label : {ui_->lblFolderName, ui_->lblThisFolderContain, ui_->lblPath})
            label->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
        ui_->txtFolderName->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    }

    ApplyTextTable(this);
    ui_->TabControl1->setTabText(0, gsTextTable(121));
    ui_->lblFolderName->setBuddy(ui_->txtFolderName);

    // A path reads left to right in any language and breaks anywhere: it has no blanks.
    ui_->txtPath->setLayoutDirection(Qt::LeftToRight);
    // An etched line in light themes is a glaring one in dark themes.
    ui_->Line1->setFrameShadow(QFrame::Plain);
    ui_->Line1->setForegroundRole(QPalette::Mid);
    ui_->txtPath->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // The path box takes the button face colour instead of the edit background.
    QPalette face = ui_->txtPath->palette();
    face.setColor(QPalette::Base, face.color(QPalette::Button));
    ui_->txtPath->setPalette(face);
    const QFontMetrics metrics(ui_->txtPath->font());
    // Three lines plus the frame and the document margin on both sides; with a line spacing of 16,
    // a frame of 1 and a margin of 4 this gives 48 + 2 + 8 = 58 pixels.
    ui_->txtPath->setFixedHeight(metrics.lineSpacing() * 3 + 2 * ui_->txtPath->frameWidth() +
                                 int(ui_->txtPath->document()->documentMargin() * 2));

    // Integer division from twips; at 15 twips per pixel this gives 321 pixels.
    ui_->TabControl1->setMinimumWidth(4815 / kTwipsPerPixel);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    connect(ui_->cmdOk, &QPushButton::clicked, this, &frmDirProperties::cmdOk_Click);
    connect(ui_->cmdCancel, &QPushButton::clicked, this, &frmDirProperties::cmdCancel_Click);
}

frmDirProperties::~frmDirProperties() = default;

void frmDirProperties::Fill(TrellisTreeNode* node, const QString& folderName, const QString& contain,
                            const QString& path, bool editFolderName) {
    // The tree is held by QPointer and the node only by its key, so a node deleted later is never
    // dereferenced.
    tree_ = node ? node->Tree() : nullptr;
    key_ = node ? node->Key() : QString();
    shownName_ = folderName;
    ui_->txtFolderName->setText(folderName);
    ui_->lblContain->setText(contain);
    // The installation folder followed by the key, shown as the path on disk.
    const QString folder = globals().gsAppFolder;
    QString shown = path;
    // Only the part after the installation folder has its backslashes turned into slashes; a path
    // outside that folder is shown unchanged.
    if (!folder.isEmpty() && path.startsWith(folder))
        shown = folder + path.mid(folder.size()).replace(QLatin1Char('\\'), QLatin1Char('/'));
    ui_->txtPath->setPlainText(shown);
    bEditFolderName = editFolderName;
    ui_->txtFolderName->setEnabled(editFolderName);
    if (editFolderName) {
        ui_->txtFolderName->setFocus();
        ui_->txtFolderName->selectAll();
    } else {
        ui_->cmdOk->setFocus();
    }
}

TrellisTreeNode* frmDirProperties::boundNode() const {
    return tree_ && !key_.isEmpty() ? tree_->Item(key_) : nullptr;
}

void frmDirProperties::cmdOk_Click() {
    TrellisTreeNode* node = boundNode();
    const QString name = ui_->txtFolderName->text();
    // An unchanged name skips RenameFolder completely, so OK on an untouched dialog only refreshes
    // the count.
    if (node && bEditFolderName && name != shownName_) {
        switch (mdlTree::RenameFolder(node, name)) {
        case FolderRename::NameTaken:
            mdlFunctions::ShowMessage(gsTextTable(30), false);
            ui_->txtFolderName->setFocus();
            return;
        case FolderRename::InvalidName:
            // An empty name names the parent folder, which exists.
            mdlFunctions::ShowMessage(gsTextTable(name.isEmpty() ? 30 : 15), false);
            ui_->txtFolderName->setFocus();
            return;
        case FolderRename::Renamed:
            // A rename changes the node's key, and key_ follows it so that boundNode still finds
            // the node.
            key_ = node->Key();
            break;
        case FolderRename::Unchanged:
        // Neither result shows a message; the count refresh and accept go ahead.
        case FolderRename::Failed:
            break;
        }
    }
    // The count is refreshed whether or not a rename happened; when the node is gone, the dialog
    // still closes.
    if (node)
        mdlLog::UpdateFolderCount(node->Key());
    accept();
}

void frmDirProperties::cmdCancel_Click() {
    reject();
}

} // namespace zolt::desktop
