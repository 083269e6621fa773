// The greeting maker between the real main window and the real answering
// dialogs: what the owner makes is what is stored and what both lists show.
#include "desktop/foundation/frmSysTray.h"
#include "desktop/foundation/mdlFunctions.h"
#include "desktop/settings/AnsweringSettingsImpl.h"
#include "desktop/settings/frmAnsweringMode.h"
#include "desktop/settings/frmGreetCreator.h"
#include "tests/desktop/mainwindow/MainWindowFixture.h"
#include "tests/desktop/support/Controls.h"
#include "tests/platform/telephony/LineTestSupport.h"
#include "tests/support/Programs.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

namespace zolt::desktop::test {
namespace {

const QString kAnswering = QStringLiteral("Answer\\TabAnsweringMachine");

class QuickBarGreeting : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        link_.SendSpeechAnswer = true;
        realSettings_ = std::make_unique<ScopedNeighbour<AnsweringSettings>>(settings_);
        window().Form_Load();
        settings_.Load();
    }
    void TearDown() override {
        window_.reset();
        settings_.Unload();
        realSettings_.reset();
        MainWindowFixture::TearDown();
    }

    // When the greeting maker comes up, it makes a speech take (the
    // "service" writes the file, a copy of take), names it and keeps it.
    void makeGreetingWhenAsked(const QString& name, const QString& take = QString()) {
        QTimer::singleShot(0, [this, name, take] {
            auto* maker = qobject_cast<frmGreetCreator*>(QApplication::activeModalWidget());
            if (maker == nullptr)
                return;
            control<QRadioButton>(*maker, "ptnTTS")->click();
            control<QPlainTextEdit>(*maker, "txtTTS")->setPlainText(QStringLiteral("Good evening"));
            maker->cmdCreateGreeting_Click();
            QFile::copy(take.isEmpty() ? file(QStringLiteral("Greets/Default.wav")) : take,
                        frmGreetCreator::speechTakePath());
            control<QLineEdit>(*maker, "txtGreetingName")->setText(name);
            control<QPushButton>(*maker, "cmdOK")->click();
        });
    }

    AnsweringSettingsImpl settings_;
    std::unique_ptr<ScopedNeighbour<AnsweringSettings>> realSettings_;
};

TEST_F(QuickBarGreeting, AGreetingMadeFromTheBarIsStoredAndChosenInTheAnsweringDialog) {
    QComboBox* bar = window().cmbGreets();
    ASSERT_EQ(bar->currentText(), QStringLiteral("Default"));
    makeGreetingWhenAsked(QStringLiteral("Evening"));
    window().tlbrCmbPlayerGRTN_ButtonClick(3);

    ASSERT_TRUE(QFile::exists(file(QStringLiteral("Greets/Evening.wav"))));
    EXPECT_EQ(bar->currentText(), QStringLiteral("Evening"));
    // Callers hear it from the next call: the service reads this name then.
    EXPECT_EQ(setting(kAnswering, QStringLiteral("CmbGreetsMessages")), QStringLiteral("Evening"));
    EXPECT_EQ(control<QComboBox>(*settings_.answeringMode(), "CmbGreetsMessages")->currentText(),
              QStringLiteral("Evening"));
}

// Through a real answering service and the simulated line: the caller of the
// next call hears the greeting just made from the bar.
TEST_F(QuickBarGreeting, TheNextCallPlaysAGreetingMadeFromTheBar) {
    setSetting(kAnswering, QStringLiteral("txtNumOfRing"), QStringLiteral("1"));
    setSetting(kAnswering, QStringLiteral("cmdRecordMessage"), QStringLiteral("0"));
    setSetting(QStringLiteral("Answer\\TabDisconnectMode"), QStringLiteral("chkDropIfSilnce"),
               QStringLiteral("0"));
    const QVector<qint16> greeting = zolt::test::sweep(8000);
    const QString take = file(QStringLiteral("take.wav"));
    ASSERT_TRUE(zolt::test::writeWave(take, greeting));
    makeGreetingWhenAsked(QStringLiteral("Evening"), take);
    window().tlbrCmbPlayerGRTN_ButtonClick(3);
    ASSERT_EQ(setting(kAnswering, QStringLiteral("CmbGreetsMessages")), QStringLiteral("Evening"));

    auto service = zolt::test::startService(install_.path());
    ASSERT_TRUE(zolt::test::waitForLineEngine());
    const QString heard = file(QStringLiteral("heard.wav"));
    zolt::test::LinesimRun caller({"call", "--ring-ms", "300", "--hangup-ms", "4000", "--capture", heard},
                                  install_.path());
    const int exit = caller.waitExit(std::chrono::seconds(30));
    zolt::test::stopService(*service);
    ASSERT_EQ(exit, 0) << caller.errors().toStdString();
    EXPECT_GE(zolt::test::findSamples(zolt::test::readWave(heard).samples, greeting), 0);
}

