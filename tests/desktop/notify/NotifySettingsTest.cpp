#include "desktop/foundation/controlpack/TrellisTabControl.h"
#include "desktop/notify/NotifySettingsImpl.h"
#include "desktop/notify/frmEvents.h"
#include "tests/desktop/notify/NotifyFixture.h"

#include <QPlainTextEdit>
#include <QPushButton>

namespace zolt::desktop::test {
namespace {

using NotifySettingsTest = NotifyFixture;

TEST_F(NotifySettingsTest, TheEventsDialogIsLoadedOnceAndShownOnItsFirstTab) {
    NotifySettingsImpl settings;
    settings.Load();
    frmEvents* events = settings.events();
    ASSERT_NE(events, nullptr);
    EXPECT_FALSE(events->isVisible());
    events->TabControl1->SelectTab(3);
    modalAnswer_ = [](QDialog& dialog) {
        auto& shown = static_cast<frmEvents&>(dialog);
        EXPECT_EQ(shown.TabControl1->SelectedTab(), 1);
        shown.txtTTS_IC->setPlainText("edited");
        shown.cmdCancel_Click();
        return int(QDialog::Rejected);
    };
    settings.ShowEvents();
    settings.Load();
    EXPECT_EQ(settings.events(), events);
    EXPECT_EQ(events->txtTTS_IC->toPlainText(), "Incoming call from <CALLER_NAME> <CALLER_NUMBER>");
    settings.Unload();
    EXPECT_EQ(settings.events(), nullptr);
    EXPECT_FALSE(globals_->gbExiting);
}

TEST_F(NotifySettingsTest, EachOtherDialogIsMadeForItsShowing) {
    NotifySettingsImpl settings;
    QList<int> accessTabs;
    modalAnswer_ = [&](QDialog& dialog) {
        if (auto* tabs = dialog.findChild<TrellisTabControl*>("TabControl1");
            tabs && dialog.objectName() == "frmAccess")
            accessTabs << tabs->SelectedTab();
        return int(QDialog::Rejected);
    };
    settings.ShowForward();
    settings.ShowAccess(1);
    settings.ShowAccess(2);
    settings.ShowMailDetails();
    settings.ShowSmtp();
    EXPECT_EQ(modals_, (QStringList{"frmForward", "frmAccess", "frmAccess", "frmMailDetails", "frmSmtp"}));
    EXPECT_EQ(accessTabs, (QList<int>{1, 2}));
}

} // namespace
} // namespace zolt::desktop::test
