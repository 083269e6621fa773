#include "desktop/settings/frmGreetCreator.h"

#include "common/ChannelWords.h"
#include "common/WaveFormats.h"
#include "desktop/foundation/Captions.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/DialogAnswers.h"
#include "desktop/foundation/cTextBoxXP.h"
#include "desktop/foundation/mdlFunctions.h"
#include "desktop/foundation/mdlTrans.h"
#include "desktop/foundation/neighbours/ServiceLink.h"
#include "desktop/settings/KeyFilters.h"
#include "platform/wave/Wave.h"

#include "ui_frmGreetCreator.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QTimer>
#include <QtEndian>

#include <cerrno>

namespace zolt::desktop {

namespace {

// Text 871: a microphone take that failed or is missing; 872: a speech take
// the service has not written; 873: a name the take files use.
constexpr long kTextTakeFailed = 871;
constexpr long kTextSpeechNotReady = 872;
constexpr long kTextReservedName = 873;
// Text 874: a kept take that could not be written, with the reason; 875:
// the greeting of that name before stays.
constexpr long kTextNotSaved = 874;
constexpr long kTextOldKept = 875;
// Text 884: a greeting of the typed name exists; replace it?
constexpr long kTextReplace = 884;
constexpr int kPollMs = 100;

// The speech messages separate their fields by CR LF: a text of several
// lines goes as one line, so that the file stays the last field.
QString oneLine(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

bool isTakeName(const QString& name) {
    return name.compare(QStringLiteral("tmpMicGreet"), Qt::CaseInsensitive) == 0 ||
           name.compare(QStringLiteral("tmpTTSGreet"), Qt::CaseInsensitive) == 0;
}

// Each use of the dialog; a late speech take of an earlier use is swept
// away only until the next use begins.
int gUse = 0;

// Removes a speech take the service is still writing once it is complete,
// or when the wait is over. Lives on after the dialog that asked for it.
void sweepLateTake(const QString& path, int waitMs, int use) {
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(kPollMs);
    const QDateTime until = QDateTime::currentDateTimeUtc().addMSecs(waitMs);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, path, until, use] {
        const bool over = QDateTime::currentDateTimeUtc() >= until;
        if (use != gUse) {
            timer->deleteLater();
        } else if (QFileInfo::exists(path) && (over || frmGreetCreator::isCompleteWave(path))) {
            QFile::remove(path);
            timer->deleteLater();
        } else if (over) {
            timer->deleteLater();
        }
    });
    timer->start();
}

} // namespace

