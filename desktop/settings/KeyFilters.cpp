/*
 * Event filters that keep unwanted characters out of line edits and point at the box with a
 * balloon message. typesCharacter decides which key presses count as typing. DigitKeyFilter and
 * TelephoneKeyFilter let through only their own characters and add a validator that covers pastes.
 * GreetingNameFilter refuses a fixed set of characters and any key past the length limit. An
 * eventFilter that returns true swallows the key before the box sees it.
 */
#include "desktop/settings/KeyFilters.h"

#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/cTextBoxXP.h"
#include "desktop/foundation/mdlFunctions.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace zolt::desktop {

namespace keyfilters {

bool typesCharacter(const QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    // Keys with no text, such as arrows, Home or function keys, pass untouched.
    if (key->text().isEmpty())
        return false;
    // Ctrl or Meta combinations are shortcuts such as copy and paste and pass; Shift or Alt alone
    // do not make a key pass.
    if (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
        return false;
    switch (key->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    // These keys can carry text, such as a tab, a carriage return or a delete character, yet they
    // edit the box or leave it instead of typing.
    case Qt::Key_Delete:
        return false;
    default:
        return true;
    }
}

} // namespace keyfilters

namespace {

bool isBackspace(const QEvent* event) {
    // Only reached after typesCharacter has confirmed a key press, which makes the cast valid.
    return static_cast<const QKeyEvent*>(event)->key() == Qt::Key_Backspace;
}

void showBalloon(cTextBoxXP& balloon, QObject* watched, long textNumber) {
    // The one balloon is bound to whichever box raised the key; qobject_cast yields nullptr when
    // the watched object is not a line edit.
    balloon.setTextBox(qobject_cast<QLineEdit*>(watched));
    mdlFunctions::ShowTextBalloon(balloon, gsTextTable(15), gsTextTable(textNumber));
}

} // namespace

DigitKeyFilter::DigitKeyFilter(cTextBoxXP& balloon, QObject* parent)
    : DigitKeyFilter(balloon, parent, QStringLiteral("0123456789"), 16) {}

DigitKeyFilter::DigitKeyFilter(cTextBoxXP& balloon, QObject* parent, const QString& keys, long textNumber)
    : QObject(parent), balloon_(balloon), keys_(keys), textNumber_(textNumber) {}

void DigitKeyFilter::watch(QLineEdit* box) {
    box->installEventFilter(this);
    // Escaping keeps "*" and "#" literal inside the class, so "0123456789*#" accepts any run of
    // digits, stars and hashes, the empty text included.
    const QString pattern = QStringLiteral("[") + QRegularExpression::escape(keys_) + QStringLiteral("]*");
    box->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), box));
}

bool DigitKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    // Backspace carries a text character, so it has to be let through by name.
    if (!keyfilters::typesCharacter(event) || isBackspace(event))
        return false;
    const QString text = static_cast<QKeyEvent*>(event)->text();
    // A key that types more than one character is refused even when each of its characters is
    // allowed.
    if (text.size() == 1 && keys_.contains(text[0]))
        return false;
    showBalloon(balloon_, watched, textNumber_);
    return true;
}

TelephoneKeyFilter::TelephoneKeyFilter(cTextBoxXP& balloon, QObject* parent)
    : DigitKeyFilter(balloon, parent, QStringLiteral("0123456789*#"), 876) {}

GreetingNameFilter::GreetingNameFilter(cTextBoxXP& balloon, QLineEdit* box, QObject* parent)
    : QObject(parent), balloon_(balloon) {
    box->installEventFilter(this);
}

bool GreetingNameFilter::eventFilter(QObject* watched, QEvent* event) {
    if (!keyfilters::typesCharacter(event))
        return false;
    bool refused = false;
    const QString text = static_cast<QKeyEvent*>(event)->text();
    static const QString forbidden = QStringLiteral("?/\\|*<>:\"");
    if (text.size() == 1 && forbidden.contains(text[0])) {
        showBalloon(balloon_, watched, 863);
        refused = true;
    }
    const auto* box = qobject_cast<QLineEdit*>(watched);
    // The length is measured before the key: 31 characters plus one key makes 32, and the next key
    // is refused, even one that would replace a selection. Both checks run, so a forbidden key in
    // a full box shows the balloon twice, text 862 last.
    if (box != nullptr && box->text().size() >= kMaxName && !isBackspace(event)) {
        showBalloon(balloon_, watched, 862);
        refused = true;
    }
    return refused;
}

} // namespace zolt::desktop
