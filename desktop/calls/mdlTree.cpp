// The folders of the call store: listing them into trees, new folders,
// counting and deleting.
#include "desktop/calls/mdlTree.h"

#include "desktop/calls/ListState.h"
#include "desktop/calls/mdlCallsList.h"
#include "desktop/calls/mdlLog.h"

#include "common/AppFolder.h"
#include "common/CallRecord.h"
#include "common/FolderKeys.h"
#include "common/RecordFile.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/controlpack/TrellisGrid.h"
#include "desktop/foundation/controlpack/TrellisTreeView.h"
#include "desktop/foundation/mdlFunctions.h"
#include "desktop/foundation/neighbours/MainWindow.h"
#include "desktop/foundation/pictures/FolderImages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>

#include <algorithm>
#include <climits>

namespace zolt::desktop::mdlTree {

namespace {

const QString kSavedKey = QStringLiteral("\\Data\\Saved\\");
const QString kLogKey = QStringLiteral("\\Data\\Log\\");

// The native folder of a key or folder path, when it lies inside the
// installation folder.
std::optional<QString> folderOf(const QString& keyOrPath) {
    const auto path = nativePath(appFolder(), keyOrPath);
    if (!path || !staysInside(appFolder(), *path))
        return std::nullopt;
    return path;
}

QString withSlash(const QString& key) {
    return key.endsWith(QLatin1Char('\\')) ? key : key + QLatin1Char('\\');
}

QString withoutSlash(QString key) {
    while (key.endsWith(QLatin1Char('\\')))
        key.chop(1);
    return key;
}

// The folder holds a file besides its lock files and a "Data" without calls
// (a message file no record names is still a recording).
bool holdsFiles(const QString& key) {
    const auto folder = folderOf(key);
    if (!folder)
        return false;
    const QFileInfoList files = QDir(*folder).entryInfoList(QDir::Files | QDir::System, QDir::Unsorted);
    return std::any_of(files.cbegin(), files.cend(), [](const QFileInfo& f) {
        return f.fileName() != QLatin1String("Data") || f.size() >= CallRecord::kSize;
    });
}

void addNodes(TrellisTreeNode* parent, const QString& path, int image, bool plain) {
    if (!parent)
        return;
    for (const QString& name : SubFolders(path)) {
        const QString folder = path + QLatin1Char('\\') + name;
        const QString key = plain ? folder : folder + QLatin1Char('\\');
        // A key the tree already has (today's folder has its own node) adds
        // nothing here, and whoever made that node keeps its count: today's
        // folder can hold every call of a busy day.
        TrellisTreeNode* node = parent->AddChild(key, name, image, TreeImage::FolderOpen);
        if (!node)
            continue;
        addNodes(node, folder, image, plain);
        if (!plain)
            mdlLog::UpdateFolderCount(key);
    }
}

// The folders a delete may take: the owner's folders and the log's year,
// month and day folders, never the fixed folders above them.
bool deletable(const QString& key) {
    return (key.startsWith(kSavedKey) && key.size() > kSavedKey.size()) ||
           (key.startsWith(kLogKey) && key.size() > kLogKey.size());
}

bool isWithin(const TrellisTreeNode* node, const TrellisTreeNode* branch) {
    for (const TrellisTreeNode* up = node; up; up = up->ParentNode()) {
        if (up == branch)
            return true;
    }
    return false;
}

// The tree's fixed nodes that go with a branch are forgotten before it goes.
void forgetFixedNodes(const TrellisTreeNode* branch) {
    DesktopGlobals& g = globals();
    for (TrellisTreeNode** fixed :
         {&g.goRootNode, &g.goLastNode, &g.goTodayNode, &g.goLogNode, &g.goSavedNode, &g.goRecycleNode}) {
        if (*fixed && isWithin(*fixed, branch))
            *fixed = nullptr;
    }
}

// Rows of the main list naming calls of a folder that is gone: no call may
// be moved or written through them.
void dropRowsBelow(const QString& key) {
    TrellisGrid* grid = neighbour<MainWindow>().trlGrid1();
    if (!grid)
        return;
    QList<int> gone;
    for (int r = 1; r <= grid->Rows(); ++r) {
        if (grid->CellText(r, mdlCallsList::kColMsgPath).startsWith(key))
            gone.append(r);
    }
    if (gone.isEmpty())
        return;
    grid->setRedraw(false);
    grid->RemoveRows(gone);
    grid->setRedraw(true);
    listState::afterRowsRemoved(*grid);
}

void stepProgress() {
    QProgressBar* bar = neighbour<MainWindow>().trlProgressBar1();
    if (bar && bar->isVisible())
        bar->setValue(qMin(bar->value() + 1, bar->maximum()));
}

} // namespace

QStringList SubFolders(const QString& path) {
    const auto folder = folderOf(path);
    if (!folder)
        return {};
    // Links are left out: one pointing up the tree would never end, one
    // pointing out of the installation would list what is not ours.
    const QStringList entries = QDir(*folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                                                        QDir::Name | QDir::IgnoreCase);
    QStringList names;
    names.reserve(entries.size());
    for (const QString& name : entries) {
        // A "\" in a name would make its key name another folder.
        if (!name.contains(QLatin1Char('\\')))
            names.append(name);
    }
    return names;
}

void AddFolderNodes(TrellisTreeNode* parent, const QString& path, int image) {
    addNodes(parent, withoutSlash(path), image, false);
}

void AddFolderNodesPlain(TrellisTreeNode* parent, const QString& path, int image) {
    addNodes(parent, withoutSlash(path), image, true);
}

QString FreeFolderName(const QString& folderKey, int n) {
    const QString base = gsTextTable(132) + QLatin1Char(' ');
    const auto folder = nativePath(appFolder(), folderKey);
    for (;; ++n) {
        const QString candidate = base + QString::number(n);
        if (!folder || !findFileNoCase(*folder, candidate))
            return candidate;
    }
}

void NewFolder(TrellisTreeNode* node) {
    if (!node)
        return;
    const QString key = withSlash(node->Key());
    const QString name = FreeFolderName(key, 1);
    const auto parent = folderOf(key);
    if (!parent)
        return;
    const QString path = *parent + QLatin1Char('/') + name;
    QDir().mkdir(path);
    if (!QFileInfo(path).isDir())
        return;
    TrellisTreeNode* added =
        node->AddChild(key + name + QLatin1Char('\\'), name, TreeImage::UserFolder, TreeImage::FolderOpen);
    if (!added)
        return;
    node->setExpanded(true);
    added->setSelected(true);
    added->StartLabelEdit();
}

void CountFolderContentsIn(const QString& path, long& folders, long& records) {
    if (const auto data = folderOf(path + QStringLiteral("\\Data"))) {
        const QFileInfo info(*data);
        if (info.isFile())
            records += records::recordCount(info.size(), CallRecord::kSize);
    }
    for (const QString& name : SubFolders(path)) {
        ++folders;
        CountFolderContentsIn(path + QLatin1Char('\\') + name, folders, records);
    }
}

void CountFolderContents(TrellisTreeNode* node, long& folders, long& records) {
    folders = 0;
    records = 0;
    if (node)
        CountFolderContentsIn(withoutSlash(node->Key()), folders, records);
}

void DeleteFolder(TrellisTreeNode* node) {
    if (!node)
        return;
    TrellisTreeView* tree = node->Tree();
    const QString key = withSlash(node->Key());
    long folders = 0;
    long records = 0;
    bool deleting = deletable(key);
    if (deleting) {
        CountFolderContents(node, folders, records);
        deleting = (folders == 0 && records == 0 && !holdsFiles(key)) ||
                   mdlFunctions::ShowMessage(gsTextTable(31), true) == 6;
    }
    if (deleting) {
        // Counted again: the owner may have taken a while to answer.
        CountFolderContents(node, folders, records);
        listState::showProgress(0, int(qMin<long>(folders + 1, INT_MAX)));
        const auto path = nativePath(appFolder(), key);
        // The folder itself may be a link: its parent must be ours.
        if (path && staysInside(appFolder(), QFileInfo(*path).absolutePath()))
            DeleteFolderFiles(*path);
        forgetFixedNodes(node);
        if (tree)
            tree->Remove(node);
        listState::hideProgress();
    }
    if (tree)
        neighbour<MainWindow>().trlTreeView1_NodeClick(tree->SelectedNode());
    if (deleting) {
        dropRowsBelow(key);
        // Calls of a deleted day folder no longer count as unread recent calls.
        if (key.startsWith(kLogKey))
            mdlLog::UpdateFolderCount(QStringLiteral("Last"));
    }
}

void DeleteFolderFiles(const QString& path) {
    const QFileInfo top(path);
    if (top.isSymLink() || (top.exists() && !top.isDir())) {
        // A link goes as a link; what it points to stays.
        QFile::remove(path);
        return;
    }
    if (!top.isDir())
        return;
    // A folder whose owner may not write it cannot lose its entries.
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ExeOwner);
    const QFileInfoList entries = QDir(path).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        const QString full = entry.absoluteFilePath();
        if (entry.isSymLink()) {
            QFile::remove(full);
        } else if (entry.isDir()) {
            stepProgress();
            DeleteFolderFiles(full);
        } else {
            QFile::remove(full);
        }
    }
    QDir().rmdir(path);
}

bool IsValidFolderName(const QString& name) {
    if (!mdlFunctions::IsValidFileName(name) || name.startsWith(QLatin1Char('.')))
        return false;
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

} // namespace zolt::desktop::mdlTree