frmGreetCreator::frmGreetCreator(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      ui_(std::make_unique<Ui::frmGreetCreator>()), wave_(std::make_unique<wave::Wave>()) {
    ui_->setupUi(this);
    setObjectName(QStringLiteral("frmGreetCreator"));
    ++gUse;
    TimerRec = new QTimer(this);
    TimerRec->setInterval(1000);
    TimerPlay = new QTimer(this);
    TimerPlay->setInterval(100);
    takeWait_ = new QTimer(this);
    takeWait_->setInterval(kPollMs);

    // The two options stand in separate frames: one group keeps them exclusive.
    auto* sources = new QButtonGroup(this);
    sources->addButton(ui_->ptnSpeacker);
    sources->addButton(ui_->ptnTTS);

    ui_->lblRec->setEnabled(false);
    // Nothing plays yet: the playing label waits greyed like the recording one.
    ui_->lblPlay->setEnabled(false);
    balloon_ = new cTextBoxXP(this);
    new GreetingNameFilter(*balloon_, ui_->txtGreetingName, this);
    wave_->Open();
    lMaxRecSec = kMaxRecSec;
    ui_->ProgressBarRec->setMaximum(int(lMaxRecSec));
    // Wave.PlayProgress runs from 0 to 100.
    ui_->ProgressBarPlay->setMaximum(100);

    ApplyRTL(this);
    if (gbRTL()) {
        for (QLabel* label : {ui_->lblGreetingName, ui_->lblRec, ui_->lblPlay})
            label->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
        ui_->txtGreetingName->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    }

    ApplyTextTable(this);
    ui_->lblGreetingName->setBuddy(ui_->txtGreetingName);

    // Red and blue that read on light and dark backgrounds alike; greyed
    // while disabled, so that the recording label blinks.
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    const QString greyed = palette().color(QPalette::Disabled, QPalette::WindowText).name();
    const auto coloured = [&](const char* light, const char* darkColour) {
        return QStringLiteral("QLabel { color: %1; } QLabel:disabled { color: %2; }")
            .arg(QLatin1String(dark ? darkColour : light), greyed);
    };
    ui_->lblRec->setStyleSheet(coloured("#c00000", "#ff7070"));
    ui_->lblPlay->setStyleSheet(coloured("#0040c0", "#80b0ff"));
    const int textHeight = fontMetrics().lineSpacing() * 4 + 12;
    ui_->txtTTS->setFixedHeight(textHeight);
    ui_->ProgressBarRec->setMinimumWidth(120);
    ui_->ProgressBarPlay->setMinimumWidth(120);
    ui_->ProgressBarRec->setMaximumHeight(fontMetrics().height());
    ui_->ProgressBarPlay->setMaximumHeight(fontMetrics().height());
    setMinimumWidth(420);

    connect(ui_->txtGreetingName, &QLineEdit::textChanged, this,
            [this](const QString& text) { setWindowTitle(text); });
    connect(ui_->ptnSpeacker, &QRadioButton::clicked, this, &frmGreetCreator::SetSourceControls);
    connect(ui_->ptnTTS, &QRadioButton::clicked, this, &frmGreetCreator::SetSourceControls);
    connect(ui_->cmdRec, &QPushButton::clicked, this, &frmGreetCreator::cmdRec_Click);
    connect(ui_->cmdStopRec, &QPushButton::clicked, this, &frmGreetCreator::cmdStopRec_Click);
    connect(TimerRec, &QTimer::timeout, this, &frmGreetCreator::TimerRec_Timer);
    connect(ui_->cmdPlay, &QPushButton::clicked, this, &frmGreetCreator::cmdPlay_Click);
    connect(ui_->cmdStopPlay, &QPushButton::clicked, this, &frmGreetCreator::cmdStopPlay_Click);
    connect(TimerPlay, &QTimer::timeout, this, &frmGreetCreator::TimerPlay_Timer);
    connect(ui_->SpeakBtn, &QPushButton::clicked, this, &frmGreetCreator::SpeakBtn_Click);
    connect(ui_->StopBtn, &QPushButton::clicked, this, &frmGreetCreator::StopBtn_Click);
    connect(ui_->cmdCreateGreeting, &QPushButton::clicked, this, &frmGreetCreator::cmdCreateGreeting_Click);
    connect(ui_->cmdOK, &QPushButton::clicked, this, &frmGreetCreator::cmdOK_Click);
    connect(ui_->cmdCancel, &QPushButton::clicked, this, &frmGreetCreator::cmdCancel_Click);
    connect(takeWait_, &QTimer::timeout, this, &frmGreetCreator::pollSpeechTake);
    // A recording that broke off (device lost, disk full) is no take to keep.
    connect(wave_.get(), &wave::Wave::RecordEnded, this, [this](int code) {
        if (code != 0)
            micFailed_ = true;
        if (TimerRec->isActive())
            cmdStopRec_Click();
    });

    // However the dialog ends, nothing of it runs on.
    connect(this, &QDialog::finished, this, [this] {
        takeWait_->stop();
        TimerRec->stop();
        TimerPlay->stop();
        if (wave_->IsRecording())
            wave_->StopRecord();
        if (wave_->IsPlaying())
            wave_->StopPlay();
        discardTakes();
    });

    ui_->ptnSpeacker->setChecked(true);
    bMicRecorded = false;
    bTTSRecorded = false;
    SetSourceControls();
    ui_->cmdPlay->setEnabled(false);
    ui_->cmdStopPlay->setEnabled(false);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

frmGreetCreator::~frmGreetCreator() {
    wave_->Close();
}

QString frmGreetCreator::micTakePath() {
    return globals().gsAppFolder + QStringLiteral("/Greets/tmpMicGreet.wav");
}

QString frmGreetCreator::speechTakePath() {
    return globals().gsAppFolder + QStringLiteral("/Greets/tmpTTSGreet.wav");
}

void frmGreetCreator::SetCombList(QComboBox* list) {
    list_ = list;
}

bool frmGreetCreator::waitingForTake() const {
    return takeWait_->isActive();
}

void frmGreetCreator::SetSourceControls() {
    for (QWidget* w :
         std::initializer_list<QWidget*>{ui_->cmdRec, ui_->cmdStopRec, ui_->cmdPlay, ui_->cmdStopPlay,
                                         ui_->SpeakBtn, ui_->StopBtn, ui_->cmdCreateGreeting, ui_->txtTTS})
        w->setEnabled(false);
    QPalette face = ui_->txtTTS->palette();
    face.setColor(QPalette::Base, palette().color(QPalette::Button));
    ui_->txtTTS->setPalette(face);
    if (ui_->ptnSpeacker->isChecked()) {
        ui_->cmdRec->setEnabled(true);
        ui_->cmdStopRec->setEnabled(true);
        if (bMicRecorded) {
            ui_->cmdPlay->setEnabled(true);
            ui_->cmdStopPlay->setEnabled(true);
        }
    }
    if (ui_->ptnTTS->isChecked()) {
        for (QWidget* w : std::initializer_list<QWidget*>{ui_->SpeakBtn, ui_->StopBtn, ui_->cmdCreateGreeting,
                                                          ui_->txtTTS})
            w->setEnabled(true);
        QPalette base = ui_->txtTTS->palette();
        base.setColor(QPalette::Base, palette().color(QPalette::Base));
        ui_->txtTTS->setPalette(base);
    }
}

void frmGreetCreator::cmdRec_Click() {
    TimerRec->start();
    bMicRecorded = true;
    ui_->cmdPlay->setEnabled(false);
    ui_->cmdStopPlay->setEnabled(false);
    ui_->cmdRec->setEnabled(false);
    ui_->cmdStopRec->setEnabled(true);
    ui_->lblRec->setEnabled(true);
    ui_->txtTTS->clear();
    micFailed_ =
        wave_->Record(int(globals().gnSoundDevice), micTakePath(), mdlWaveFormats::table().gwfPCM) != 0;
    ui_->ProgressBarRec->setValue(0);
}

void frmGreetCreator::cmdStopRec_Click() {
    wave_->StopRecord();
    ui_->lblRec->setEnabled(false);
    // Nothing plays yet: the playing label waits greyed like the recording one.
    ui_->lblPlay->setEnabled(false);
    TimerRec->stop();
    ui_->cmdPlay->setEnabled(true);
    ui_->cmdStopPlay->setEnabled(true);
    ui_->cmdRec->setEnabled(true);
}

void frmGreetCreator::TimerRec_Timer() {
    ui_->ProgressBarRec->setValue(ui_->ProgressBarRec->value() + 1);
    ui_->lblRec->setEnabled(!ui_->lblRec->isEnabled());
    if (ui_->ProgressBarRec->value() >= lMaxRecSec)
        cmdStopRec_Click();
}

void frmGreetCreator::cmdPlay_Click() {
    wave_->Play(micTakePath(), int(globals().gnSoundDevice));
    ui_->ProgressBarPlay->setValue(0);
    TimerPlay->start();
    ui_->cmdRec->setEnabled(false);
    ui_->cmdStopRec->setEnabled(false);
    ui_->cmdPlay->setEnabled(false);
    ui_->cmdStopPlay->setEnabled(true);
    ui_->lblPlay->setEnabled(true);
}

void frmGreetCreator::TimerPlay_Timer() {
    ui_->ProgressBarPlay->setValue(wave_->PlayProgress());
    // A take that could not be played never reaches the end of the bar.
    if (ui_->ProgressBarPlay->value() == ui_->ProgressBarPlay->maximum() || !wave_->IsPlaying())
        cmdStopPlay_Click();
}

void frmGreetCreator::cmdStopPlay_Click() {
    if (wave_->IsPlaying())
        wave_->StopPlay();
    TimerPlay->stop();
    ui_->ProgressBarPlay->setValue(0);
    ui_->cmdRec->setEnabled(true);
    ui_->cmdStopRec->setEnabled(true);
    ui_->cmdPlay->setEnabled(true);
    ui_->lblPlay->setEnabled(false);
}

void frmGreetCreator::SpeakBtn_Click() {
    if (neighbour<ServiceLink>().SendSpeech(channel::speech::kSay + QStringLiteral("\r\n") +
                                            oneLine(ui_->txtTTS->toPlainText())))
        bTTSRecorded = true;
}

void frmGreetCreator::StopBtn_Click() {
    neighbour<ServiceLink>().SendSpeech(channel::speech::kStopSay);
}

void frmGreetCreator::cmdCreateGreeting_Click() {
    const QString text = oneLine(ui_->txtTTS->toPlainText());
    const FileState before = fileState(speechTakePath());
    const QString file = globals().gsAppFolder + QStringLiteral("\\Greets\\tmpTTSGreet.wav");
    if (!neighbour<ServiceLink>().SendSpeech(channel::speech::kMakeWave + QStringLiteral("\r\n") + text +
                                             QStringLiteral("\r\n") + file))
        return;
    bTTSRecorded = true;
    // The service renders nothing for an empty text: no new take comes.
    speechRequested_ = !text.trimmed().isEmpty();
    speechBefore_ = before;
}

frmGreetCreator::FileState frmGreetCreator::fileState(const QString& path) {
    FileState state;
    const QFileInfo info(path);
    state.exists = info.exists();
    if (!state.exists)
        return state;
    state.size = info.size();
    state.modified = info.lastModified();
    QFile f(path);
    if (f.open(QIODevice::ReadOnly))
        state.bytes = f.readAll();
    return state;
}

bool frmGreetCreator::isCompleteWave(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(12);
    return head.size() == 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WAVE" && f.size() > 44 &&
           qFromLittleEndian<quint32>(head.constData() + 4) == quint32(f.size() - 8);
}

void frmGreetCreator::refuse(long textNumber, bool focusName) {
    mdlFunctions::ShowMessage(gsTextTable(textNumber), false);
    if (focusName)
        ui_->txtGreetingName->setFocus();
}

void frmGreetCreator::cmdOK_Click() {
    if (takeWait_->isActive())
        return;
    if (!bMicRecorded && !bTTSRecorded)
        return refuse(860, false);
    const QString typed = ui_->txtGreetingName->text();
    // A name of blanks only would make a file called ".wav".
    if (typed.trimmed().isEmpty())
        return refuse(861, true);
    if (typed.size() > GreetingNameFilter::kMaxName)
        return refuse(862, true);
    if (!mdlFunctions::IsValidFileName(typed))
        return refuse(863, true);
    const QString name = typed.trimmed();
    if (isTakeName(name))
        return refuse(kTextReservedName, true);

    if (ui_->ptnSpeacker->isChecked()) {
        // A take still running is finished first, so its file is whole.
        if (wave_->IsRecording())
            cmdStopRec_Click();
        if (!bMicRecorded || micFailed_ || !isCompleteWave(micTakePath()))
            return refuse(kTextTakeFailed, false);
        pendingName_ = name;
        keepTake(micTakePath());
        return;
    }
    if (!speechRequested_)
        return refuse(kTextSpeechNotReady, false);
    // The service sends no word when it is done: wait until the file has
    // changed and is complete, for a bounded time.
    pendingName_ = name;
    takeWaitStart_ = QDateTime::currentDateTimeUtc();
    ui_->cmdOK->setEnabled(false);
    takeWait_->start();
    pollSpeechTake();
}

void frmGreetCreator::pollSpeechTake() {
    const QString path = speechTakePath();
    const bool ready = fileState(path) != speechBefore_ && isCompleteWave(path);
    const bool late = takeWaitStart_.msecsTo(QDateTime::currentDateTimeUtc()) >= takeWaitMs_;
    if (!ready && !late)
        return;
    takeWait_->stop();
    ui_->cmdOK->setEnabled(true);
    if (ready)
        keepTake(path);
    else
        refuse(kTextSpeechNotReady, false);
}

QString frmGreetCreator::copyInPlace(const QString& source, const QString& target) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return in.errorString();
    // A new file beside the greeting, renamed over it once complete: the
    // old greeting stays until then, and stays when anything fails.
    // Unbuffered, so a short write (a full disk) shows at once instead of
    // being lost in a buffer that commit then flushes only in part.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return out.errorString();
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(64 * 1024);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError) {
            out.cancelWriting();
            return in.errorString();
        }
        for (qint64 done = 0; done < chunk.size();) {
            const qint64 written = out.write(chunk.constData() + done, chunk.size() - done);
            if (written <= 0) {
                const QString failure = qt_error_string(errno);
                out.cancelWriting();
                return failure;
            }
            done += written;
        }
    }
    return out.commit() ? QString() : out.errorString();
}

