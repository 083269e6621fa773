/*
 * Checks how the service link form frmProc turns text messages on five channels into calls on
 * recording fakes: the reactions object, the main window and the answering settings. SetUp loads
 * the form in service mode, connects one sending uDi per channel, and counts a sentinel text on
 * every receiving uDi. deliver clears all recorded calls, sends a message followed by the
 * sentinel, and waits for the sentinel count to rise, so every assertion after it sees only that
 * one message's effects. The call state that handlers read and write is bRecCall and sCallType on
 * the form.
 */
#include "common/ChannelMessage.h"
#include "desktop/foundation/controlpack/TrellisStatusBar.h"
#include "desktop/foundation/mdlTrans.h"
#include "desktop/startup/ServiceLinkHost.h"
#include "platform/channel/uDi.h"
#include "tests/desktop/startup/StartupFixture.h"
#include "tests/support/Programs.h"

namespace zolt::desktop::test {
namespace {

// Separator between the parts of a channel message.
const QString kCrLf = QStringLiteral("\r\n");

// Joins parts with CR LF and no trailing separator: {"Tapi_Ring", "0"} gives "Tapi_Ring\r\n0".
QString msg(const QStringList& parts) {
    return parts.join(kCrLf);
}

// Mail messages use kMailSeparator instead, so a body part can itself hold CR LF and still count
// as one part.
QString mail(const QStringList& parts) {
    return parts.join(QChar(kMailSeparator));
}

// The calls of the main window and the answering dialogs that a message makes.
QStringList neighbourCalls(const RecordingMainWindow& main, const RecordingAnsweringSettings& answering) {
    QStringList out;
    for (const QString& call : main.calls) {
        if (call == QStringLiteral("ExitApp()") || call == QStringLiteral("GetDefaultAnswering()"))
            out << call;
    }
    return out + answering.calls;
}

// The service link with its channels bound (service mode, no service to
// start), fed by real senders on each channel.
class DispatchTest : public StartupFixture {
protected:
    void SetUp() override {
        StartupFixture::SetUp();
        globals().gbServiceMode = true;
        systemctl_.installUnitFor(install_.path(), QStringLiteral("inactive"));
        mainWindow_.IsLoadedAnswer = true;
        // One blank panel plus six more, so panel 6, which mail progress and service notices
        // write, exists.
        bar_.AddPanel(QString());
        for (int i = 0; i < 6; ++i)
            bar_.AddPanel(QStringLiteral("panel"));
        mainWindow_.trlStatusBar1Answer = &bar_;
        form_ = makeForm();
        bool loaded = false;
        // Form_Load reports completion through the callback. Asserting it synchronously means the
        // channels are bound before any sender connects.
        form_->Form_Load([&] { loaded = true; });
        ASSERT_TRUE(loaded);
        // One connected sender per channel the form listens on, kept by channel number for
        // deliver.
        for (long channel : {kChannelCallProgress, kChannelCallerId, kChannelEndOfCall, kChannelMailRelay,
                             kChannelProcessControl}) {
            auto sender = std::make_unique<uDi>();
            ASSERT_TRUE(sender->Connect(channel));
            senders_[channel] = std::move(sender);
        }
        // Qt calls the slots of one signal in the order they were connected. Connecting these
        // counters after Form_Load is what the ordering in deliver relies on.
        for (uDi* receiver :
             {form_->udiIn, form_->uDiCallerID, form_->udiIdle, form_->udiMail, form_->udiProc})
            QObject::connect(receiver, &uDi::MessageArrived,
                             [this](const QString& text) { sentinels_ += text == kSentinel ? 1 : 0; });
    }
    void TearDown() override {
        // The form goes before the senders, and both go before the base fixture tears down.
        form_.reset();
        senders_.clear();
        StartupFixture::TearDown();
    }

    // Sends text and then a text every handler ignores; once that has
    // arrived (it is seen after the service link's own handler ran), the
    // first one has been handled too.
    void deliver(long channel, const QString& text) {
        // Clearing all four logs makes each expectation cover this delivery only.
        reactions_.calls.clear();
        reactions_.states.clear();
        mainWindow_.calls.clear();
        answering_.calls.clear();
        const int before = sentinels_;
        ASSERT_TRUE(senders_[channel]->Send(text));
        ASSERT_TRUE(senders_[channel]->Send(kSentinel));
        ASSERT_TRUE(waitFor([&] { return sentinels_ > before; }));
    }
    QString callState() const {
        // For example, bRecCall true with sCallType "2" gives "rec=1 type=2".
        return QStringLiteral("rec=%1 type=%2").arg(int(form_->bRecCall)).arg(form_->sCallType);
    }

