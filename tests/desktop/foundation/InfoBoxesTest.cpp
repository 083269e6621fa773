/*
 * Tests two small dialogs under the English translation table loaded in SetUp. frmInfo stores its
 * don't-show-again tick under the settings value named by sReg, but only when OK is clicked.
 * frmAbout's labels act as links: they are handed to a URL opener that can be swapped out, and
 * each is greyed while the mouse is over it. AboutTest builds the about box in SetUp with an
 * opener that records every URL and returns false, so nothing is really opened and the box's
 * reaction to a failed open can be checked.
 */
#include "desktop/foundation/frmAbout.h"
#include "desktop/foundation/frmInfo.h"
#include "desktop/foundation/mdlTrans.h"
#include "tests/desktop/support/DesktopFixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace zolt::desktop::test {
namespace {

class InfoBoxesTest : public DesktopFixture {
protected:
    void SetUp() override {
        DesktopFixture::SetUp();
        // The tests need a return of 0 from the load; every expected text below, such as OK, is
        // the English one.
        ASSERT_EQ(mdlTrans::LoadTranslation(file(QStringLiteral("Trans/English"))), 0);
    }
};

TEST_F(InfoBoxesTest, InfoBoxStoresTheCheckBoxUnderItsValueName) {
    struct Case {
        bool ticked;
        const char* stored;
    };
    // Both outcomes are written, as 1 and 0, so a value left behind by the ticked case cannot
    // satisfy the clear case.
    for (const Case c : {Case{true, "1"}, Case{false, "0"}}) {
        frmInfo box;
        box.lblTitle->setText(gsTextTable(14));
        // The tick box starts hidden, as the texts test checks, so it is shown before being
        // ticked.
        box.chkDontShowAgain->show();
        box.chkDontShowAgain->setChecked(c.ticked);
        box.sReg = QStringLiteral("ServiceMSG");
        box.show();
        QTest::mouseClick(box.cmdOK, Qt::LeftButton);
        // The value is read back under the same name that was put in sReg.
        EXPECT_EQ(rootValue(QStringLiteral("ServiceMSG")), QString::fromUtf8(c.stored));
        EXPECT_EQ(box.result(), QDialog::Accepted);
        EXPECT_FALSE(box.isVisible());
    }
}

TEST_F(InfoBoxesTest, InfoBoxWithoutValueNameOrClosedByItsFrameStoresNothing) {
    {
        frmInfo box;
        box.chkDontShowAgain->setChecked(true);
        box.show();
        QTest::mouseClick(box.cmdOK, Qt::LeftButton);
    }
    // Both boxes are ticked, yet the value must still read 0: this one has no value name, and the
    // next is closed without OK.
    EXPECT_EQ(rootValue(QStringLiteral("ServiceMSG")), QStringLiteral("0"));
    {
        frmInfo box;
        box.sReg = QStringLiteral("ServiceMSG");
        box.chkDontShowAgain->setChecked(true);
        box.show();
        // close() closes the box the way its frame's close button does; only the OK path stores
        // the tick.
        box.close();
    }
    EXPECT_EQ(rootValue(QStringLiteral("ServiceMSG")), QStringLiteral("0"));
}

TEST_F(InfoBoxesTest, InfoBoxTakesItsTextsFromTheTableAndReadsRightToLeftWhenItDoes) {
    {
        frmInfo box;
        EXPECT_EQ(box.cmdOK->text(), QStringLiteral("OK"));
        EXPECT_EQ(box.chkDontShowAgain->text(), QStringLiteral("Don't show this message again"));
        EXPECT_FALSE(box.chkDontShowAgain->isVisibleTo(&box));
        EXPECT_EQ(box.layoutDirection(), Qt::LeftToRight);
    }
    // Each box takes its direction when it is built: the first box was made before the flag was
    // set, and the one below is made after.
    globals_->gbRTL = true;
    frmInfo box;
    EXPECT_EQ(box.layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(box.lblTitle->layoutDirection(), Qt::RightToLeft);
}

class AboutTest : public DesktopFixture {
protected:
    void SetUp() override {
        DesktopFixture::SetUp();
        about_ = std::make_unique<frmAbout>();
        // Returning false means nothing is really opened, and it also shows whether a failed open
        // leaves the box on screen.
        about_->setUrlOpener([this](const QUrl& url) {
            opened_.append(url);
            return false;
        });
        about_->show();
    }

    // Delivers a move event at (2,2), with no button held, straight to the widget, as the mouse
    // passing over it would.
    static void moveOver(QWidget* widget) {
        const QPointF at(2, 2);
        QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(widget, &move);
    }
    bool greyed(QLabel* link) const {
        // A link counts as greyed when its text colour equals the box's Dark palette colour.
        return link->palette().color(QPalette::WindowText) == about_->palette().color(QPalette::Dark);
    }

    std::unique_ptr<frmAbout> about_;
    QList<QUrl> opened_;
};

TEST_F(AboutTest, ShowsTheVersionAndOpensTheUpdateCheckWithIt) {
    EXPECT_EQ(about_->windowTitle(), QStringLiteral("About"));
    EXPECT_EQ(about_->lblVersionVal->text(), QStringLiteral("2.0.8.0"));
    QTest::mouseClick(about_->lblCheckForNewVersion, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    ASSERT_EQ(opened_.size(), 1);
    // The opened URL must carry the version shown in the box as its CurVer query item and must
    // start with the update address.
    EXPECT_EQ(QUrlQuery(opened_.first()).queryItemValue(QStringLiteral("CurVer")), QStringLiteral("2.0.8.0"));
    EXPECT_TRUE(opened_.first().toString().startsWith(aboutAddresses().update));
    // The opener failed: the box stays open.
    EXPECT_TRUE(about_->isVisible());
}

TEST_F(AboutTest, LinksOpenTheirAddresses) {
    const AboutAddresses addresses = aboutAddresses();
    QTest::mouseClick(about_->lblProduct, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    QTest::mouseClick(about_->lblURL, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    QTest::mouseClick(about_->lblCopyright, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    QTest::mouseClick(about_->lblMailSupport, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    QTest::mouseClick(about_->lblVersion, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    ASSERT_EQ(opened_.size(), 4);
    EXPECT_EQ(opened_.at(0), QUrl(addresses.product));
    EXPECT_EQ(opened_.at(1), QUrl(addresses.home));
    EXPECT_EQ(opened_.at(2), QUrl(addresses.home));
    EXPECT_EQ(opened_.at(3).scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(opened_.at(3).path(), addresses.supportMail);
    // FullyDecoded turns escapes such as %20 back into plain characters before the subject is
    // compared.
    EXPECT_EQ(QUrlQuery(opened_.at(3)).queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
              QStringLiteral("Support from Zolt 2.0 - VE"));
}

TEST_F(AboutTest, OnlyTheLinkUnderTheMouseIsGreyed) {
    moveOver(about_->lblProduct);
    EXPECT_TRUE(greyed(about_->lblProduct));
    moveOver(about_->lblMailSupport);
    EXPECT_TRUE(greyed(about_->lblMailSupport));
    EXPECT_FALSE(greyed(about_->lblProduct));
    EXPECT_FALSE(greyed(about_->lblURL));
    // Moving over the box itself, away from every link, must clear the grey from all five links.
    moveOver(about_.get());
    for (QLabel* link : {about_->lblProduct, about_->lblMailSupport, about_->lblCheckForNewVersion,
                         about_->lblCopyright, about_->lblURL})
        EXPECT_FALSE(greyed(link));
}

TEST_F(AboutTest, TakesTheMainWindowsIconAndClosesOnOk) {
    QWidget main;
    QPixmap red(16, 16);
    red.fill(Qt::red);
    main.setWindowIcon(QIcon(red));
    frmAbout about(&main);
    // An equal cacheKey means the about box uses the main window's icon itself, not a copy drawn
    // afresh.
    EXPECT_EQ(about.windowIcon().cacheKey(), main.windowIcon().cacheKey());
    about.show();
    QTest::mouseClick(about.cmdOK, Qt::LeftButton);
    EXPECT_FALSE(about.isVisible());
    EXPECT_EQ(about.result(), QDialog::Accepted);
}

} // namespace
} // namespace zolt::desktop::test