void frmGreetCreator::discardTakes() {
    QFile::remove(micTakePath());
    const QString speech = speechTakePath();
    // The service may still be writing the last take asked for.
    const bool late = speechRequested_ && (fileState(speech) == speechBefore_ || !isCompleteWave(speech));
    QFile::remove(speech);
    if (late)
        sweepLateTake(speech, takeWaitMs_, gUse);
}

QString frmGreetCreator::existingGreeting(const QString& name) {
    // Greeting names are matched without regard to case, as the lists show them.
    const QString wanted = name + QStringLiteral(".wav");
    const QDir greets(globals().gsAppFolder + QStringLiteral("/Greets"));
    for (const QString& entry : greets.entryList(QDir::Files | QDir::Hidden)) {
        if (entry.compare(wanted, Qt::CaseInsensitive) == 0)
            return greets.filePath(entry);
    }
    return QString();
}

bool frmGreetCreator::replaceAsked(const QString& name) {
    MessageRequest request;
    request.owner = QApplication::activeWindow();
    request.title = globals().gsAppTitle;
    request.text = mdlFunctions::InsertParam(gsTextTable(kTextReplace), name);
    request.icon = MessageIcon::Question;
    request.yesNo = true;
    request.defaultNo = true;
    request.rightToLeft = gbRTL();
    return globals().dialogs().message(request) == vbYes;
}

