// Every window of the gallery as the owner meets it: the program's icon in
// its title bar, a dialog's buttons, and Escape where a Cancel or Close
// button closes it.

#include "desktop/foundation/DesktopLook.h"
#include "desktop/foundation/ProgramIcon.h"
#include "desktop/foundation/mdlTrans.h"
#include "tests/desktop/gallery/Gallery.h"
#include "tests/desktop/gallery/SampleInstall.h"
#include "tests/desktop/support/DesktopFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QWindow>

namespace zolt::desktop::test {
namespace {

class WindowLookTest : public DesktopFixture {
protected:
    static void SetUpTestSuite() { installDesktopLook(*qApp); }
    void SetUp() override {
        DesktopFixture::SetUp();
        const auto english = mdlTrans::TranslationPath(QStringLiteral("English"));
        ASSERT_TRUE(english && mdlTrans::LoadTranslation(*english) == 0);
        gallery::fillSampleInstall(install_.path());
    }

    // The gallery's windows as they show; pictures made of several windows
    // (a window with its drop-down drawn in) and borderless notices are not
    // windows with a title bar.
    template <class Check> void forEachWindow(Check check) {
        for (const gallery::Shot& shot : gallery::allShots()) {
            std::unique_ptr<QWidget> window = shot.make();
            ASSERT_TRUE(window) << shot.name.toStdString();
            if (qobject_cast<QLabel*>(window.get()) ||
                window->windowFlags().testFlag(Qt::FramelessWindowHint) || window->objectName().isEmpty())
                continue;
            window->show();
            QCoreApplication::processEvents();
            SCOPED_TRACE(shot.name.toStdString());
            check(*window);
        }
    }
};

QString plain(QString text) {
    return text.remove(QLatin1Char('&')).trimmed();
}

// A button that closes the window without doing what it was opened for.
QAbstractButton* cancelOrClose(QWidget& window) {
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        const QString text = plain(button->text());
        if (button->isVisibleTo(&window) &&
            (text == plain(gsTextTable(12)) || text == QStringLiteral("Close") ||
             text == QStringLiteral("Cancel")))
            return button;
    }
    return nullptr;
}

TEST_F(WindowLookTest, EveryWindowShowsTheProgramsIcon) {
    const qint64 own = programIcon().cacheKey();
    int windows = 0;
    forEachWindow([&](QWidget& window) {
        ++windows;
        EXPECT_EQ(window.windowIcon().cacheKey(), own) << window.objectName().toStdString();
    });
    EXPECT_GE(windows, 40);
}

// What the window system is told: a title and a close button, nothing to
// minimise, maximise or open a window menu with (X11 hears it as Motif hints).
TEST_F(WindowLookTest, DialogsOfferOnlyAClosingButton) {
    int dialogs = 0;
    forEachWindow([&](QWidget& window) {
        if (window.windowType() != Qt::Dialog && window.windowType() != Qt::Tool)
            return;
        ++dialogs;
        const std::string name = window.objectName().toStdString();
        ASSERT_NE(window.windowHandle(), nullptr) << name;
        const Qt::WindowFlags flags = window.windowHandle()->flags();
        EXPECT_TRUE(flags & Qt::WindowCloseButtonHint) << name;
        EXPECT_TRUE(flags & Qt::WindowTitleHint) << name;
        EXPECT_FALSE(flags & (Qt::WindowMinMaxButtonsHint | Qt::WindowContextHelpButtonHint)) << name;
        if (window.windowType() == Qt::Dialog) {
            EXPECT_FALSE(flags & Qt::WindowSystemMenuHint) << name;
        }
    });
    EXPECT_GE(dialogs, 25);
}

TEST_F(WindowLookTest, AMessageBoxIsADialogWithTheProgramsIcon) {
    QMessageBox box(QMessageBox::Question, gsTextTable(14), gsTextTable(31),
                    QMessageBox::Yes | QMessageBox::No);
    box.show();
    ASSERT_NE(box.windowHandle(), nullptr);
    EXPECT_EQ(box.windowHandle()->flags(), dialogWindowFlags(box.windowHandle()->flags()));
    EXPECT_FALSE(box.windowHandle()->flags() & Qt::WindowMinMaxButtonsHint);
    EXPECT_EQ(box.windowIcon().cacheKey(), programIcon().cacheKey());
}

TEST(DialogWindowFlags, KeepTheDialogsOwnFlagsAndDropEveryButtonButClose) {
    const Qt::WindowFlags asked = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint |
                                  Qt::WindowMinMaxButtonsHint | Qt::WindowSystemMenuHint |
                                  Qt::WindowContextHelpButtonHint;
    EXPECT_EQ(dialogWindowFlags(asked), Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint |
                                            Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                            Qt::WindowCloseButtonHint);
}

TEST_F(WindowLookTest, EscapeClosesEveryWindowWithACancelOrCloseButton) {
    int closable = 0;
    forEachWindow([&](QWidget& window) {
        if (!cancelOrClose(window))
            return;
        ++closable;
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
        QTest::keyClick(focus, Qt::Key_Escape);
        // Some close once what they changed for a test is put back.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, 10000))
            << window.objectName().toStdString() << " focus " << focus->objectName().toStdString();
    });
    EXPECT_GE(closable, 20);
}

} // namespace
} // namespace zolt::desktop::test
