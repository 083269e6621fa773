/*
 * The do-nothing AnsweringSettings handed out while the answering dialogs are not loaded: every
 * member is an empty override, so calls through it change nothing and show nothing.
 */
#include "desktop/foundation/neighbours/AnsweringSettings.h"

namespace zolt::desktop {

namespace {

class NothingAnsweringSettings final : public AnsweringSettings {
public:
    void Load() override {}
    void Unload() override {}
    void ShowProperties(int) override {}
    void SelectLineState(int) override {}
    void GetOptions() override {}
    void ShowAnsweringMode() override {}
    void SetNumOfRing(const QString&) override {}
    void SetGreetsMessage(const QString&) override {}
    void MarkGreeting(const QString&, const QString&) override {}
    void SetRecordMessage(bool) override {}
    void ShowVoiceMenu() override {}
    void ShowGreetCreator(const QString&, QComboBox*) override {}
};

} // namespace

// A function-local static, built on the first call and kept until the program ends, so every
// caller shares this one instance.
AnsweringSettings& AnsweringSettings::nothing() {
    static NothingAnsweringSettings instance;
    return instance;
}

} // namespace zolt::desktop
