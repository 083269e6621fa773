#pragma once

#include <QString>

class QComboBox;

namespace zolt::desktop {

// The answering and device settings dialogs (frmProperties,
// frmAnsweringMode, frmAccessPhoneProp, frmGreetCreator) as the other
// desktop subsystems use them.
class AnsweringSettings {
public:
    // Answers as dialogs that are not loaded: nothing happens.
    static AnsweringSettings& nothing();
    virtual ~AnsweringSettings() = default;

    // Loads frmProperties and frmAnsweringMode hidden (the main window's load).
    virtual void Load() = 0;
    // Unloads them for good (the main window's exit, gbExiting set).
    virtual void Unload() = 0;

    // frmProperties: shows page "1" to "6" (trlTreeView1_NodeClick on that
    // node; "3" also marks the line-state page as touched) and runs modal.
    virtual void ShowProperties(int page) = 0;
    // Selects ptnOn (0), ptnOff (1) or ptnAuto (2) and runs its click reaction.
    virtual void SelectLineState(int state) = 0;

    // frmAnsweringMode: reloads its controls when loaded.
    virtual void GetOptions() = 0;
    // Shown modal, tab 1 first.
    virtual void ShowAnsweringMode() = 0;
    // The quick answering bar sets these controls of the loaded dialog; each
    // runs the dialog's own reaction to the change.
    virtual void SetNumOfRing(const QString& text) = 0;
    virtual void SetGreetsMessage(const QString& text) = 0;
    virtual void SetRecordMessage(bool on) = 0;
    // The greeting name the service cannot play, marked in the dialog's list
    // with text as its tooltip; an empty name takes the mark away.
    virtual void MarkGreeting(const QString& name, const QString& text) = 0;

    // frmAccessPhoneProp shown modal.
    virtual void ShowVoiceMenu() = 0;
    // frmGreetCreator shown modal: sGREET_OR_LEGAL "GREET" or "LEGAL"; a new
    // greeting's name is added to list and chosen.
    virtual void ShowGreetCreator(const QString& sGREET_OR_LEGAL, QComboBox* list) = 0;
};

} // namespace zolt::desktop
