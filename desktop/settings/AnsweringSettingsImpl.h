#pragma once

#include "desktop/foundation/neighbours/AnsweringSettings.h"

#include <memory>

namespace zolt::desktop {

class frmAnsweringMode;
class frmProperties;

// The answering and device settings dialogs as the other subsystems reach
// them: keeps frmProperties and frmAnsweringMode loaded from the main window's load to its exit.
class AnsweringSettingsImpl final : public AnsweringSettings {
public:
    AnsweringSettingsImpl();
    ~AnsweringSettingsImpl() override;
    AnsweringSettingsImpl(const AnsweringSettingsImpl&) = delete;
    AnsweringSettingsImpl& operator=(const AnsweringSettingsImpl&) = delete;

    // The loaded dialogs, or nullptr.
    frmProperties* properties() const { return properties_.get(); }
    frmAnsweringMode* answeringMode() const { return answering_.get(); }

    void Load() override;
    void Unload() override;
    void ShowProperties(int page) override;
    void SelectLineState(int state) override;
    void GetOptions() override;
    void ShowAnsweringMode() override;
    void SetNumOfRing(const QString& text) override;
    void SetGreetsMessage(const QString& text) override;
    void SetRecordMessage(bool on) override;
    void MarkGreeting(const QString& name, const QString& text) override;
    void ShowVoiceMenu() override;
    void ShowGreetCreator(const QString& sGREET_OR_LEGAL, QComboBox* list) override;

private:
    std::unique_ptr<frmProperties> properties_;
    std::unique_ptr<frmAnsweringMode> answering_;
};

} // namespace zolt::desktop
