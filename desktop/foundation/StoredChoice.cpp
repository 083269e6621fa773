/*
 * Lets a combo box show a stored name it does not list: such a name gets an extra italic entry,
 * "NAME (mark)", whose kStoredRole data holds the stored text, and that data is how isMarked,
 * value and listedCount tell marked entries from listed ones.
 */
#include "desktop/foundation/StoredChoice.h"

#include <QComboBox>
#include <QFont>

namespace zolt::desktop::storedChoice {

namespace {

// Marked entries carry the stored text here; listed ones carry nothing.
constexpr int kStoredRole = Qt::UserRole + 17;

void dropMarked(QComboBox* list) {
    // Runs from the end so that a removal never shifts an entry not yet visited.
    for (int i = list->count() - 1; i >= 0; --i)
        if (isMarked(list, i))
            list->removeItem(i);
}

} // namespace

QString notConnected() {
    return QStringLiteral("not connected");
}

QString missing() {
    return QStringLiteral("missing");
}

void show(QComboBox* list, const QString& stored, const QString& mark) {
    if (!list)
        return;
    dropMarked(list);
    if (stored.isEmpty()) {
        list->setCurrentIndex(-1);
        return;
    }
    const int at = list->findText(stored, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (at >= 0 && !isMarked(list, at)) {
        list->setCurrentIndex(at);
        return;
    }
    list->addItem(stored + QStringLiteral(" (") + mark + QLatin1Char(')'));
    const int added = list->count() - 1;
    list->setItemData(added, stored, kStoredRole);
    QFont italic = list->font();
    italic.setItalic(true);
    list->setItemData(added, italic, Qt::FontRole);
    list->setCurrentIndex(added);
}

QString value(const QComboBox* list) {
    if (!list || list->currentIndex() < 0)
        return QString();
    if (isMarked(list, list->currentIndex()))
        return list->itemData(list->currentIndex(), kStoredRole).toString();
    return list->currentText();
}

bool isMarked(const QComboBox* list, int index) {
    // A null list or an index out of range counts as not marked.
    return list && index >= 0 && index < list->count() && list->itemData(index, kStoredRole).isValid();
}

int listedCount(const QComboBox* list) {
    int listed = 0;
    for (int i = 0; list && i < list->count(); ++i)
        listed += isMarked(list, i) ? 0 : 1;
    return listed;
}

} // namespace zolt::desktop::storedChoice
