/*
 * Builds the answering-mode, greeting-creator and access-phone windows in the states the gallery
 * pictures, one builder per state. Each builder makes a fresh window and finds its controls by
 * object name through test::control. It sets them as a user would have left them and returns the
 * window as a plain QWidget. answeringShots pairs each picture name with a lambda, so a window is
 * only built when its shot is taken.
 */
#include "desktop/foundation/cSlider.h"
#include "desktop/settings/frmAccessPhoneProp.h"
#include "desktop/settings/frmAnsweringMode.h"
#include "desktop/settings/frmGreetCreator.h"
#include "tests/desktop/gallery/Gallery.h"
#include "tests/desktop/support/Controls.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

namespace zolt::desktop::gallery {

namespace {

// Shows page tab of TabControl1 with the run-if-not-answered box set as asked. The shots use page
// 0 with the box on, page 0 with it off, and page 1 with it on.
std::unique_ptr<QWidget> answeringMode(int tab, bool answering) {
    auto window = std::make_unique<frmAnsweringMode>();
    test::control<QTabWidget>(*window, "TabControl1")->setCurrentIndex(tab);
    test::control<QCheckBox>(*window, "chkRunAnsIfNotAnswered")->setChecked(answering);
    return window;
}

// The ending page with silence ending and trimming a recorded whole call.
std::unique_ptr<QWidget> wholeCallSilence() {
    auto window = std::make_unique<frmAnsweringMode>();
    test::control<QTabWidget>(*window, "TabControl1")->setCurrentIndex(1);
    // The line edits hold their numbers as text, so the values go in as strings; the slider alone
    // takes a number.
    test::control<QLineEdit>(*window, "txtListRecMoreThen")->setText(QStringLiteral("15"));
    test::control<QCheckBox>(*window, "chkDropIfSilnceRec")->setChecked(true);
    test::control<QLineEdit>(*window, "txtSilenceSecRec")->setText(QStringLiteral("30"));
    test::control<cSlider>(*window, "cSliderSilenceRec")->setValue(35);
    test::control<QCheckBox>(*window, "chkRecCutTheSilense")->setChecked(true);
    return window;
}

// A microphone take in progress, 42 seconds in.
std::unique_ptr<QWidget> greetingFromTheMicrophone() {
    auto window = std::make_unique<frmGreetCreator>();
    test::control<QLineEdit>(*window, "txtGreetingName")->setText(QStringLiteral("Evening greeting"));
    // Mid-take the record button is greyed while the recording label is lit; the progress bar is
    // set straight to 42 rather than filled by a running recording.
    test::control<QPushButton>(*window, "cmdRec")->setEnabled(false);
    test::control<QLabel>(*window, "lblRec")->setEnabled(true);
    test::control<QProgressBar>(*window, "ProgressBarRec")->setValue(42);
    return window;
}

std::unique_ptr<QWidget> greetingFromAText() {
    auto window = std::make_unique<frmGreetCreator>();
    test::control<QLineEdit>(*window, "txtGreetingName")->setText(QStringLiteral("Holiday"));
    test::control<QRadioButton>(*window, "ptnTTS")->setChecked(true);
    // Called after the text-to-speech button is checked, so the form sets its source controls from
    // that choice; the text goes in only afterwards.
    window->SetSourceControls();
    test::control<QPlainTextEdit>(*window, "txtTTS")
        ->setPlainText(QStringLiteral(
            "Hello, you have reached the office. We are away until Monday; please leave a message."));
    return window;
}

// The greeting the service cannot play, marked in the list; the list's
// tooltip says why.
std::unique_ptr<QWidget> greetingMarked() {
    auto window = std::make_unique<frmAnsweringMode>();
    // The first argument names the greeting to mark in the list, and the second is the text its
    // tooltip shows.
    window->MarkGreeting(QStringLiteral("Default"),
                         QStringLiteral("The greeting \"Default\" cannot be played: callers hear the default "
                                        "greeting"));
    return window;
}

} // namespace

// The order of the list is the order the shots are taken in; frmAccessPhoneProp needs no setup and
// is pictured as constructed.
std::vector<Shot> answeringShots() {
    return {
        {QStringLiteral("frmAnsweringMode"), [] { return answeringMode(0, true); }},
        {QStringLiteral("frmAnsweringMode-off"), [] { return answeringMode(0, false); }},
        {QStringLiteral("frmAnsweringMode-drop"), [] { return answeringMode(1, true); }},
        {QStringLiteral("frmAnsweringMode-drop-wholecall"), [] { return wholeCallSilence(); }},
        {QStringLiteral("frmAnsweringMode-greetingfault"), [] { return greetingMarked(); }},
        {QStringLiteral("frmGreetCreator"), [] { return greetingFromTheMicrophone(); }},
        {QStringLiteral("frmGreetCreator-text"), [] { return greetingFromAText(); }},
        {QStringLiteral("frmAccessPhoneProp"), [] { return std::make_unique<frmAccessPhoneProp>(); }},
    };
}

} // namespace zolt::desktop::gallery
