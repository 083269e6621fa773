// The dialler and its redial list.

#include "common/ChannelMessage.h"
#include "desktop/foundation/mdlFunctions.h"
#include "desktop/startup/RedialList.h"
#include "desktop/startup/frmDialer.h"
#include "desktop/startup/frmProc.h"
#include "tests/desktop/startup/ReactionsFixture.h"
#include "tests/desktop/support/Controls.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace zolt::desktop::test {
namespace {

// Path of the redial list, relative to the fixture's data folder; the file, read and write helpers
// resolve it.
const QString kList = QStringLiteral("Data/DialCalls");

// Builds the bytes the redial list is expected to hold: each number in Latin-1 followed by CR LF.
// For example, {"111", "222"} gives "111\r\n222\r\n", and an empty list gives an empty array.
QByteArray lines(const QStringList& numbers) {
    QByteArray bytes;
    for (const QString& n : numbers)
        bytes += n.toLatin1() + "\r\n";
    return bytes;
}

// Inclusive range of decimal strings: numbers(1, 3) gives "1", "2", "3", and from greater than to
// gives an empty list. Used to fill the redial list up to its limit of thirty.
QStringList numbers(int from, int to) {
    QStringList out;
    for (int n = from; n <= to; ++n)
        out << QString::number(n);
    return out;
}

// The tests depend on dialer() returning the same loaded form on every call, since text set
// through one call is clicked and checked through later ones.
class DialerTest : public ReactionsFixture {
protected:
    frmDialer& dialer() { return reactions_->LoadDialer(); }
    // Places a call with the number in the box and waits for its command.
    void dial(const QString& number, bool recorded = false) {
        // Counts the commands already seen so the wait below needs exactly one more, whatever
        // earlier dials left in the log. The recorded flag picks Picture1 instead of cndSend.
        const int before = static_cast<int>(lineCommands().size());
        control<QComboBox>(dialer(), "cmbCallNumber")->setEditText(number);
        if (recorded)
            QTest::mouseClick(dialer().Picture1, Qt::LeftButton);
        else
            QTest::mouseClick(control<QPushButton>(dialer(), "cndSend"), Qt::LeftButton);
        // Fails if the call's line command does not arrive within the fixture's wait.
        ASSERT_TRUE(waitForCommands(before + 1));
    }
};

TEST_F(DialerTest, TheRedialListPutsTheNumberDialledFirst) {
    // before tells a missing file (nullopt) apart from an existing empty one (an empty array).
    // after is compared byte for byte with the rewritten file.
    struct Case {
        const char* name;
        std::optional<QByteArray> before; // nullopt: no file
        QString number;
        QByteArray after;
    };
    // Traces: with 1..30 listed, dialling 99 gives 99 then 1..29, so 30 drops off the end. "111,
    // 222, 111" dialled with 111 keeps only the first 111. Matching is exact, so "ABC" does not
    // replace "abc" and "123 " keeps its blank. Lone LF and lone CR both end a line, and the
    // rewrite uses CR LF.
    const Case cases[] = {
        {"no list yet", std::nullopt, "123", lines({"123"})},
        {"empty list", QByteArray(), "123", lines({"123"})},
        {"moves an old number to the front", lines({"111", "222", "333"}), "222",
         lines({"222", "111", "333"})},
        {"a number typed twice by hand is kept once", lines({"111", "222", "111"}), "111",
         lines({"111", "222"})},
        {"thirty at most", lines(numbers(1, 30)), "99", lines(QStringList{"99"} + numbers(1, 29))},
        {"blanks and case count", lines({"123 ", "abc"}), "ABC", lines({"ABC", "123 ", "abc"})},
        {"lines ended by hand", QByteArray("111\n222\r333"), "444", lines({"444", "111", "222", "333"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the list first, or the previous case's result would become this case's starting
        // list.
        QFile::remove(file(kList));
        if (c.before)
            write(kList, *c.before);
        // A standalone editable box is enough because RangeComboLastCalls is static and takes the
        // number from the box's edit text.
        QComboBox box;
        box.setEditable(true);
        box.setEditText(c.number);
        frmDialer::RangeComboLastCalls(&box);
        EXPECT_EQ(read(kList), c.after);
    }
}

TEST_F(DialerTest, LoadingFillsTheBoxAndCreatesAMissingList) {
    EXPECT_FALSE(QFile::exists(file(kList)));
    EXPECT_TRUE(control<QComboBox>(dialer(), "cmbCallNumber")->currentText().isEmpty());
    EXPECT_TRUE(QFile::exists(file(kList)));
    EXPECT_EQ(read(kList), QByteArray());
    EXPECT_EQ(dialer().windowTitle(), QStringLiteral("Dial"));
    EXPECT_EQ(control<TrellisStatusBar>(dialer(), "trlStatusBar1")->PanelText(1), QStringLiteral("Ready"));

    // Constructing a second form directly makes it read the list now on disk. Its entries keep the
    // file's order, and the first one becomes the current text.
    write(kList, lines({"555", "666"}));
    frmDialer second(*host_);
    EXPECT_EQ(entryTexts(control<QComboBox>(second, "cmbCallNumber")), (QStringList{"555", "666"}));
    EXPECT_EQ(control<QComboBox>(second, "cmbCallNumber")->currentText(), QStringLiteral("555"));
}

TEST_F(DialerTest, TheKeypadAppendsItsKeys) {
    control<QComboBox>(dialer(), "cmbCallNumber")->setEditText(QStringLiteral("12"));
    // Starting from "12", these keys append "3", "#", "0" and "*" in turn, giving "123#0*".
    for (const char* key : {"cmd3", "cmdLadder", "cmd0", "cmdAsterisk"})
        QTest::mouseClick(dialer().findChild<QPushButton*>(QString::fromLatin1(key)), Qt::LeftButton);
    EXPECT_EQ(control<QComboBox>(dialer(), "cmbCallNumber")->currentText(), QStringLiteral("123#0*"));
}

TEST_F(DialerTest, CallsGoToTheServiceAndHeadTheList) {
    write(kList, lines({"111", "222"}));
    // A nonzero count before dialling shows that placing a call resets the call timer to zero.
    globals().glDialSeconds = 7;
    dial(QStringLiteral("222"));
    // The command is the keyword and the number joined by CR LF.
    EXPECT_EQ(lineCommands().last(), QStringLiteral("CallOut\r\n222"));
    EXPECT_TRUE(globals().gbDialOut);
    EXPECT_FALSE(globals().gbDialOutRec);
    EXPECT_EQ(globals().glDialSeconds, 0);
    EXPECT_EQ(read(kList), lines({"222", "111"}));
    EXPECT_EQ(control<QComboBox>(dialer(), "cmbCallNumber")->currentText(), QStringLiteral("222"));

    // The green square places a recorded call.
    dial(QStringLiteral("333"), true);
    // A recorded call sets gbDialOutRec and clears gbDialOut, the reverse of a plain call. The box
    // lists the new number first.
    EXPECT_EQ(lineCommands().last(), QStringLiteral("CallOutRec\r\n333"));
    EXPECT_FALSE(globals().gbDialOut);
    EXPECT_TRUE(globals().gbDialOutRec);
    EXPECT_EQ(entryTexts(control<QComboBox>(dialer(), "cmbCallNumber")), (QStringList{"333", "222", "111"}));

    QTest::mouseClick(control<QPushButton>(dialer(), "cmdEnd"), Qt::LeftButton);
    // Three commands by now: the two calls and the drop.
    ASSERT_TRUE(waitForCommands(3));
    EXPECT_EQ(lineCommands().last(), QStringLiteral("DropCall"));
}

// The redial list gets the number as the command carries it: one entry.
TEST_F(DialerTest, ANumberCannotCarryASecondCommand) {
    write(kList, lines({"111"}));
    dial(QStringLiteral("123\r\nDropCall"));
    // A CR LF pair becomes a single blank and a lone LF or CR becomes one each, so "45\n6\r7"
    // becomes "45 6 7". The number can never begin a second line of the command.
    EXPECT_EQ(lineCommands().last(), QStringLiteral("CallOut\r\n123 DropCall"));
    dial(QStringLiteral("45\n6\r7"), true);
    EXPECT_EQ(lineCommands().last(), QStringLiteral("CallOutRec\r\n45 6 7"));
    EXPECT_EQ(read(kList), lines({"45 6 7", "123 DropCall", "111"}));
    EXPECT_EQ(control<QComboBox>(dialer(), "cmbCallNumber")->currentText(), QStringLiteral("45 6 7"));
}

TEST_F(DialerTest, AnEmptyBoxPlacesNoCall) {
    write(kList, lines({"111"}));
    frmDialer& d = dialer();
    control<QComboBox>(d, "cmbCallNumber")->setEditText(QString());
    QTest::mouseClick(d.Picture1, Qt::LeftButton);
    // Both buttons are clicked with an empty box; neither may send.
    QTest::mouseClick(control<QPushButton>(d, "cndSend"), Qt::LeftButton);
    // A marker sent through the same output gives the wait something to end on. Since the log then
    // holds only the marker, neither click sent a command.
    form().udiOut->Send(QStringLiteral("marker"));
    ASSERT_TRUE(waitForCommands(1));
    EXPECT_EQ(lineCommands(), QStringList{QStringLiteral("marker")});
    EXPECT_FALSE(globals().gbDialOut || globals().gbDialOutRec);
    EXPECT_EQ(read(kList), lines({"111"}));
}

// Digits of other scripts are dialled and kept as the digits 0 to 9 the
// list's single-byte text holds, and so are dashes, minus signs, blanks and
// fullwidth signs as their plain forms: the list keeps what was dialled. A
// number without a digit is refused.
TEST_F(DialerTest, DigitsOfEveryScriptAreDialledAsDigitsAndANumberWithoutOneIsRefused) {
    struct Case {
        const char* name;
        QString typed;
        // The expected command text after "CallOut\r\n". It is also the expected first line of the
        // list and the box text afterwards.
        QString dialled; // empty: nothing is dialled
        bool refused;    // the owner is told
    };
    const Case cases[] = {
        {"Arabic-Indic", QStringLiteral("+\u0661\u0662\u0663"), QStringLiteral("+123"), false},
        {"Eastern Arabic-Indic", QStringLiteral("\u06F0\u06F9 \u06F5"), QStringLiteral("09 5"), false},
        {"Devanagari", QStringLiteral("\u0967\u0968\u0969-\u096F"), QStringLiteral("123-9"), false},
        {"fullwidth", QStringLiteral("\uFF10\uFF15\uFF15\uFF11#"), QStringLiteral("0551#"), false},
        {"mixed with ASCII", QStringLiteral("55\u0665*1"), QStringLiteral("555*1"), false},
        {"minus sign", QStringLiteral("555\u22121234"), QStringLiteral("555-1234"), false},
        {"dashes", QStringLiteral("555\u20101234\u2013 99\u2014 0"), QStringLiteral("555-1234- 99- 0"),
         false},
        {"odd blanks", QStringLiteral("555\u00A01234\u202F5"), QStringLiteral("555 1234 5"), false},
        {"fullwidth signs", QStringLiteral("\uFF0B\uFF08555\uFF09\uFF0D1\uFF0A\uFF03"),
         QStringLiteral("+(555)-1*#"), false},
        {"only line breaks", QStringLiteral("\r\n\n\r"), QString(), false},
        {"only blanks", QStringLiteral("   "), QString(), false},
        {"only letters", QStringLiteral("office"), QString(), true},
        {"only signs", QStringLiteral("+*#"), QString(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rewrites the list and opens a fresh form, so no case sees another's list or
        // box.
        write(kList, lines({"111"}));
        const int before = static_cast<int>(lineCommands().size());
        // Counts messages shown so far so the refusal check below counts only this case's message.
        const qsizetype told = scripted_.messages().size();
        frmDialer d(*host_);
        control<QComboBox>(d, "cmbCallNumber")->setEditText(c.typed);
        QTest::mouseClick(control<QPushButton>(d, "cndSend"), Qt::LeftButton);
        form().udiOut->Send(QStringLiteral("marker"));
        ASSERT_TRUE(waitForCommands(before + 1));
        if (c.dialled.isEmpty()) {
            EXPECT_EQ(lineCommands().mid(before), QStringList{QStringLiteral("marker")});
            EXPECT_EQ(read(kList), lines({"111"}));
        } else {
            // A dialled case waits for two commands: the call first, then the marker.
            ASSERT_TRUE(waitForCommands(before + 2));
            EXPECT_EQ(lineCommands().mid(before),
                      (QStringList{QStringLiteral("CallOut\r\n") + c.dialled, QStringLiteral("marker")}));
            EXPECT_EQ(read(kList), lines({c.dialled, "111"}));
            EXPECT_EQ(control<QComboBox>(d, "cmbCallNumber")->currentText(), c.dialled);
        }
        // ASSERT, so last() below is read only when exactly one message was added.
        ASSERT_EQ(scripted_.messages().size(), told + (c.refused ? 1 : 0));
        if (c.refused) {
            EXPECT_EQ(scripted_.messages().last().text, mdlFunctions::InsertParam(gsTextTable(890), c.typed));
            // A refused entry stays in the box as typed.
            EXPECT_EQ(control<QComboBox>(d, "cmbCallNumber")->currentText(), c.typed);
        }
    }
}

TEST_F(DialerTest, WithoutTheServiceLinkNothingIsSentAndTheListStays) {
    write(kList, lines({"111"}));
    frmDialer& d = dialer();
    // The service link is unloaded before the click. Clicking then leaves gbDialOut unset and the
    // list untouched.
    host_->Unload();
    control<QComboBox>(d, "cmbCallNumber")->setEditText(QStringLiteral("222"));
    d.cndSend_Click();
    EXPECT_FALSE(globals().gbDialOut);
    EXPECT_EQ(read(kList), lines({"111"}));
}

TEST_F(DialerTest, AListThatCannotBeWrittenDoesNotStopTheCall) {
    // Deleting the data folder makes the list unwritable. The call is still sent and the box still
    // shows the number.
    ASSERT_TRUE(QDir(file(QStringLiteral("Data"))).removeRecursively());
    dial(QStringLiteral("777"));
    EXPECT_EQ(lineCommands().last(), QStringLiteral("CallOut\r\n777"));
    EXPECT_EQ(control<QComboBox>(dialer(), "cmbCallNumber")->currentText(), QStringLiteral("777"));
}

TEST_F(DialerTest, TheCallTimerCountsInHoursMinutesAndSeconds) {
    globals().glDialSeconds = 64;
    // One tick adds a second before formatting: 64 becomes 65, shown as 0 hours, 01 minutes and 05
    // seconds.
    dialer().Timer1_Timer();
    EXPECT_EQ(control<TrellisStatusBar>(dialer(), "trlStatusBar1")->PanelText(1),
              QStringLiteral("Call time: 0:01:05"));
    EXPECT_EQ(dialer().Timer1->interval(), 1000);
}

TEST_F(DialerTest, ShownFromTheServiceLinkWithANumberAndUnloadedWhenClosed) {
    write(kList, lines({"111"}));
    QString shownNumber;
    // ShowDialer below runs the dialer modally and does not return until it closes. This
    // zero-delay timer therefore fires inside that modal loop, while the form is open.
    QTimer::singleShot(0, [&] {
        frmDialer* d = reactions_->dialer();
        ASSERT_NE(d, nullptr);
        shownNumber = control<QComboBox>(*d, "cmbCallNumber")->currentText();
        EXPECT_TRUE(d->isModal());
        // A second dial command while it is open hands it the number.
        neighbour<ServiceLink>().ShowDialer(QStringLiteral("5550100"));
        EXPECT_EQ(reactions_->dialer(), d);
        EXPECT_EQ(control<QComboBox>(*d, "cmbCallNumber")->currentText(), QStringLiteral("5550100"));
        d->reject();
    });
    neighbour<ServiceLink>().ShowDialer(QStringLiteral("5550199"));
    EXPECT_EQ(shownNumber, QStringLiteral("5550199"));
    EXPECT_EQ(reactions_->dialer(), nullptr);
}

} // namespace
} // namespace zolt::desktop::test
