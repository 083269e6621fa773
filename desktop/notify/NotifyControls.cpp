/*
 * Shared helpers of the notification dialogs: stored setting text becomes check-box and list
 * states and back again, line edits are held to digits by a key filter plus a cleanup of edited
 * text, SecretBox keeps a stored secret out of its box, and the main window's panel and menu pair
 * are set to an indicator state. Dialogs run modal through runModal, whose runner can be swapped.
 * Right-to-left alignment is applied only when the text table reads right to left.
 */
#include "desktop/notify/NotifyControls.h"

#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/cTextBoxXP.h"
#include "desktop/foundation/controlpack/TrellisPopupMenu.h"
#include "desktop/foundation/controlpack/TrellisStatusBar.h"
#include "desktop/foundation/mdlFunctions.h"
#include "desktop/foundation/neighbours/MainWindow.h"
#include "platform/settings/RegistryRoutines.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace zolt::desktop::notify {

namespace {

// Text number of the cue banner of a password box that holds a saved value.
constexpr long kSavedSecretCue = 987;

// Owned by its box. Keys that give no text, editing and movement keys, Control shortcuts and a
// single digit pass; any other typed key is swallowed and the balloon is shown at the box.
class DigitKeys : public QObject {
public:
    DigitKeys(QLineEdit* box, cTextBoxXP* balloon) : QObject(box), box_(box), balloon_(balloon) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != box_ || event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Paste))
            return false; // cleaned in textEdited
        const QString typed = key->text();
        if (typed.isEmpty() || key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Tab ||
            key->key() == Qt::Key_Backtab || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
            key->key() == Qt::Key_Escape || (key->modifiers() & Qt::ControlModifier))
            return false;
        if (typed.size() == 1 && typed.at(0) >= QLatin1Char('0') && typed.at(0) <= QLatin1Char('9'))
            return false;
        if (balloon_) {
            balloon_->setTextBox(box_);
            mdlFunctions::ShowTextBalloon(*balloon_, gsTextTable(15), gsTextTable(16));
        }
        return true;
    }

private:
    QLineEdit* box_;
    // Guarded, so a balloon deleted before the box is skipped.
    QPointer<cTextBoxXP> balloon_;
};

// Made on first use and kept for the program's life; empty until setModalRunner is called.
ModalRunner& modalRunner() {
    static ModalRunner runner;
    return runner;
}

} // namespace

void setModalRunner(ModalRunner runner) {
    modalRunner() = std::move(runner);
}

int runModal(QDialog& dialog) {
    if (modalRunner())
        return modalRunner()(dialog);
    return dialog.exec();
}

QString checkText(const QCheckBox* box) {
    return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
}

// ok must not be null; " 12 " gives 12, and "1.5" gives 0 with ok false.
long wholeNumber(const QString& text, bool* ok) {
    const long n = text.trimmed().toLong(ok);
    return *ok ? n : 0;
}

void readCheck(QCheckBox* box, RegistryRoutines& reg, const QString& name) {
    const QString stored = reg.text(name);
    if (stored.isEmpty()) {
        box->setChecked(false);
        return;
    }
    bool ok = false;
    const long n = wholeNumber(stored, &ok);
    if (ok && n >= 0 && n <= 2)
        box->setChecked(n != 0);
}

// -1 passes to setCurrentIndex, which clears the selection; with three entries, "3" is ignored.
void readListPosition(QComboBox* list, RegistryRoutines& reg, const QString& name) {
    const QString stored = reg.text(name);
    bool ok = true;
    const long n = stored.isEmpty() ? 0 : wholeNumber(stored, &ok);
    if (!ok || n < -1 || n >= list->count())
        return;
    list->setCurrentIndex(int(n));
}

QString positionText(const QComboBox* list) {
    return QString::number(list->currentIndex());
}

void limitToDigits(QLineEdit* box, cTextBoxXP* balloon) {
    box->installEventFilter(new DigitKeys(box, balloon));
    // textEdited fires only on the owner's edits, so the setText here does not call it again; a
    // paste of "1a2" becomes "12".
    QObject::connect(box, &QLineEdit::textEdited, box, [box](const QString& text) {
        QString digits;
        for (const QChar c : text)
            if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                digits += c;
        if (digits != text)
            box->setText(digits);
    });
}

void makeLink(QLabel* label, const QString& text) {
    // The colour comes from the palette's link role; the text is HTML-escaped, so a "<" in it
    // shows as written.
    label->setText(QStringLiteral("<a href=\"#\" style=\"color:%1; text-decoration:underline\">%2</a>")
                       .arg(label->palette().color(QPalette::Link).name(), text.toHtmlEscaped()));
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    label->setCursor(Qt::PointingHandCursor);
    label->setFocusPolicy(Qt::StrongFocus);
}

SecretBox::SecretBox(QLineEdit* box) : QObject(box), box_(box) {
    box->setEchoMode(QLineEdit::Password);
    // The first edit marks the value as typed and drops the cue, even if the owner then deletes
    // everything.
    connect(box, &QLineEdit::textEdited, this, [this] {
        edited_ = true;
        if (box_)
            box_->setPlaceholderText(QString());
    });
}

void SecretBox::load(const QString& stored) {
    stored_ = stored;
    edited_ = false;
    if (!box_)
        return;
    // The box is emptied so a previous value never shows; the cue appears only for a non-empty
    // stored text.
    box_->clear();
    box_->setPlaceholderText(stored.isEmpty() ? QString() : gsTextTable(kSavedSecretCue));
}

QString SecretBox::value() const {
    // Once the box is gone, the stored text is given even after an edit.
    return edited_ && box_ ? box_->text() : stored_;
}

void setMainIndicator(int panel, bool on, int onImage, int offImage, const QString& openKey,
                      const QString& closeKey) {
    MainWindow& main = neighbour<MainWindow>();
    // A missing status bar or menu is skipped; the other is still set.
    if (TrellisStatusBar* bar = main.trlStatusBar1())
        bar->setPanelImage(panel, on ? onImage : offImage);
    if (TrellisPopupMenu* menu = main.m_cMenu()) {
        menu->setChecked(menu->IndexForKey(openKey), on);
        menu->setChecked(menu->IndexForKey(closeKey), !on);
    }
}

void alignRight(const QList<QWidget*>& widgets) {
    if (!gbRTL())
        return;
    for (QWidget* w : widgets) {
        w->setLayoutDirection(Qt::RightToLeft);
        // Labels and line edits also get absolute right alignment; other widgets only change
        // direction.
        if (auto* label = qobject_cast<QLabel*>(w))
            label->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
        else if (auto* edit = qobject_cast<QLineEdit*>(w))
            edit->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    }
}

} // namespace zolt::desktop::notify
