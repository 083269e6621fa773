/*
 * Tests uDi, a control that joins a numbered channel and exchanges texts with other controls on
 * that channel through Unix socket files in a folder per channel. Each test connects controls and
 * records what they raise into a Received. It sends texts, then waits with waitUntil and spin so
 * that deliveries queued in the event loop arrive before the checks. Further tests cover the
 * folder layout, modes and ownership under XDG_RUNTIME_DIR or the installation's Channels folder,
 * refusal of unsafe folders, the text size limit, and broken streams written straight to a socket.
 * The last tests start the zoltmsg program as sender or listener to show that texts cross
 * processes.
 */
#include "platform/channel/uDi.h"

#include "common/ChannelMessage.h"

#include "tests/support/Programs.h"
#include "tests/support/TempInstall.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <ostream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// Lets gtest print QString values in failure messages, cut to the first 200 characters so that a
// megabyte text does not flood the output.
void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.left(200).toStdString() << '"';
}

namespace zolt {
namespace {

using namespace std::chrono_literals;
using test::spin;
using test::waitUntil;

// Everything a control raised.
struct Received {
    // Texts in the order MessageArrived raised them, and the number of times ChannelClosed was
    // raised.
    QStringList texts;
    int closed = 0;
};

void record(uDi& control, Received& into) {
    // The control is the context object, so the connections end with the control. into is captured
    // by reference and must outlive the control's deliveries.
    QObject::connect(&control, &uDi::MessageArrived, &control,
                     [&into](const QString& text) { into.texts << text; });
    QObject::connect(&control, &uDi::ChannelClosed, &control, [&into] { ++into.closed; });
}

// Records what the receiver raises and connects it to the channel, then the
// sender, so that the receiver hears the sender's first text.
testing::AssertionResult connectPair(uDi& sender, uDi& receiver, Received& got, long channel) {
    record(receiver, got);
    // Each failure carries that control's errorText, so ASSERT_TRUE(connectPair(...)) shows why
    // attaching failed.
    if (!receiver.Connect(channel))
        return testing::AssertionFailure() << "receiver: " << receiver.errorText().toStdString();
    if (!sender.Connect(channel))
        return testing::AssertionFailure() << "sender: " << sender.errorText().toStdString();
    return testing::AssertionSuccess();
}

// Sets an environment variable for one scope.
class ScopedEnv {
public:
    // previous_ and had_ are read before qputenv, so the destructor restores the value from before
    // this scope. A variable set to an empty value counts as set and is restored as empty.
    ScopedEnv(const char* name, const QByteArray& value) : name_(name), previous_(qgetenv(name)) {
        had_ = qEnvironmentVariableIsSet(name);
        qputenv(name, value);
    }
    // Puts back the earlier value, or removes the variable if there was none before.
    ~ScopedEnv() {
        if (had_)
            qputenv(name_, previous_);
        else
            qunsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object. Every use here passes a
    // string literal.
    const char* name_;
    QByteArray previous_;
    bool had_ = false;
};

// Returns the permission, setuid, setgid and sticky bits (mask 07777) of the path itself, since
// lstat does not follow a link. A folder made 0700 gives 0700, and a path lstat fails on gives -1.
int modeOf(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// A client socket connected straight to a control's socket, bypassing uDi.
int rawConnect(const QString& path) {
    // SOCK_CLOEXEC keeps the descriptor out of programs these tests start afterwards.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    // No terminator is copied. address{} zeroed sun_path, so a shorter path still ends with a zero
    // byte.
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    // Returns -1 instead of failing the test, so the caller checks the result with ASSERT_GE.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Builds raw bytes for a receiver's socket: a 4-byte length, most significant byte first, then the
// payload. The length is written as given rather than measured, so a frame can announce more than
// it carries; frame(2, "ok") gives 00 00 00 02 'o' 'k'.
QByteArray frame(quint32 announced, const QByteArray& payload) {
    QByteArray bytes;
    // The shift runs 24, 16, 8 and 0, taking one byte of announced each time.
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes += char((announced >> shift) & 0xff);
    return bytes + payload;
}

// A text of every kind of character, so a lost or shifted byte shows.
QString patternText(qsizetype characters, int seed) {
    // Character i is alphabet[(i * 7 + seed) % 20]. The alphabet has 20 characters, and since 7
    // shares no factor with 20, every character recurs with neighbours that differ. The text mixes
    // one-, two- and three-byte UTF-8 characters with \r, \n and 0x14.
    QString text;
    text.reserve(characters);
    const QString alphabet = QStringLiteral("abcXYZ019\r\n\x14 äöü€漢字-");
    for (qsizetype i = 0; i < characters; ++i)
        text += alphabet.at((i * 7 + seed) % alphabet.size());
    return text;
}

class ChannelTest : public testing::Test {
protected:
    // install is built before SetUp runs, and each test stops here unless it reports ok.
    void SetUp() override { ASSERT_TRUE(install.ok()); }
    test::TempInstall install;
};

TEST_F(ChannelTest, EachControlGetsTheOthersTextsButNotItsOwn) {
    uDi a, b, other;
    Received atA, atB, atOther;
    record(a, atA);
    record(b, atB);
    record(other, atOther);
    ASSERT_TRUE(a.Connect(kChannelCallProgress));
    ASSERT_TRUE(b.Connect(kChannelCallProgress));
    // other is on a different channel, so it must hear neither text.
    ASSERT_TRUE(other.Connect(kChannelLineCommand));

    ASSERT_TRUE(a.Send(QStringLiteral("from a")));
    ASSERT_TRUE(waitUntil([&] { return !atB.texts.isEmpty(); }));
    ASSERT_TRUE(b.Send(QStringLiteral("from b")));
    ASSERT_TRUE(waitUntil([&] { return !atA.texts.isEmpty(); }));
    // This extra wait gives any wrong delivery, such as a control hearing its own text, time to
    // arrive before the lists are compared.
    spin(100ms);

    EXPECT_EQ(atA.texts, QStringList{"from b"});
    EXPECT_EQ(atB.texts, QStringList{"from a"});
    EXPECT_TRUE(atOther.texts.isEmpty());
}

TEST_F(ChannelTest, FiveHundredTextsArriveInTheOrderSent) {
    uDi sender, receiver;
    Received got;
    ASSERT_TRUE(connectPair(sender, receiver, got, kChannelEndOfCall));
    QStringList sent;
    for (int i = 0; i < 500; ++i) {
        // Each text holds \r\n, so the comparison also shows that line breaks stay inside one text
        // rather than splitting it.
        sent << QStringLiteral("Tapi_Idle\r\n0\r\n%1").arg(i);
        ASSERT_TRUE(sender.Send(sent.last()));
    }
    ASSERT_TRUE(waitUntil([&] { return got.texts.size() >= 500; }));
    spin(50ms);
    EXPECT_EQ(got.texts, sent);
}

TEST_F(ChannelTest, TextSentWhileNobodyListensIsLost) {
    uDi sender;
    ASSERT_TRUE(sender.Connect(kChannelProcessControl));
    ASSERT_TRUE(sender.Send(QStringLiteral("UNLOAD"))); // lost: Send still succeeds
    EXPECT_EQ(sender.lastReceivers(), 0);               // but the count says so

    uDi late;
    Received got;
    record(late, got);
    // late attaches only after "UNLOAD" was sent, so it gets just the second text, and the sender
    // counts one receiver.
    ASSERT_TRUE(late.Connect(kChannelProcessControl));
    ASSERT_TRUE(sender.Send(QStringLiteral("GETSOUNDINDEX")));
    EXPECT_EQ(sender.lastReceivers(), 1);
    ASSERT_TRUE(waitUntil([&] { return !got.texts.isEmpty(); }));
    spin(100ms);
    EXPECT_EQ(got.texts, QStringList{"GETSOUNDINDEX"});
}

TEST_F(ChannelTest, LargeTextsArriveWholeAndOverLimitTextsGoNowhere) {
    uDi sender, receiver;
    Received got;
    ASSERT_TRUE(connectPair(sender, receiver, got, kChannelMailRelay));

    const QString oneMiB = patternText(1024 * 1024, 1);
    // kMaxTextBytes ASCII characters encode to exactly kMaxTextBytes UTF-8 bytes, the largest text
    // Send accepts.
    const QString atLimit = QString(uDi::kMaxTextBytes, QLatin1Char('L'));
    // Under the limit in characters, over it in UTF-8 bytes.
    const QString overLimit = QString(uDi::kMaxTextBytes / 2 + 1, QChar(0xe9));

    ASSERT_TRUE(sender.Send(oneMiB));
    // U+00E9 takes two bytes: with a limit of 10, 6 characters make 12 bytes. The refused text
    // sets an errorText that names the limit and is never delivered, as the count of 3 below
    // shows.
    EXPECT_FALSE(sender.Send(overLimit));
    EXPECT_TRUE(sender.errorText().contains(QString::number(uDi::kMaxTextBytes)))
        << sender.errorText().toStdString();
    ASSERT_TRUE(sender.Send(atLimit));
    ASSERT_TRUE(sender.Send(QStringLiteral("after")));
    // A successful Send clears the error left by the refused one.
    EXPECT_TRUE(sender.errorText().isEmpty());

    // 60 s are allowed because a megabyte text and a text at the limit must both be read.
    ASSERT_TRUE(waitUntil([&] { return got.texts.size() >= 3; }, 60s));
    spin(100ms);
    ASSERT_EQ(got.texts.size(), 3);
    // EXPECT_TRUE with == keeps a mismatch from printing these large texts.
    EXPECT_TRUE(got.texts.at(0) == oneMiB);
    EXPECT_TRUE(got.texts.at(1) == atLimit);
    EXPECT_EQ(got.texts.at(2), "after");
}

TEST_F(ChannelTest, SendWithoutAttachFails) {
    uDi control;
    EXPECT_FALSE(control.isConnected());
    EXPECT_FALSE(control.Send(QStringLiteral("HELLO")));
    EXPECT_FALSE(control.errorText().isEmpty());
    // A negative channel number is refused at Connect and also sets errorText.
    EXPECT_FALSE(control.Connect(-1));
    EXPECT_FALSE(control.errorText().isEmpty());
}

TEST_F(ChannelTest, StaleSocketIsRemovedAndLivePeersStillGetTheText) {
    uDi sender, receiver;
    Received got;
    ASSERT_TRUE(connectPair(sender, receiver, got, kChannelCallerId));

    // What a program that died leaves behind: a bound socket nobody listens on.
    const QString stale = sender.channelFolder() + QStringLiteral("/99999-1-deadbeef.sock");
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray native = QFile::encodeName(stale);
        std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
        ::close(fd);
    }
    // A plain file of another name is none of ours and stays.
    const QString stranger = sender.channelFolder() + QStringLiteral("/notes.txt");
    {
        QFile file(stranger);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFileInfo::exists(stale));

    // The stale file is already gone on the next line, with no wait, so this Send removed it.
    // notes.txt and the receiver's live socket stay.
    ASSERT_TRUE(sender.Send(QStringLiteral("Tapi_CID")));
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_TRUE(QFileInfo::exists(stranger));
    EXPECT_TRUE(QFileInfo::exists(receiver.socketPath()));
    ASSERT_TRUE(waitUntil([&] { return !got.texts.isEmpty(); }));
    EXPECT_EQ(got.texts, QStringList{"Tapi_CID"});
    // Removed so that nothing of the test's own is left in the channel folder.
    QFile::remove(stranger);
}

TEST_F(ChannelTest, InstallationsNeverSeeEachOthersTexts) {
    QTemporaryDir secondHome;
    ASSERT_TRUE(secondHome.isValid());
    uDi firstSender, firstReceiver, secondReceiver;
    Received atFirst, atSecond;
    record(firstReceiver, atFirst);
    record(secondReceiver, atSecond);
    ASSERT_TRUE(firstSender.Connect(kChannelCallProgress));
    ASSERT_TRUE(firstReceiver.Connect(kChannelCallProgress));
    {
        // ZOLT_HOME is changed only while secondReceiver attaches. The control keeps the folder it
        // found then, as the comparison below shows.
        ScopedEnv home("ZOLT_HOME", QFile::encodeName(secondHome.path()));
        ASSERT_TRUE(secondReceiver.Connect(kChannelCallProgress));
    }
    EXPECT_NE(firstReceiver.channelFolder(), secondReceiver.channelFolder());

    ASSERT_TRUE(firstSender.Send(QStringLiteral("LineStatus\r\n0\r\n0\r\nFalse")));
    ASSERT_TRUE(waitUntil([&] { return !atFirst.texts.isEmpty(); }));
    // Waits 150 ms more so that a text wrongly crossing into the second installation would have
    // arrived.
    spin(150ms);
    EXPECT_EQ(atFirst.texts, QStringList{"LineStatus\r\n0\r\n0\r\nFalse"});
    EXPECT_TRUE(atSecond.texts.isEmpty());
}

TEST_F(ChannelTest, ChannelFoldersAreOnlyForTheOwner) {
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    // Points the runtime folder at a fresh temporary folder for the whole test.
    ScopedEnv base("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    uDi control;
    ASSERT_TRUE(control.Connect(kChannelSpeech)) << control.errorText().toStdString();

    // The expected layout is <runtime>/zolt-<euid>/<installation>/<channel>, so euid 1000 on
    // channel 206 gives <runtime>/zolt-1000/<installation>/206.
    const QString user = runtime.path() + QStringLiteral("/zolt-") + QString::number(::geteuid());
    const QString channelFolder = control.channelFolder();
    EXPECT_TRUE(channelFolder.startsWith(user + QLatin1Char('/'))) << channelFolder.toStdString();
    EXPECT_EQ(QFileInfo(channelFolder).fileName(), "206");
    // Each of the three levels must be mode 0700 and owned by the effective user.
    for (const QString& level : {user, QFileInfo(channelFolder).absolutePath(), channelFolder}) {
        SCOPED_TRACE(level.toStdString());
        EXPECT_EQ(modeOf(level), 0700);
        EXPECT_EQ(QFileInfo(level).ownerId(), ::geteuid());
    }
    EXPECT_EQ(QFileInfo(control.socketPath()).absolutePath(), channelFolder);

    control.Disconnect();
    EXPECT_FALSE(QFileInfo::exists(channelFolder)); // empty folders do not pile up
}

// Without a runtime folder (a service started outside a login session) the
// installation keeps its channels in a private folder of its own, not in /tmp,
// and keeps the folders.
TEST_F(ChannelTest, WithoutARuntimeFolderTheInstallationKeepsItsChannels) {
    if (QFileInfo::exists(QStringLiteral("/run/user/%1").arg(::geteuid())))
        GTEST_SKIP() << "this machine has a runtime folder for the user";
    // Set to an empty value, not unset, and restored when the test ends.
    ScopedEnv base("XDG_RUNTIME_DIR", QByteArray());
    uDi sender, receiver;
    Received got;
    ASSERT_TRUE(connectPair(sender, receiver, got, kChannelEndOfCall));

    const QString own = install.file(QStringLiteral("Channels"));
    // Without a runtime folder, the channel folder sits in the installation's Channels folder,
    // named by the channel number, 210 here.
    EXPECT_EQ(receiver.channelFolder(), own + QStringLiteral("/210"));
    EXPECT_EQ(modeOf(own), 0700);
    EXPECT_EQ(modeOf(own + QStringLiteral("/210")), 0700);
    ASSERT_TRUE(sender.Send(QStringLiteral("Tapi_Idle\r\n0\r\n2")));
    EXPECT_TRUE(waitUntil([&] { return !got.texts.isEmpty(); }));

    // Left in place when the controls leave: on a full disk whose folders
    // take blocks the next start could not make them again.
    receiver.Disconnect();
    sender.Disconnect();
    EXPECT_TRUE(QFileInfo(own + QStringLiteral("/210")).isDir());

    // A folder there that others may enter is refused, not passed over for /tmp.
    ASSERT_TRUE(QDir().mkpath(own));
    // Opening the folder to others makes the next attach fail. The mode is left as set, as the
    // last check shows.
    ASSERT_EQ(::chmod(QFile::encodeName(own).constData(), 0755), 0);
    uDi refused;
    EXPECT_FALSE(refused.Connect(kChannelEndOfCall));
    EXPECT_TRUE(refused.errorText().contains(QStringLiteral("open to other users")))
        << refused.errorText().toStdString();
    EXPECT_TRUE(refused.errorText().contains(own)) << refused.errorText().toStdString();
    EXPECT_EQ(modeOf(own), 0755);
}

// The folders are worked out once a process; each later attach still finds
// them checked: made anew when removed, refused when opened to others.
TEST_F(ChannelTest, FoldersPreparedBeforeAreCheckedAgainAtEachAttach) {
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    ScopedEnv base("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    const QString user = runtime.path() + QStringLiteral("/zolt-") + QString::number(::geteuid());
    QString installation;
    {
        // first is destroyed at the closing brace, so it detaches before the user folder is
        // removed.
        uDi first;
        ASSERT_TRUE(first.Connect(kChannelSpeech)) << first.errorText().toStdString();
        installation = QFileInfo(first.channelFolder()).absolutePath();
    }
    // Removing all of zolt-<euid> shows that later attaches make it again rather than trusting
    // what was checked earlier in this process.
    ASSERT_TRUE(QDir(user).removeRecursively());

    uDi sender, receiver;
    Received got;
    ASSERT_TRUE(connectPair(sender, receiver, got, kChannelSpeech));
    EXPECT_EQ(QFileInfo(receiver.channelFolder()).absolutePath(), installation);
    EXPECT_EQ(modeOf(user), 0700);
    EXPECT_EQ(modeOf(installation), 0700);
    ASSERT_TRUE(sender.Send(QStringLiteral("SPEAK")));
    ASSERT_TRUE(waitUntil([&] { return !got.texts.isEmpty(); }));

    struct Case {
        const char* name;
        QString folder;
    };
    for (const Case& c : {Case{"the user's folder", user}, Case{"the installation's folder", installation}}) {
        SCOPED_TRACE(c.name);
        // Each folder is opened to the group in turn and put back to 0700 afterwards, so the next
        // case sees only its own change.
        ASSERT_EQ(::chmod(QFile::encodeName(c.folder).constData(), 0750), 0);
        uDi refused;
        EXPECT_FALSE(refused.Connect(kChannelLineCommand));
        EXPECT_TRUE(refused.errorText().contains(QStringLiteral("open to other users")))
            << refused.errorText().toStdString();
        EXPECT_TRUE(refused.errorText().contains(c.folder)) << refused.errorText().toStdString();
        ASSERT_EQ(::chmod(QFile::encodeName(c.folder).constData(), 0700), 0);
    }
}

TEST(ChannelFolderRefusal, UnsafeUserFolderIsRefusedAndLeftAlone) {
    struct Case {
        const char* name;
        // make builds the unsafe thing at the user folder path; error is the text errorText must
        // contain; needsRoot marks cases that only root can set up.
        std::function<bool(const QString& user, const QString& runtime)> make;
        const char* error;
        bool needsRoot = false;
    };
    const Case cases[] = {
        {"OpenToGroup",
         [](const QString& user, const QString&) {
             return QDir().mkdir(user) && ::chmod(QFile::encodeName(user).constData(), 0750) == 0;
         },
         "open to other users"},
        {"OpenToEveryone",
         [](const QString& user, const QString&) {
             return QDir().mkdir(user) && ::chmod(QFile::encodeName(user).constData(), 0777) == 0;
         },
         "open to other users"},
        {"SymbolicLink",
         [](const QString& user, const QString& runtime) {
             const QString target = runtime + QStringLiteral("/elsewhere");
             // user becomes a link to a real 0700 folder, so only following the link would find a
             // folder. The control refuses it as not a folder.
             return ::mkdir(QFile::encodeName(target).constData(), 0700) == 0 && QFile::link(target, user);
         },
         "is not a folder"},
        {"PlainFile",
         [](const QString& user, const QString&) {
             QFile file(user);
             return file.open(QIODevice::WriteOnly);
         },
         "is not a folder"},
        {"OtherOwner",
         [](const QString& user, const QString&) {
             return ::mkdir(QFile::encodeName(user).constData(), 0700) == 0 &&
                    ::chown(QFile::encodeName(user).constData(), 65534, 65534) == 0;
         },
         "belongs to user", true},
    };
    // One installation serves all cases. Each case gets its own runtime folder below.
    test::TempInstall install;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0)
            continue; // only root can give a folder away
        QTemporaryDir runtime;
        ASSERT_TRUE(runtime.isValid());
        ScopedEnv base("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        const QString user = runtime.path() + QStringLiteral("/zolt-") + QString::number(::geteuid());
        ASSERT_TRUE(c.make(user, runtime.path()));
        // Taken before Connect, so the check below shows that the control left the mode unchanged.
        const int modeBefore = modeOf(user);

        uDi control;
        EXPECT_FALSE(control.Connect(kChannelLineCommand));
        EXPECT_FALSE(control.isConnected());
        EXPECT_TRUE(control.errorText().contains(QLatin1String(c.error)))
            << control.errorText().toStdString();
        EXPECT_TRUE(control.errorText().contains(user)) << control.errorText().toStdString();
        EXPECT_EQ(modeOf(user), modeBefore);
        // The control created nothing inside the refused path.
        EXPECT_TRUE(QDir(user).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    }
}

TEST_F(ChannelTest, ConnectAgainIsHarmlessAndMakesARemovedSocketAgain) {
    uDi sender, receiver;
    Received got;
    ASSERT_TRUE(connectPair(sender, receiver, got, kChannelLineCommand));
    const QString first = receiver.socketPath();
    // A second Connect to the same channel keeps the same socket path.
    ASSERT_TRUE(receiver.Connect(kChannelLineCommand));
    EXPECT_EQ(receiver.socketPath(), first);

    ASSERT_TRUE(QFile::remove(first));
    // With the file gone, Connect binds a new socket at a different path without raising
    // ChannelClosed.
    ASSERT_TRUE(receiver.Connect(kChannelLineCommand));
    EXPECT_TRUE(QFileInfo::exists(receiver.socketPath()));
    EXPECT_NE(receiver.socketPath(), first);
    EXPECT_EQ(got.closed, 0);

    ASSERT_TRUE(sender.Connect(kChannelLineCommand));
    ASSERT_TRUE(sender.Send(QStringLiteral("HELLO")));
    ASSERT_TRUE(waitUntil([&] { return !got.texts.isEmpty(); }));
    spin(100ms);
    EXPECT_EQ(got.texts, QStringList{"HELLO"}); // once, though the sender reached the old socket before
}

TEST_F(ChannelTest, ARemovedSocketIsMadeAgainWithoutBeingAsked) {
    uDi sender, receiver;
    Received got;
    record(receiver, got);
    ASSERT_TRUE(receiver.Connect(kChannelLineCommand));
    const QString first = receiver.socketPath();

    ASSERT_TRUE(QFile::remove(first));
    // No Connect is called here; within 20 s the control notices its file is gone and binds a new
    // socket at another path.
    ASSERT_TRUE(waitUntil(
        [&] { return receiver.socketPath() != first && QFileInfo::exists(receiver.socketPath()); }, 20s));
    EXPECT_EQ(got.closed, 0);
    ASSERT_TRUE(sender.Connect(kChannelLineCommand));
    ASSERT_TRUE(sender.Send(QStringLiteral("AGAIN")));
    ASSERT_TRUE(waitUntil([&] { return !got.texts.isEmpty(); }));
    EXPECT_EQ(got.texts, QStringList{"AGAIN"});
}

TEST_F(ChannelTest, DisconnectDetachesAndRaisesChannelClosedOnce) {
    uDi helper, client;
    Received atHelper;
    record(helper, atHelper);
    ASSERT_TRUE(helper.Connect(kChannelSpeechHelper));
    ASSERT_TRUE(client.Connect(kChannelSpeechHelper));
    const QString socket = helper.socketPath();

    // The second Disconnect changes nothing, so ChannelClosed is counted once and the socket file
    // is removed.
    helper.Disconnect();
    helper.Disconnect();
    EXPECT_EQ(atHelper.closed, 1);
    EXPECT_FALSE(helper.isConnected());
    EXPECT_FALSE(QFileInfo::exists(socket));
    EXPECT_FALSE(helper.Send(QStringLiteral("ENST:")));

    // The client is still attached and its Send succeeds, but the detached helper hears nothing.
    ASSERT_TRUE(client.Send(QStringLiteral("ULD:")));
    spin(150ms);
    EXPECT_TRUE(atHelper.texts.isEmpty());
}

TEST_F(ChannelTest, HandlersRunningLocalEventLoopsKeepOrderAndNestBoundedly) {
    uDi sender, receiver;
    ASSERT_TRUE(receiver.Connect(kChannelCallProgress));
    ASSERT_TRUE(sender.Connect(kChannelCallProgress));
    QStringList got;
    int depth = 0;
    int deepest = 0;
    // The handler spins a local event loop, so further deliveries can run inside it. depth counts
    // how deeply they nest.
    QObject::connect(&receiver, &uDi::MessageArrived, &receiver, [&](const QString& text) {
        got << text;
        deepest = std::max(deepest, ++depth);
        spin(5ms); // a wait that keeps the event loop running
        --depth;
    });
    QStringList sent;
    for (int i = 0; i < 60; ++i) {
        sent << QString::number(i);
        ASSERT_TRUE(sender.Send(sent.last()));
    }
    ASSERT_TRUE(waitUntil([&] { return got.size() >= 60; }, 30s));
    spin(50ms);
    EXPECT_EQ(got, sent);
    // More than 1 shows that nesting happened. At most kMaxNestedDeliveries shows it is bounded,
    // while the order still matches what was sent.
    EXPECT_GT(deepest, 1);
    EXPECT_LE(deepest, uDi::kMaxNestedDeliveries);
}

TEST_F(ChannelTest, BrokenStreamsDeliverNothingOfTheirBrokenFrame) {
    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList delivered;
    };
    const Case cases[] = {
        {"FrameOverTheLimit", frame(quint32(uDi::kMaxTextBytes) + 1, "xxxx"), {}},
        {"WholeFrameThenTornFrame", frame(2, "ok") + frame(10, "torn"), {"ok"}},
    };
    uDi sender, receiver;
    Received got;
    ASSERT_TRUE(connectPair(sender, receiver, got, kChannelMailHelper));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        got.texts.clear();
        const int fd = rawConnect(receiver.socketPath());
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::send(fd, c.bytes.constData(), size_t(c.bytes.size()), MSG_NOSIGNAL), c.bytes.size());
        // Only the torn case shuts its writing side, so the receiver sees the stream end inside a
        // frame. The over-limit case is judged from its header.
        if (QByteArray(c.name) == "WholeFrameThenTornFrame")
            ::shutdown(fd, SHUT_WR);
        // The receiver drops a stream it cannot trust: we see it hang up.
        ASSERT_TRUE(waitUntil([&] {
            // recv returning 0 means the receiver closed its end. MSG_DONTWAIT keeps each poll
            // from blocking.
            char byte;
            return ::recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
        }));
        ::close(fd);
        // A normal text afterwards shows the receiver still works and marks where this case's
        // deliveries end.
        ASSERT_TRUE(sender.Send(QStringLiteral("DONE_SEND_MAIL")));
        ASSERT_TRUE(waitUntil([&] { return got.texts.contains(QStringLiteral("DONE_SEND_MAIL")); }));
        EXPECT_EQ(got.texts, c.delivered + QStringList{"DONE_SEND_MAIL"});
    }
}

// zoltmsg listen, started and known to be attached.
std::unique_ptr<QProcess> startListener(const QStringList& channels, const QString& home) {
    // Collects stderr until zoltmsg reports "listening on", and shows what it gathered if that
    // never comes. The process is returned either way.
    auto listener = test::startProgram(QStringLiteral("zoltmsg"), QStringList{"listen"} + channels, home);
    QByteArray err;
    const bool ready = waitUntil([&] {
        err += listener->readAllStandardError();
        return err.contains("listening on");
    });
    EXPECT_TRUE(ready) << err.toStdString();
    return listener;
}

TEST_F(ChannelTest, ZoltmsgSendReachesAControlInThisProcess) {
    uDi receiver;
    Received got;
    record(receiver, got);
    ASSERT_TRUE(receiver.Connect(kChannelMailRelay));
    auto sender = test::startProgram(
        QStringLiteral("zoltmsg"),
        {"send", "211", "SendMail\\x14a@b.example\\x14Hi\\x14Line 1\\r\\nLine 2\\x14NOFILE"}, install.path());
    ASSERT_TRUE(sender->waitForFinished(10000));
    EXPECT_EQ(sender->exitCode(), 0) << sender->readAllStandardError().toStdString();
    ASSERT_TRUE(waitUntil([&] { return !got.texts.isEmpty(); }));
    EXPECT_EQ(got.texts, QStringList{QStringLiteral("SendMail\x14"
                                                    "a@b.example\x14Hi\x14Line 1\r\nLine 2\x14NOFILE")});
}

TEST_F(ChannelTest, ControlInThisProcessReachesZoltmsgListen) {
    auto listener = startListener({"207"}, install.path());
    uDi sender;
    ASSERT_TRUE(sender.Connect(kChannelCallProgress));
    const QString big = QString(1024 * 1024, QLatin1Char('z'));
    ASSERT_TRUE(sender.Send(QStringLiteral("Tapi_Ring\r\n0\r\n2\r\nFalse")));
    ASSERT_TRUE(sender.Send(big));

    QByteArray out;
    ASSERT_TRUE(waitUntil([&] {
        out += listener->readAllStandardOutput();
        return out.count('\n') >= 2;
    }));
    // Each output line is the channel, a tab and the text, with \r\n written as backslash escapes.
    // The big text has none, so it appears as it is.
    EXPECT_EQ(out, "207\tTapi_Ring\\r\\n0\\r\\n2\\r\\nFalse\n207\t" + big.toUtf8() + "\n");

    listener->terminate();
    ASSERT_TRUE(listener->waitForFinished(5000));
    EXPECT_EQ(listener->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(listener->exitCode(), 0);
}

TEST_F(ChannelTest, StoppedReceiverNeverBlocksTheSender) {
    auto listener = startListener({"209"}, install.path());
    const qint64 pid = listener->processId();
    // Stops the listener, so it reads nothing while the texts are sent.
    ASSERT_EQ(::kill(pid_t(pid), SIGSTOP), 0);

    uDi sender;
    ASSERT_TRUE(sender.Connect(kChannelCallerId));
    QStringList sent;
    for (int i = 0; i < 3; ++i) {
        // Texts of 2 Mi characters filled with 'a', 'b' and 'c', each 2 MiB in UTF-8.
        sent << QString(2 * 1024 * 1024, QChar(QLatin1Char('a' + i)));
        ASSERT_TRUE(sender.Send(sent.last())); // returns although nobody reads
    }
    EXPECT_FALSE(sender.flush(0)); // megabytes still wait for the stopped listener

    ASSERT_EQ(::kill(pid_t(pid), SIGCONT), 0);
    QByteArray out;
    ASSERT_TRUE(waitUntil(
        [&] {
            out += listener->readAllStandardOutput();
            return out.count('\n') >= 3;
        },
        60s));
    // Waits up to 5 s for the rest of the queued bytes to be written.
    EXPECT_TRUE(sender.flush(5000));
    const QList<QByteArray> lines = out.split('\n');
    // Three lines plus the empty piece after the final newline.
    ASSERT_EQ(lines.size(), 4);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(lines.at(i) == "209\t" + sent.at(i).toUtf8()) << "line " << i;
    listener->terminate();
    listener->waitForFinished(5000);
}

} // namespace
} // namespace zolt
