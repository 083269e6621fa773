#pragma once

#include <QObject>
#include <QString>

class QLineEdit;

namespace zolt::desktop {

class cTextBoxXP;

// Number boxes: only the keys "0" to "9" and backspace are typed in; any
// other typed character is dropped and the balloon (title text 15, text 16)
// shows at that box. Keys that type nothing (arrows, Tab, Enter) and
// shortcuts pass; a paste is held to digits by a validator.
class DigitKeyFilter : public QObject {
    Q_OBJECT
public:
    // balloon: the window's one balloon object, bound to a box when it shows.
    DigitKeyFilter(cTextBoxXP& balloon, QObject* parent);
    void watch(QLineEdit* box);

protected:
    // The characters that pass and the text the balloon shows otherwise.
    DigitKeyFilter(cTextBoxXP& balloon, QObject* parent, const QString& keys, long textNumber);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    cTextBoxXP& balloon_;
    QString keys_;
    long textNumber_;
};

// Telephone key boxes: the digits, "*" and "#" pass; any other typed
// character is dropped with the balloon of text 876.
class TelephoneKeyFilter : public DigitKeyFilter {
    Q_OBJECT
public:
    TelephoneKeyFilter(cTextBoxXP& balloon, QObject* parent);
};

// The greeting name box: the characters ? / \ | * < > : and the double
// quote are dropped with the balloon of text 863; a key other than
// backspace into a box that already holds 32 characters is dropped with the
// balloon of text 862.
class GreetingNameFilter : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxName = 32;

    GreetingNameFilter(cTextBoxXP& balloon, QLineEdit* box, QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    cTextBoxXP& balloon_;
};

namespace keyfilters {
// True for a key press that types a character (not a navigation key, not
// Tab, Enter or Escape, not a shortcut).
bool typesCharacter(const QEvent* event);
} // namespace keyfilters

} // namespace zolt::desktop
