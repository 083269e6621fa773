#pragma once

#include <QDateTime>
#include <QDialog>
#include <QPointer>
#include <QString>

#include <memory>

class QComboBox;
class QTimer;

namespace Ui {
class frmGreetCreator;
}
namespace zolt::wave {
class Wave;
}

namespace zolt::desktop {

class cTextBoxXP;

// Makes a new greeting: a take from the microphone (at most 180 seconds) or
// a text the service's speech engine renders into a wave file; OK copies the
// take into "Greets" under the typed name and adds the name to the caller's
// list. Loaded afresh for each use.
class frmGreetCreator : public QDialog {
    Q_OBJECT
public:
    static constexpr long kMaxRecSec = 180;
    // How long OK waits at most for the service to finish a speech take.
    static constexpr int kTakeWaitMs = 20000;

    explicit frmGreetCreator(QWidget* parent = nullptr);
    ~frmGreetCreator() override;

    // "GREET": the greeting goes into "Greets".
    QString sGREET_OR_LEGAL;
    // The caller's greeting list, which gains the new name on OK.
    void SetCombList(QComboBox* list);

    // The take files in the installation's "Greets" folder.
    static QString micTakePath();
    static QString speechTakePath();
    // A wave file whose RIFF size matches its length: the writer finished it.
    static bool isCompleteWave(const QString& path);

    void setTakeWaitMs(int ms) { takeWaitMs_ = ms; }
    // True while OK waits for the speech take.
    bool waitingForTake() const;

    QTimer* TimerRec;
    QTimer* TimerPlay;

    wave::Wave& Wave1() { return *wave_; }

    void SetSourceControls();
    void cmdRec_Click();
    void cmdStopRec_Click();
    void TimerRec_Timer();
    void cmdPlay_Click();
    void cmdStopPlay_Click();
    void TimerPlay_Timer();
    void SpeakBtn_Click();
    void StopBtn_Click();
    void cmdCreateGreeting_Click();
    void cmdOK_Click();
    void cmdCancel_Click();

private:
    // What a take file looked like when a speech take was asked for.
    struct FileState {
        bool exists = false;
        qint64 size = 0;
        QDateTime modified;
        QByteArray bytes;
        bool operator==(const FileState&) const = default;
    };
    static FileState fileState(const QString& path);
    // The take files go when the dialog ends, kept or not: they would show
    // in every greeting list.
    void discardTakes();
    void pollSpeechTake();
    // Copies the take over the greeting; "" when done, else what failed.
    static QString copyInPlace(const QString& source, const QString& target);
    void keepTake(const QString& source);
    // The file of the greeting of that name (letter case aside); empty when none.
    static QString existingGreeting(const QString& name);
    // Asks whether that greeting is to be replaced; No unless Yes is chosen.
    bool replaceAsked(const QString& name);
    void refuse(long textNumber, bool focusName);

    std::unique_ptr<Ui::frmGreetCreator> ui_;
    std::unique_ptr<wave::Wave> wave_;
    cTextBoxXP* balloon_;
    QPointer<QComboBox> list_;
    bool bMicRecorded = false;
    bool bTTSRecorded = false;
    long lMaxRecSec = kMaxRecSec;

    // A microphone take of this use that failed to start or broke off.
    bool micFailed_ = false;
    // A "MakeWave" went out in this use, with a text that renders something.
    bool speechRequested_ = false;
    FileState speechBefore_;
    QTimer* takeWait_;
    QDateTime takeWaitStart_;
    int takeWaitMs_ = kTakeWaitMs;
    QString pendingName_;
};

} // namespace zolt::desktop