    static inline const QString kSentinel = QStringLiteral("Sentinel");
    int sentinels_ = 0;
    std::unique_ptr<frmProc> form_;
    std::map<long, std::unique_ptr<uDi>> senders_;
    // The main window fake holds a pointer to this bar, so it must live as long as the form can
    // write to it.
    TrellisStatusBar bar_;
};

TEST_F(DispatchTest, EveryKeywordReachesItsHandlerWithThePartsItNeeds) {
    struct Case {
        const char* name;
        long channel;
        QString text;
        QStringList calls;
        // The call state after the message: "rec=<0|1> type=<sCallType>".
        QString state;
        // Expected main-window and answering calls, as filtered by neighbourCalls.
        QStringList neighbours = {};
    };
    const QString s = QStringLiteral("rec=0 type=prev");
    // Keyword plus eight parts. cidCalled is the same eight parts joined with "|", the way the
    // fake records the handler's arguments.
    const QString cid9 = msg({QStringLiteral("Tapi_CID"), QStringLiteral("2"), QStringLiteral("Ann"),
                              QStringLiteral("555"), QStringLiteral("Ann Example"), QStringLiteral("ann.png"),
                              QStringLiteral("True"), QStringLiteral("1"), QStringLiteral("False")});
    const QString cidCalled = QStringLiteral("(2|Ann|555|Ann Example|ann.png|True|1|False)");
    // Traces: "True", "TRUE", "true" and "7" each set the record flag, while "maybe" does not. A
    // ring count of "x3" or 4294967296 (2 to the 32) skips the handler but still applies the flag.
    // "one" as a line index reads 0. LineStatus needs four parts, and 70000 is above 65535. Caller
    // ID needs eight parts after the keyword and ignores extras. Keywords match letter case
    // exactly. Mail needs five parts and ignores a sixth. "UPDATE_WWW" followed by CR LF does not
    // match.
    const Case cases[] = {
        {"incoming takes the record flag",
         kChannelCallProgress,
         msg({QStringLiteral("Tapi_Incomming"), QStringLiteral("0"), QStringLiteral("True")}),
         {QStringLiteral("HandleTapiIncoming(0)")},
         QStringLiteral("rec=1 type=prev")},
        {"modem incoming, flag as a number",
         kChannelCallProgress,
         msg({QStringLiteral("Comm_Incomming"), QStringLiteral("1"), QStringLiteral("7")}),
         {QStringLiteral("HandleCommIncoming(1)")},
         QStringLiteral("rec=1 type=prev")},
        {"incoming without a flag keeps it",
         kChannelCallProgress,
         msg({QStringLiteral("Tapi_Incomming"), QStringLiteral("0")}),
         {QStringLiteral("HandleTapiIncoming(0)")},
         s},
        {"ring",
         kChannelCallProgress,
         msg({QStringLiteral("Tapi_Ring"), QStringLiteral("0"), QStringLiteral("3"), QStringLiteral("TRUE")}),
         {QStringLiteral("HandleTapiRing(0|3)")},
         QStringLiteral("rec=1 type=prev")},
        {"ring count not a number: flag only",
         kChannelCallProgress,
         msg({QStringLiteral("Tapi_Ring"), QStringLiteral("0"), QStringLiteral("x3"),
              QStringLiteral("true")}),
         {},
         QStringLiteral("rec=1 type=prev")},
        {"ring count beyond 32 bits",
         kChannelCallProgress,
         msg({QStringLiteral("Tapi_Ring"), QStringLiteral("0"), QStringLiteral("4294967296"),
              QStringLiteral("maybe")}),
         {},
         s},
        {"unreadable line index reads 0",
         kChannelCallProgress,
         msg({QStringLiteral("Tapi_Connected"), QStringLiteral("one")}),
         {QStringLiteral("HandleTapiConnected(0)")},
         s},
        {"line status",
         kChannelCallProgress,
         msg({QStringLiteral("LineStatus"), QStringLiteral("0"), QStringLiteral("1"),
              QStringLiteral("True")}),
         {QStringLiteral("HandleLineStatus(0|1|1)")},
         s},
        {"line status with three parts",
         kChannelCallProgress,
         msg({QStringLiteral("LineStatus"), QStringLiteral("0"), QStringLiteral("1")}),
         {},
         s},
        {"line state beyond 16 bits",
         kChannelCallProgress,
         msg({QStringLiteral("LineStatus"), QStringLiteral("0"), QStringLiteral("70000"),
              QStringLiteral("0")}),
         {},
         s},
        {"caller ID with eight parts after the keyword",
         kChannelCallProgress,
         cid9,
         {QStringLiteral("HandleTapiCallerID") + cidCalled},
         s},
        {"caller ID with one part missing", kChannelCallerId, cid9.left(cid9.lastIndexOf(kCrLf)), {}, s},
        {"caller ID with an extra part",
         kChannelCallerId,
         cid9 + kCrLf + QStringLiteral("extra"),
         {QStringLiteral("HandleTapiCallerID") + cidCalled},
         s},
        {"modem caller ID on 209",
         kChannelCallerId,
         QString(cid9).replace(0, 4, QStringLiteral("Comm")),
         {QStringLiteral("HandleCommCallerID") + cidCalled},
         s},
        {"ring on 209 is ignored",
         kChannelCallerId,
         msg({QStringLiteral("Tapi_Ring"), QStringLiteral("0"), QStringLiteral("3"), QStringLiteral("True")}),
         {},
         s},
        {"call progress",
         kChannelCallProgress,
         msg({QStringLiteral("Tapi_Disconnected"), QStringLiteral("4")}),
         {QStringLiteral("HandleTapiDisconnected(4)")},
         s},
        {"greeting",
         kChannelCallProgress,
         msg({QStringLiteral("PlayGreet"), QStringLiteral("0")}),
         {QStringLiteral("HandlePlayGreet(0)")},
         s},
        {"legal greeting",
         kChannelCallProgress,
         msg({QStringLiteral("PlayLegalGreet"), QStringLiteral("0")}),
         {QStringLiteral("HandlePlayLegalGreet(0)")},
         s},
        {"message recording",
         kChannelCallProgress,
         msg({QStringLiteral("RecMessage"), QStringLiteral("0")}),
         {QStringLiteral("HandleRecMessage(0)")},
         s},
        {"call recording",
         kChannelCallProgress,
         msg({QStringLiteral("RecCall"), QStringLiteral("0")}),
         {QStringLiteral("HandleRecCall(0)")},
         s},
        {"digit",
         kChannelCallProgress,
         msg({QStringLiteral("Tapi_MonitorDigit"), QStringLiteral("0"), QStringLiteral("#")}),
         {QStringLiteral("HandleMonitorDigit(0|#)")},
         s},
        {"digit missing",
         kChannelCallProgress,
         msg({QStringLiteral("Tapi_MonitorDigit"), QStringLiteral("0")}),
         {},
         s},
        {"end of call stores the type first",
         kChannelEndOfCall,
         msg({QStringLiteral("Tapi_Idle"), QStringLiteral("0"), QStringLiteral("3")}),
         {QStringLiteral("HandleTapiIdle(0)")},
         QStringLiteral("rec=0 type=3")},
        {"end of call on 207 too",
         kChannelCallProgress,
         msg({QStringLiteral("Comm_Idle"), QStringLiteral("0"), QStringLiteral("2")}),
         {QStringLiteral("HandleCommIdle(0)")},
         QStringLiteral("rec=0 type=2")},
        {"end of call without a type keeps the last one",
         kChannelEndOfCall,
         msg({QStringLiteral("Tapi_Idle"), QStringLiteral("0")}),
         {QStringLiteral("HandleTapiIdle(0)")},
         s},
        {"keywords keep their letter case",
         kChannelEndOfCall,
         msg({QStringLiteral("tapi_idle"), QStringLiteral("0"), QStringLiteral("2")}),
         {},
         s},
        {"dialing on 210 is ignored", kChannelEndOfCall, QStringLiteral("Tapi_Dialing"), {}, s},
        {"unknown keyword",
         kChannelCallProgress,
         msg({QStringLiteral("Tapi_Bogus"), QStringLiteral("0")}),
         {},
         s},
        {"empty text", kChannelCallProgress, QString(), {}, s},
        {"unload on 207 exits",
         kChannelCallProgress,
         QStringLiteral("UnLoad_Me"),
         {},
         s,
         {QStringLiteral("ExitApp()")}},
        {"unload on 209 is ignored", kChannelCallerId, QStringLiteral("UnLoad_Me"), {}, s},
        {"unload on 210 is ignored", kChannelEndOfCall, QStringLiteral("UnLoad_Me"), {}, s},
        {"mail with five parts",
         kChannelMailRelay,
         mail({QStringLiteral("SendMail"), QStringLiteral("ann@example.org"), QStringLiteral("New call"),
               QStringLiteral("Line one\r\nLine two"), QStringLiteral("NOFILE")}),
         {QStringLiteral("SendByQ(ann@example.org|New call|Line one\r\nLine two|NOFILE)")},
         s},
        {"mail with six parts",
         kChannelMailRelay,
         mail({QStringLiteral("SendMail"), QStringLiteral("a@b.c"), QStringLiteral("S"), QStringLiteral("B"),
               QStringLiteral("/x.wav"), QStringLiteral("extra")}),
         {QStringLiteral("SendByQ(a@b.c|S|B|/x.wav)")},
         s},
        {"mail with four parts",
         kChannelMailRelay,
         mail(
             {QStringLiteral("SendMail"), QStringLiteral("a@b.c"), QStringLiteral("S"), QStringLiteral("B")}),
         {},
         s},
        {"mail keyword in another case",
         kChannelMailRelay,
         mail({QStringLiteral("SENDMAIL"), QStringLiteral("a@b.c"), QStringLiteral("S"), QStringLiteral("B"),
               QStringLiteral("NOFILE")}),
         {},
         s},
        {"web options changed",
         kChannelProcessControl,
         QStringLiteral("UPDATE_WWW"),
         {},
         s,
         {QStringLiteral("GetDefaultAnswering()"), QStringLiteral("GetOptions()")}},
        {"web options text followed by a line break",
         kChannelProcessControl,
         QStringLiteral("UPDATE_WWW\r\n"),
         {},
         s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resets the call state so each case is judged from s alone.
        form_->bRecCall = false;
        form_->sCallType = QStringLiteral("prev");
        deliver(c.channel, c.text);
        EXPECT_EQ(reactions_.calls, c.calls);
        EXPECT_EQ(callState(), c.state);
        EXPECT_EQ(neighbourCalls(mainWindow_, answering_), c.neighbours);
    }
}

TEST_F(DispatchTest, HandlersRunBetweenTheStepsOfTheirRow) {
    form_->bRecCall = false;
    form_->sCallType = QStringLiteral("prev");
    // The incoming-call handler sees the old record flag; the end-of-call
    // handler sees the new call type.
    deliver(kChannelCallProgress,
            msg({QStringLiteral("Tapi_Incomming"), QStringLiteral("0"), QStringLiteral("True")}));
    EXPECT_EQ(reactions_.states, QStringList{QStringLiteral("rec=0 type=prev")});
    deliver(kChannelEndOfCall, msg({QStringLiteral("Comm_Idle"), QStringLiteral("0"), QStringLiteral("2")}));
    // rec=1 is left over from the first delivery, since the state is not reset between the two.
    // The idle handler already sees type 2, so the type is stored before it runs.
    EXPECT_EQ(reactions_.states, QStringList{QStringLiteral("rec=1 type=2")});
}

TEST_F(DispatchTest, MailProgressGoesToTheStatusBar) {
    deliver(kChannelCallProgress,
            msg({QStringLiteral("MAIL"), QStringLiteral("0"), QStringLiteral("Sending mail: 40 %")}));
    // The third part of a MAIL message becomes panel 6's text.
    EXPECT_EQ(bar_.PanelText(6), QStringLiteral("Sending mail: 40 %"));
    deliver(kChannelCallProgress, msg({QStringLiteral("MAIL"), QStringLiteral("0")}));
    // Without that part, the panel keeps its previous text.
    EXPECT_EQ(bar_.PanelText(6), QStringLiteral("Sending mail: 40 %"));
}

TEST_F(DispatchTest, AServiceNoticeShowsABalloonAndTheStatusLine) {
    globals().gsAppTitle = QStringLiteral("Zolt");
    const QString text = QStringLiteral("The greeting \"/x/Greets/Gone.wav\" cannot be played");
    deliver(kChannelCallProgress, msg({kServiceNotice, QStringLiteral("0"), text}));
    // The balloon's arguments are the application title and the notice text, joined with "|".
    EXPECT_TRUE(mainWindow_.calls.contains(QStringLiteral("DisplayBallonCallSetails(Zolt|") + text + ")"))
        << mainWindow_.calls.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(bar_.PanelText(6), text);
    // Without its text it shows nothing.
    mainWindow_.calls.clear();
    deliver(kChannelCallProgress, msg({kServiceNotice, QStringLiteral("0")}));
    EXPECT_TRUE(mainWindow_.calls.filter(QStringLiteral("DisplayBallon")).isEmpty());
}

// An open line whose calls are left ringing for want of room says so with
// each of its statuses: the mark stands until a status comes without it.
TEST_F(DispatchTest, TheMarkOfCallsLeftRingingStandsUntilAStatusComesWithoutIt) {
    // Collects only the left-ringing marks from the main window's log.
    const auto marks = [&] { return mainWindow_.calls.filter(QStringLiteral("ShowLeftRinging")); };
    // A fifth part of "LeftRinging" shows the mark as 1; no fifth part shows it as 0.
    deliver(kChannelCallProgress, msg({QStringLiteral("LineStatus"), QStringLiteral("0"), QStringLiteral("0"),
                                       QStringLiteral("False"), QStringLiteral("LeftRinging")}));
    EXPECT_EQ(marks(), QStringList{QStringLiteral("ShowLeftRinging(1)")});
    mainWindow_.calls.clear();
    deliver(kChannelCallProgress, msg({QStringLiteral("LineStatus"), QStringLiteral("0"), QStringLiteral("0"),
                                       QStringLiteral("False")}));
    EXPECT_EQ(marks(), QStringList{QStringLiteral("ShowLeftRinging(0)")});
    // The service's end takes it too.
    deliver(kChannelCallProgress, msg({QStringLiteral("LineStatus"), QStringLiteral("0"), QStringLiteral("0"),
                                       QStringLiteral("False"), QStringLiteral("LeftRinging")}));
    mainWindow_.calls.clear();
    // A fifth part of "ServiceEnds" also clears the mark.
    deliver(kChannelCallProgress, msg({QStringLiteral("LineStatus"), QStringLiteral("0"), QStringLiteral("0"),
                                       QStringLiteral("False"), QStringLiteral("ServiceEnds")}));
    EXPECT_EQ(marks(), QStringList{QStringLiteral("ShowLeftRinging(0)")});
}

// Calls left ringing for another cause than a full disk: the mark says the
// service's own words.
TEST_F(DispatchTest, CallsLeftRingingForAnotherCauseThanAFullDiskShowTheCause) {
    const QString cause =
        QStringLiteral("The day folder below /x/Data/Log cannot be made (Not a directory): the "
                       "answering machine leaves calls ringing until it can be made.");
    // A sixth part is the cause, passed to the mark after the 1.
    deliver(kChannelCallProgress, msg({QStringLiteral("LineStatus"), QStringLiteral("0"), QStringLiteral("0"),
                                       QStringLiteral("False"), QStringLiteral("LeftRinging"), cause}));
    EXPECT_EQ(mainWindow_.calls.filter(QStringLiteral("ShowLeftRinging")),
              QStringList{QStringLiteral("ShowLeftRinging(1|") + cause + QLatin1Char(')')});
}

// A notice about a greeting names its file and what callers hear instead:
// that greeting is marked, and the balloon comes only when the mark is news,
// naming the greeting as the quick bar does, not the file.
TEST_F(DispatchTest, AServiceNoticeNamingAGreetingMarksIt) {
    // The balloon wording checked below depends on the English translation, so the load must
    // succeed.
    ASSERT_EQ(mdlTrans::LoadTranslation(file(QStringLiteral("Trans/English"))), 0);
    const QString balloon =
        QStringLiteral("The greeting \"Gone\" cannot be played: callers hear only the beep");
    const QString text = QStringLiteral("The greeting \"/x/Greets/Gone.wav\" cannot be played");
    const struct {
        const char* name;
        bool news; // the main window's answer: not marked so yet
        bool balloon;
    } cases[] = {{"not marked yet", true, true}, {"marked so already", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mainWindow_.ShowGreetingFaultAnswer = c.news;
        deliver(kChannelCallProgress, msg({kServiceNotice, QStringLiteral("0"), text,
                                           QStringLiteral("/x/Greets/Gone.wav"), QStringLiteral("Beep")}));
        EXPECT_TRUE(mainWindow_.calls.contains(QStringLiteral("ShowGreetingFault(/x/Greets/Gone.wav|") +
                                               text + QStringLiteral("|Beep)")))
            << mainWindow_.calls.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(mainWindow_.calls.contains(QStringLiteral("DisplayBallonCallSetails(") +
                                             globals().gsAppTitle + QLatin1Char('|') + balloon + ")"),
                  c.balloon)
            << mainWindow_.calls.join(QLatin1Char(' ')).toStdString();
        // A balloon never carries the notice's raw text with the file path; only the status panel
        // does, in both cases.
        EXPECT_TRUE(
            mainWindow_.calls.filter(QStringLiteral("DisplayBallonCallSetails")).filter(text).isEmpty());
        EXPECT_EQ(bar_.PanelText(6), text);
    }
    // Restores a true answer so that the last check cannot pass merely because the answer was
    // false.
    mainWindow_.ShowGreetingFaultAnswer = true;
    // A notice about anything else marks nothing.
    deliver(kChannelCallProgress,
            msg({kServiceNotice, QStringLiteral("0"), QStringLiteral("Access refused")}));
    EXPECT_TRUE(mainWindow_.calls.filter(QStringLiteral("ShowGreetingFault")).isEmpty());
}

TEST_F(DispatchTest, TheEndOfACallOnBothChannelsInEitherOrderGivesOneType) {
    // Runs both orders, end-of-call channel first and then call-progress channel first.
    for (const long first : {kChannelEndOfCall, kChannelCallProgress}) {
        const long second = first == kChannelEndOfCall ? kChannelCallProgress : kChannelEndOfCall;
        form_->sCallType = QStringLiteral("prev");
        const QString idle = msg({QStringLiteral("Tapi_Idle"), QStringLiteral("0"), QStringLiteral("4")});
        deliver(first, idle);
        EXPECT_EQ(form_->sCallType, QStringLiteral("4"));
        // Delivering the same idle text on the other channel leaves the type at 4.
        deliver(second, idle);
        EXPECT_EQ(form_->sCallType, QStringLiteral("4"));
        // deliver clears the log, so this is what the second delivery alone produced.
        EXPECT_EQ(reactions_.calls, QStringList{QStringLiteral("HandleTapiIdle(0)")});
    }
}

TEST_F(DispatchTest, UnLoadMeFromASecondDesktopMayUnloadTheServiceLinkInsideItsHandler) {
    // The main window's exit unloads every window, this one included.
    form_.reset();
    ServiceLinkHost host(&reactions_);
    host.LoadForm();
    // Unloads the host from inside ExitApp, which runs within the UnLoad_Me handler itself.
    struct ExitingMainWindow : RecordingMainWindow {
        ServiceLinkHost* host = nullptr;
        void ExitApp() override {
            RecordingMainWindow::ExitApp();
            host->Unload();
        }
    } exiting;
    exiting.IsLoadedAnswer = true;
    exiting.host = &host;
    // Stands in for the MainWindow neighbour until the end of the test.
    ScopedNeighbour<MainWindow> main(exiting);
    ASSERT_TRUE(senders_[kChannelCallProgress]->Send(QStringLiteral("UnLoad_Me")));
    ASSERT_TRUE(waitFor([&] { return !host.IsLoaded(); }));
    EXPECT_TRUE(exiting.calls.contains(QStringLiteral("ExitApp()")));
    EXPECT_TRUE(reactions_.calls.contains(QStringLiteral("UnloadWindows()")));
    // Lets events queued during the unload run before the call status is read.
    zolt::test::spin(std::chrono::milliseconds(50));
    EXPECT_EQ(host.sCallStatus(), QStringLiteral("NOTHING"));
}

} // namespace
} // namespace zolt::desktop::test
