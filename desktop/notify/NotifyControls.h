#pragma once

#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QCheckBox;
class QDialog;
class QComboBox;
class QLabel;

class QWidget;

namespace zolt {
class RegistryRoutines;
}

namespace zolt::desktop {

class cTextBoxXP;

// Small pieces the notification dialogs share: stored values into controls
// and back, number boxes, password boxes and the main window's indicators.
namespace notify {

// "1" ticked, "0" cleared.
QString checkText(const QCheckBox* box);
// The stored number as the box's state: "" and "0" clear it, "1" and "2"
// tick it; anything else leaves it as it was.
void readCheck(QCheckBox* box, RegistryRoutines& reg, const QString& name);
// The stored number as the selected position: "" is position 0, "-1" none;
// a position outside the list or a text that is no number leaves it.
void readListPosition(QComboBox* list, RegistryRoutines& reg, const QString& name);
// The selected position as decimal text, "-1" when none.
QString positionText(const QComboBox* list);
// The text as a whole number; *ok false (and 0) when empty or no number.
long wholeNumber(const QString& text, bool* ok);

// A text box takes only the keys "0" to "9" and backspace; any other typed
// character is dropped and balloon, bound to the box at that moment, shows
// texts 15 and 16 at it. Pasted text keeps only its digits.
void limitToDigits(QLineEdit* box, cTextBoxXP* balloon);

// A link label: blue underlined text that reacts to a click (and to Enter
// when it has the focus).
void makeLink(QLabel* label, const QString& text);

// A box for a stored secret (a password, the access digits). The stored
// text is never put into the box: the box stays empty with a cue banner
// saying a value is saved, and value() gives the stored text until the
// owner types into the box, after which it gives what was typed (empty
// included, to clear the secret).
class SecretBox : public QObject {
    Q_OBJECT
public:
    explicit SecretBox(QLineEdit* box);
    void load(const QString& stored);
    QString value() const;
    bool edited() const { return edited_; }
    QLineEdit* box() const { return box_; }

private:
    QPointer<QLineEdit> box_;
    QString stored_;
    bool edited_ = false;
};

// Status panel and its menu pair of the main window, as the dialogs set
// them on OK: panel shows onImage or offImage, openKey or closeKey carries
// the check mark.
void setMainIndicator(int panel, bool on, int onImage, int offImage, const QString& openKey,
                      const QString& closeKey);

// Runs a dialog modal (exec) and returns its result. Tests put their own
// runner here to work the dialog instead; an empty runner restores exec.
using ModalRunner = std::function<int(QDialog&)>;
void setModalRunner(ModalRunner runner);
int runModal(QDialog& dialog);

// Right-to-left reading with right alignment for labels and check boxes
// when the text table reads right to left.
void alignRight(const QList<QWidget*>& widgets);

} // namespace notify

} // namespace zolt::desktop