void frmGreetCreator::keepTake(const QString& source) {
    QString name = pendingName_.isEmpty() ? ui_->txtGreetingName->text().trimmed() : pendingName_;
    if (sGREET_OR_LEGAL == QStringLiteral("GREET")) {
        QString target = globals().gsAppFolder + QStringLiteral("/Greets/") + name + QStringLiteral(".wav");
        // The owner's greeting of that name is replaced only when they say so.
        if (const QString existing = existingGreeting(name); !existing.isEmpty()) {
            if (!replaceAsked(QFileInfo(existing).completeBaseName())) {
                ui_->txtGreetingName->setFocus();
                ui_->txtGreetingName->selectAll();
                return;
            }
            target = existing;
            name = QFileInfo(existing).completeBaseName();
        }
        if (const QString failure = copyInPlace(source, target); !failure.isEmpty()) {
            QString text = mdlFunctions::InsertParam(gsTextTable(kTextNotSaved), failure);
            if (QFileInfo::exists(target))
                text += QLatin1Char(' ') + gsTextTable(kTextOldKept);
            mdlFunctions::ShowMessage(text, false);
            return;
        }
    }
    if (list_ != nullptr) {
        // A greeting saved under a listed name replaced that file: choose its entry.
        int at = list_->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (at < 0) {
            list_->addItem(name);
            at = list_->count() - 1;
        }
        list_->setCurrentIndex(at);
    }
    accept();
}

void frmGreetCreator::cmdCancel_Click() {
    reject();
}

} // namespace zolt::desktop
