#pragma once

#include "desktop/foundation/cTextBoxXP.h"
#include "desktop/foundation/mdlTrans.h"
#include "platform/settings/RegistryRoutines.h"
#include "tests/desktop/support/DesktopFixture.h"
#include "tests/desktop/support/RecordingNeighbours.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <optional>

namespace zolt::desktop::test {

// A main window whose quick answering bar is three real controls.
class QuickBarMainWindow : public RecordingMainWindow {
public:
    QComboBox* cmbRings() override { return &rings; }
    QComboBox* cmbGreets() override { return &greets; }
    QCheckBox* chkGetMessages() override { return &take; }
    QComboBox rings;
    QComboBox greets;
    QCheckBox take;
};

// The desktop fixture with the English texts loaded.
class AnsweringFixture : public DesktopFixture {
protected:
    void SetUp() override {
        DesktopFixture::SetUp();
        ASSERT_EQ(mdlTrans::LoadTranslation(file(QStringLiteral("Trans/English"))), 0);
    }
    static void set(const QString& subkey, const QString& name, const QString& value) {
        RegistryRoutines reg = appSettings(subkey);
        ASSERT_TRUE(reg.SetRegistryValue(name, value));
    }
    static QString get(const QString& subkey, const QString& name) { return appSettings(subkey).text(name); }
    // The balloon a box shows now, nullptr when none.
    static BalloonTip* shownBalloon(QLineEdit* box) {
        for (BalloonTip* tip : box->findChildren<BalloonTip*>(QString(), Qt::FindDirectChildrenOnly))
            if (tip->isVisible())
                return tip;
        return nullptr;
    }
    // The texts of the message boxes shown so far.
    QStringList messageTexts() const {
        QStringList texts;
        for (const MessageRequest& m : answers_.messages())
            texts << m.text;
        return texts;
    }
};

} // namespace zolt::desktop::test