// The answering dialog stores its choice only on its own OK; the bar lists
// the new greeting at once and goes on showing the one callers hear.
TEST_F(QuickBarGreeting, AGreetingMadeInTheAnsweringDialogIsListedInTheBarAtOnce) {
    frmAnsweringMode& dialog = *settings_.answeringMode();
    makeGreetingWhenAsked(QStringLiteral("Holiday"));
    dialog.tlbrCmbPlayerGRTN_ButtonClick(frmAnsweringMode::kNewGreeting);

    QComboBox* bar = window().cmbGreets();
    EXPECT_GE(bar->findText(QStringLiteral("Holiday")), 0);
    EXPECT_EQ(bar->currentText(), QStringLiteral("Default"));
    EXPECT_EQ(control<QComboBox>(dialog, "CmbGreetsMessages")->currentText(), QStringLiteral("Holiday"));
    EXPECT_EQ(setting(kAnswering, QStringLiteral("CmbGreetsMessages")), QStringLiteral("Default"));

    dialog.cmdOK_Click();
    EXPECT_EQ(setting(kAnswering, QStringLiteral("CmbGreetsMessages")), QStringLiteral("Holiday"));
    EXPECT_EQ(bar->currentText(), QStringLiteral("Holiday"));
}

// A greeting the service cannot play is marked in both lists where the owner
// chooses greetings; chosen in the answering dialog and kept with OK, the
// marks and the tray's notice go.
TEST_F(QuickBarGreeting, AGreetingThatCannotBePlayedIsMarkedInBothListsUntilChosenInTheDialog) {
    QComboBox* bar = window().cmbGreets();
    QComboBox* dialogList = control<QComboBox>(*settings_.answeringMode(), "CmbGreetsMessages");
    const int barEntry = bar->findText(QStringLiteral("Default"));
    const int dialogEntry = dialogList->findText(QStringLiteral("Default"));
    ASSERT_GE(barEntry, 0);
    ASSERT_GE(dialogEntry, 0);
    const QString mark = mdlFunctions::InsertParam(gsTextTable(997), QStringLiteral("Default"));

    const QString faulty = file(QStringLiteral("Greets/Default.wav"));
    const QString notice = QStringLiteral("The greeting cannot be played");
    EXPECT_TRUE(window().ShowGreetingFault(faulty, notice, QString()));
    // The next call's notice finds it marked: not news to the owner.
    EXPECT_FALSE(window().ShowGreetingFault(faulty, notice, QString()));
    EXPECT_FALSE(bar->itemIcon(barEntry).isNull());
    EXPECT_FALSE(dialogList->itemIcon(dialogEntry).isNull());
    EXPECT_EQ(dialogList->itemData(dialogEntry, Qt::ToolTipRole).toString(), mark);
    EXPECT_TRUE(window().m_frmSysTray()->ToolTip().contains(mark));

    // Chosen again in the dialog, the same greeting, and kept.
    dialogList->setCurrentIndex(dialogEntry);
    emit dialogList->activated(dialogEntry);
    control<QPushButton>(*settings_.answeringMode(), "cmdOK")->click();
    EXPECT_TRUE(bar->itemIcon(barEntry).isNull());
    EXPECT_TRUE(dialogList->itemIcon(dialogEntry).isNull());
    EXPECT_FALSE(dialogList->itemData(dialogEntry, Qt::ToolTipRole).isValid());
    EXPECT_FALSE(window().m_frmSysTray()->ToolTip().contains(mark));

    // The next call that cannot play it tells the owner again and marks it.
    EXPECT_TRUE(window().ShowGreetingFault(faulty, notice, QString()));
    EXPECT_FALSE(bar->itemIcon(barEntry).isNull());
    EXPECT_TRUE(window().m_frmSysTray()->ToolTip().contains(mark));
}

// The mark says what callers hear in the faulty greeting's place, as the
// service names it; a new fallback is news to the owner.
TEST_F(QuickBarGreeting, TheMarkSaysWhatCallersHearInstead) {
    QComboBox* bar = window().cmbGreets();
    const int entry = bar->findText(QStringLiteral("Default"));
    ASSERT_GE(entry, 0);
    const QString faulty = file(QStringLiteral("Greets/Default.wav"));
    const struct {
        const char* heard;
        long text;
    } cases[] = {
        {"", 997}, {"DefaultGreeting", 997}, {"ShippedGreeting", 998}, {"Beep", 999}, {"Nothing", 1000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.heard);
        const QString mark = mdlFunctions::InsertParam(gsTextTable(c.text), QStringLiteral("Default"));
        ASSERT_TRUE(mark.contains(QStringLiteral("Default"))) << qPrintable(mark);
        window().ShowGreetingFault(faulty, QStringLiteral("cannot be played"), QString::fromLatin1(c.heard));
        EXPECT_EQ(bar->itemData(entry, Qt::ToolTipRole).toString(), mark);
        EXPECT_TRUE(window().m_frmSysTray()->ToolTip().contains(mark));
    }
    EXPECT_TRUE(gsTextTable(998).contains(QStringLiteral("shipped greeting")));
    EXPECT_TRUE(gsTextTable(999).contains(QStringLiteral("only the beep")));
}

} // namespace
} // namespace zolt::desktop::test
