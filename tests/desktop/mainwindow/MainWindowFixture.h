#pragma once

#include "desktop/foundation/frmSysTray.h"
#include "desktop/foundation/mdlTrans.h"
#include "desktop/mainwindow/frmMain.h"
#include "platform/settings/RegistryRoutines.h"
#include "tests/desktop/support/DesktopFixture.h"
#include "tests/desktop/support/RecordingNeighbours.h"

#include <QStringList>

#include <memory>
#include <ostream>

// Readable texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace zolt::desktop::test {

// A temporary installation past its first run, with every neighbour of the
// main window recorded and no tray unless a test gives one.
class MainWindowFixture : public DesktopFixture {
protected:
    void SetUp() override {
        DesktopFixture::SetUp();
        // The texts of a real installation, so captions and tooltips can be told apart.
        const auto english = mdlTrans::TranslationPath(QStringLiteral("English"));
        ASSERT_TRUE(english && mdlTrans::LoadTranslation(*english) == 0);
        setSetting(QString(), QStringLiteral("First"), QStringLiteral("0"));
        frmSysTray::setTrayAvailableForTesting(false);
        scopes_.push_back(std::make_shared<ScopedNeighbour<ServiceLink>>(link_));
        scopes_.push_back(std::make_shared<ScopedNeighbour<CallViews>>(views_));
        scopes_.push_back(std::make_shared<ScopedNeighbour<AnsweringSettings>>(answering_));
        scopes_.push_back(std::make_shared<ScopedNeighbour<ContactCard>>(card_));
        scopes_.push_back(std::make_shared<ScopedNeighbour<NotifySettings>>(notify_));
    }
    void TearDown() override {
        window_.reset();
        scopes_.clear();
        frmSysTray::setTrayAvailableForTesting(std::nullopt);
        DesktopFixture::TearDown();
    }

    // The window, made once per test; it registers itself as the main window.
    frmMain& window() {
        if (!window_)
            window_ = std::make_unique<frmMain>();
        return *window_;
    }

    void setSetting(const QString& subkey, const QString& name, const QString& value) {
        RegistryRoutines reg = appSettings(subkey);
        if (!reg.KeyExists())
            reg.CreateKey();
        reg.SetRegistryValue(name, value);
    }
    void removeSetting(const QString& subkey, const QString& name) {
        RegistryRoutines reg = appSettings(subkey);
        reg.DeleteValue(name);
    }
    QString setting(const QString& subkey, const QString& name) {
        RegistryRoutines reg = appSettings(subkey);
        return reg.text(name);
    }

    RecordingServiceLink link_;
    RecordingCallViews views_;
    RecordingAnsweringSettings answering_;
    RecordingContactCard card_;
    RecordingNotifySettings notify_;
    std::vector<std::shared_ptr<void>> scopes_;
    std::unique_ptr<frmMain> window_;
};

} // namespace zolt::desktop::test
