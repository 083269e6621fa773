/*
 * Checks ApplyTextTable against a generated text table whose entry n reads "Text n". The window
 * and any control with a kTextNumber property take their entry as text, title or caption. Controls
 * without a number keep their own text, and a dialog the window owns is left alone. SetUp writes
 * and loads the table before each test. The add helper creates a widget in the window's layout,
 * numbering it and setting its text only when asked.
 */
#include "desktop/foundation/Captions.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/mdlTrans.h"
#include "tests/desktop/support/Controls.h"
#include "tests/desktop/support/DesktopFixture.h"

#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace zolt::desktop::test {
namespace {

class CaptionsTest : public DesktopFixture {
protected:
    void SetUp() override {
        DesktopFixture::SetUp();
        QByteArray bytes;
        // Entry n is on line n, so the table holds entries 1 to 1000. Every number used below
        // falls in that range.
        for (int n = 1; n <= 1000; ++n)
            bytes += "Text " + QByteArray::number(n) + "\r\n";
        // Lines end with CR LF, and LoadTranslation must return 0 for this table.
        write(QStringLiteral("Trans/Test"), bytes);
        ASSERT_EQ(mdlTrans::LoadTranslation(file(QStringLiteral("Trans/Test"))), 0);
    }

    // A control of the window named name, numbered when number > 0.
    template <typename W> W* add(QWidget& window, const char* name, int number, const QString& text = {}) {
        auto* widget = new W(&window);
        widget->setObjectName(QLatin1String(name));
        if (number > 0)
            widget->setProperty(kTextNumber, number);
        if (!text.isEmpty())
            widget->setProperty("text", text);
        // The window must already have a layout; the test creates a QVBoxLayout before its first
        // add.
        window.layout()->addWidget(widget);
        return widget;
    }
};

TEST_F(CaptionsTest, NumberedControlsAndTheWindowTakeTheirEntriesOthersKeepTheirText) {
    QDialog window;
    new QVBoxLayout(&window);
    window.setWindowTitle(QStringLiteral("Before"));
    window.setProperty(kTextNumber, 108);
    add<QLabel>(window, "lblNumbered", 541);
    add<QCheckBox>(window, "chkNumbered", 542);
    add<QPushButton>(window, "cmdNumbered", 11);
    // A line edit takes its entry as its text, like a label or a button.
    add<QLineEdit>(window, "txtNumbered", 584);
    add<QGroupBox>(window, "grpNumbered", 560);
    add<QLabel>(window, "lblPlain", 0, QStringLiteral("Own text"));
    add<QPushButton>(window, "cmdPlain", 0, QStringLiteral("Own caption"));
    // A dialog the window owns is its own window: its load sets its texts.
    QDialog inner(&window);
    auto* innerLabel = new QLabel(QStringLiteral("Inner"), &inner);
    innerLabel->setProperty(kTextNumber, 12);

    ApplyTextTable(&window);

    EXPECT_EQ(window.windowTitle(), QStringLiteral("Text 108"));
    EXPECT_EQ(control<QLabel>(window, "lblNumbered")->text(), QStringLiteral("Text 541"));
    EXPECT_EQ(control<QCheckBox>(window, "chkNumbered")->text(), QStringLiteral("Text 542"));
    EXPECT_EQ(control<QPushButton>(window, "cmdNumbered")->text(), QStringLiteral("Text 11"));
    EXPECT_EQ(control<QLineEdit>(window, "txtNumbered")->text(), QStringLiteral("Text 584"));
    EXPECT_EQ(control<QGroupBox>(window, "grpNumbered")->title(), QStringLiteral("Text 560"));
    // A group box takes its entry as its title, and its windowTitle stays empty.
    EXPECT_TRUE(control<QGroupBox>(window, "grpNumbered")->windowTitle().isEmpty());
    EXPECT_EQ(control<QLabel>(window, "lblPlain")->text(), QStringLiteral("Own text"));
    EXPECT_EQ(control<QPushButton>(window, "cmdPlain")->text(), QStringLiteral("Own caption"));
    EXPECT_EQ(innerLabel->text(), QStringLiteral("Inner"));
}

} // namespace
} // namespace zolt::desktop::test
