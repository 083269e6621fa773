/*
 * Tests the desktop helper functions and the filling of device and file combo boxes. Table-driven
 * suites check the pure text helpers, and each case is named after its name field. Other tests
 * cover event-pumping waits, file truncation, dated folders under a fixed clock, combo filling
 * from file patterns with its journalled errors, line and sound lists through fakes and the real
 * telephony control, window masks and lookups, and message boxes. The clock override is set just
 * before each MakeDateFolders call and cleared right after, so later code sees the real time
 * again.
 */
#include "common/Clock.h"
#include "desktop/foundation/DeviceLists.h"
#include "desktop/foundation/mdlFunctions.h"
#include "platform/settings/RegistryRoutines.h"
#include "platform/telephony/SimulatedBackend.h"
#include "platform/telephony/Tapi.h"
#include "tests/desktop/support/Controls.h"
#include "tests/desktop/support/DesktopFixture.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace zolt::desktop::test {
namespace {

using namespace mdlFunctions;

// Returns the case's own name so gtest can label each instance; gtest accepts only unique names
// made of letters, digits and underscores, so every table below keeps to that.
template <typename Case> std::string caseName(const testing::TestParamInfo<Case>& testCase) {
    return testCase.param.name;
}

struct EmailCase {
    const char* name;
    const char* text;
    bool valid;
};

class IsValidEmailRules : public testing::TestWithParam<EmailCase> {};

TEST_P(IsValidEmailRules, Decide) {
    EXPECT_EQ(IsValidEmail(QString::fromUtf8(GetParam().text)), GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IsValidEmailRules,
    testing::Values(EmailCase{"SevenCharactersAccepted", "ab@c.de", true},
                    EmailCase{"OrdinaryAddress", "owner.name@mail.example.org", true},
                    EmailCase{"FiveCharactersRefused", "a@b.c", false}, EmailCase{"NoAt", "abc.defg", false},
                    EmailCase{"NoDot", "abcd@efgh", false}, EmailCase{"DotDoubled", "ab@c..de", false},
                    EmailCase{"BlankInName", "a b@c.de", false},
                    EmailCase{"BlankInDomain", "ab@c .de", false}, EmailCase{"SecondAt", "ab@c.d@e", false},
                    EmailCase{"OnlyDotBeforeAt", "a.b@cde", false}, EmailCase{"Semicolon", "ab@c.de;", false},
                    EmailCase{"DoubleQuote", "\"ab\"@c.de", false}, EmailCase{"Comma", "ab,x@c.de", false},
                    EmailCase{"Apostrophe", "o'ab@c.de", false}, EmailCase{"Slash", "ab/x@c.de", false},
                    EmailCase{"Empty", "", false},
                    EmailCase{"LineBreakInDomain", "ab@c.de\r\nRCPT TO:x@y.zz", false},
                    EmailCase{"CarriageReturnInDomain", "ab@c.de\rxx", false},
                    EmailCase{"LineFeedInName", "a\nb@c.de", false},
                    EmailCase{"TabAtEnd", "ab@c.de\t", false}, EmailCase{"Delete", "ab@c.de\x7f", false},
                    EmailCase{"NextLine", "ab@c.de\u0085", false},
                    EmailCase{"LineSeparator", "ab@c.de\u2028xx", false}),
    caseName<EmailCase>);

struct FileNameCase {
    const char* name;
    const char* text;
    bool valid;
};

class IsValidFileNameRules : public testing::TestWithParam<FileNameCase> {};

TEST_P(IsValidFileNameRules, Decide) {
    EXPECT_EQ(IsValidFileName(QString::fromUtf8(GetParam().text)), GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IsValidFileNameRules,
    testing::Values(FileNameCase{"Plain", "Work calls", true}, FileNameCase{"WithDots", "Greeting.v2", true},
                    FileNameCase{"LeadingDot", ".hidden", true}, FileNameCase{"ThreeDots", "...", true},
                    FileNameCase{"Empty", "", false}, FileNameCase{"Dot", ".", false},
                    FileNameCase{"DotDot", "..", false}, FileNameCase{"Slash", "a/b", false},
                    FileNameCase{"Backslash", "a\\b", false}, FileNameCase{"Question", "why?", false},
                    FileNameCase{"Star", "a*", false}, FileNameCase{"Colon", "c:", false},
                    FileNameCase{"Greater", "a>b", false}, FileNameCase{"Less", "a<b", false},
                    FileNameCase{"Bar", "a|b", false}, FileNameCase{"Quote", "a\"b", false}),
    caseName<FileNameCase>);

struct InsertCase {
    const char* name;
    const char* text;
    const char* value;
    const char* result;
};

class InsertParamCases : public testing::TestWithParam<InsertCase> {};

TEST_P(InsertParamCases, FillTheFirstMarker) {
    const InsertCase& c = GetParam();
    EXPECT_EQ(InsertParam(QString::fromUtf8(c.text), QString::fromUtf8(c.value)),
              QString::fromUtf8(c.result));
}

// Only the first "<%S>" is filled, and the match is case-sensitive. Text without the marker yields
// an empty string rather than the input, so "<%s> calls" gives "". An empty value just removes the
// marker: "a<%S>b" becomes "ab".
INSTANTIATE_TEST_SUITE_P(Cases, InsertParamCases,
                         testing::Values(InsertCase{"NoMarkerGivesEmpty", "No marker here", "x", ""},
                                         InsertCase{"MarkerFirst", "<%S> new calls", "12", "12 new calls"},
                                         InsertCase{"MarkerInside", "Call from <%S>.", "Ann",
                                                    "Call from Ann."},
                                         InsertCase{"OnlyFirstOfTwo", "<%S> and <%S>", "A", "A and <%S>"},
                                         InsertCase{"CaseCounts", "<%s> calls", "3", ""},
                                         InsertCase{"EmptyValue", "a<%S>b", "", "ab"}),
                         caseName<InsertCase>);

struct TimeCase {
    const char* name;
    long seconds;
    const char* text;
};

class SecondsToTimeCases : public testing::TestWithParam<TimeCase> {};

TEST_P(SecondsToTimeCases, Format) {
    EXPECT_EQ(SecondsToTime(GetParam().seconds), QString::fromUtf8(GetParam().text));
}

// Hours are neither padded nor wrapped at 24, while minutes and seconds take two digits. For
// example, 3725 is 3600 + 120 + 5, giving "1:02:05", and 360000 seconds is 100 hours.
INSTANTIATE_TEST_SUITE_P(Cases, SecondsToTimeCases,
                         testing::Values(TimeCase{"Zero", 0, "0:00:00"}, TimeCase{"Seconds", 59, "0:00:59"},
                                         TimeCase{"Minute", 65, "0:01:05"}, TimeCase{"Hour", 3725, "1:02:05"},
                                         TimeCase{"JustBelowHour", 3599, "0:59:59"},
                                         TimeCase{"HundredHours", 360000, "100:00:00"}),
                         caseName<TimeCase>);

struct PathCase {
    const char* name;
    const char* path;
    const char* fileName;
    const char* folder;
};

class PathParts : public testing::TestWithParam<PathCase> {};

TEST_P(PathParts, Split) {
    const PathCase& c = GetParam();
    EXPECT_EQ(GetFileName(QString::fromUtf8(c.path)), QString::fromUtf8(c.fileName));
    EXPECT_EQ(GetFolderPath(QString::fromUtf8(c.path)), QString::fromUtf8(c.folder));
}

// The folder part drops leading separators and keeps a trailing one. A doubled separator inside a
// path restarts the folder, so "a\b\\c\d" gives folder "c\". Forward-slash paths keep their
// leading slash.
INSTANTIATE_TEST_SUITE_P(
    Cases, PathParts,
    testing::Values(PathCase{"FolderKey", "\\Data\\Saved\\Work", "Work", "Data\\Saved\\"},
                    PathCase{"KeyWithTrailingSeparator", "\\Data\\Saved\\", "", "Data\\Saved\\"},
                    PathCase{"NetworkPath", "\\\\server\\share\\file.wav", "file.wav", "server\\share\\"},
                    PathCase{"DoubledSeparatorDropsThePast", "a\\b\\\\c\\d", "d", "c\\"},
                    PathCase{"BareName", "file.wav", "file.wav", ""}, PathCase{"Empty", "", "", ""},
                    PathCase{"NativePath", "/home/owner/Zolt/Sound/ring.wav", "ring.wav",
                             "/home/owner/Zolt/Sound/"}),
    caseName<PathCase>);

struct StampCase {
    const char* name;
    const char* date;
    const char* time;
    bool dashes;
    const char* result;
};

class DateTimeToFileNameCases : public testing::TestWithParam<StampCase> {};

TEST_P(DateTimeToFileNameCases, Build) {
    const StampCase& c = GetParam();
    EXPECT_EQ(DateTimeToFileName(QString::fromUtf8(c.date), QString::fromUtf8(c.time), c.dashes),
              QString::fromUtf8(c.result));
}

// Slashes and colons become dashes, or vanish when dashes is false, while spaces stay. The
// underscore is added only when a time is given, so an empty date still leaves a leading "_".
// Trace: "12/31/2005" with "10:30:00 PM" and no dashes gives "12312005" + "103000 PM".
INSTANTIATE_TEST_SUITE_P(
    Cases, DateTimeToFileNameCases,
    testing::Values(StampCase{"WithDashes", "12/31/2005", "10:30:00 PM", true, "12-31-2005_10-30-00 PM"},
                    StampCase{"WithoutDashes", "12/31/2005", "10:30:00 PM", false, "12312005103000 PM"},
                    StampCase{"NoTimeNoJoin", "1/2/2006", "", true, "1-2-2006"},
                    StampCase{"ColonInDate", "1:2:2006", "", true, "1-2-2006"},
                    StampCase{"EmptyDate", "", "9:05:00 AM", true, "_9-05-00 AM"}),
    caseName<StampCase>);

TEST(YesNo, Words) {
    EXPECT_EQ(YesNo(true), QStringLiteral("Yes"));
    EXPECT_EQ(YesNo(false), QStringLiteral("No"));
}

// The 50 ms timer can only fire if WaitTenths processes events during its 300 ms wait.
TEST(WaitTenths, LetsOtherHandlersRunWhileItWaits) {
    bool fired = false;
    QTimer::singleShot(50, [&fired] { fired = true; });
    WaitTenths(3);
    EXPECT_TRUE(fired);
}

// The queued call is posted before the wait, so it runs only if WaitTenths(0) still processes
// pending events once instead of returning at once.
TEST(WaitTenths, ZeroStillLetsPendingEventsRunOnce) {
    bool ran = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&ran] { ran = true; }, Qt::QueuedConnection);
    WaitTenths(0);
    EXPECT_TRUE(ran);
}

// Ten bytes are cut to four. Truncating a file that does not exist must not create it.
TEST(TruncateFile, CutsAnExistingFileAndLeavesAMissingOneMissing) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("records"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("0123456789");
    f.close();
    TruncateFile(path, 4);
    EXPECT_EQ(QFileInfo(path).size(), 4);
    const QString missing = dir.filePath(QStringLiteral("missing"));
    TruncateFile(missing, 4);
    EXPECT_FALSE(QFileInfo::exists(missing));
}

// Without a trailing separator and with no existing base, nothing is created. Once the base
// exists, the call with a trailing slash makes year, zero-padded month and day below it.
TEST(MakeDateFolders, CreatesTodaysYearMonthAndDay) {
    QTemporaryDir dir;
    setClockForTesting([] { return QDateTime(QDate(2026, 3, 7), QTime(9, 0)); });
    MakeDateFolders(dir.filePath(QStringLiteral("Log")));
    setClockForTesting({});
    // The base itself is not made.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("Log"))));
    QDir().mkpath(dir.filePath(QStringLiteral("Log")));
    setClockForTesting([] { return QDateTime(QDate(2026, 3, 7), QTime(9, 0)); });
    MakeDateFolders(dir.filePath(QStringLiteral("Log")) + QLatin1Char('/'));
    setClockForTesting({});
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("Log/2026/03/07"))).isDir());
}

// Fixture with four empty files and a directory named folder.wav. Only b.wav and A.WAV are
// expected for "*.wav", so the directory must be skipped and the extension matched regardless of
// case. The file "wav" has no extension.
class FileLists : public DesktopFixture {
protected:
    void SetUp() override {
        DesktopFixture::SetUp();
        for (const char* name : {"b.wav", "A.WAV", "c.txt", "wav"})
            write(QStringLiteral("Lists/") + QString::fromUtf8(name), QByteArray());
        QDir().mkpath(file(QStringLiteral("Lists/folder.wav")));
    }
    // The box's item texts, in order.
    QStringList entries() const { return entryTexts(&box_); }
    QString pattern(const QString& wildcard = QStringLiteral("*.wav")) const {
        return file(QStringLiteral("Lists/")) + wildcard;
    }
    // The system journal's entries written since the last call, without their times.
    QStringList journalled() {
        // The journal is read whole each time; seen_ is the byte offset already returned, so only
        // newer entries are parsed.
        const QByteArray all = install_.journal();
        QStringList entries;
        // Entries are separated by CRLF. Pieces without " : ", such as the empty tail after the
        // last CRLF, are dropped, and the text after the separator is kept.
        for (const QString& line : QString::fromLatin1(all.mid(seen_)).split(QStringLiteral("\r\n"))) {
            if (const qsizetype at = line.indexOf(QStringLiteral(" : ")); at >= 0)
                entries << line.mid(at + 3);
        }
        // Advancing the offset makes the next call report only what later steps write.
        seen_ = all.size();
        return entries;
    }

    QComboBox box_;
    qsizetype seen_ = 0;
};

// "b" selects index 1. An empty selection falls back to index 0 without a journal entry. "B"
// matches nothing because the comparison is case-sensitive, so nothing is selected and error 383
// is journalled.
TEST_F(FileLists, TitlesDropTheExtensionAndSelectByText) {
    FillCombWithFileTitles(&box_, pattern(), QStringLiteral("b"));
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("A"), QStringLiteral("b")}));
    EXPECT_EQ(box_.currentIndex(), 1);
    FillCombWithFileTitles(&box_, pattern(), QString());
    EXPECT_EQ(box_.currentIndex(), 0);
    EXPECT_TRUE(journalled().isEmpty());
    FillCombWithFileTitles(&box_, pattern(), QStringLiteral("B"));
    EXPECT_EQ(box_.currentIndex(), -1);
    EXPECT_EQ(journalled(), QStringList{QStringLiteral("->ErrGreetFilFile 383 \"B\" is not in the list(0)")});
}

// With full names the extension stays. A pattern that matches nothing leaves the box empty and
// still journals the unmatched selection under the errFilFile prefix.
TEST_F(FileLists, WholeNamesAndASelectionThatIsNotThere) {
    FillCombWithFiles(&box_, pattern(), QStringLiteral("b.wav"));
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("A.WAV"), QStringLiteral("b.wav")}));
    EXPECT_EQ(box_.currentIndex(), 1);
    EXPECT_TRUE(journalled().isEmpty());
    FillCombWithFiles(&box_, pattern(QStringLiteral("*.none")), QStringLiteral("b.wav"));
    EXPECT_EQ(box_.count(), 0);
    EXPECT_EQ(box_.currentIndex(), -1);
    EXPECT_EQ(journalled(), QStringList{QStringLiteral("->errFilFile 383 \"b.wav\" is not in the list(0)")});
}

// The cases share box_ and the journal offset, so each one checks only its own entries. In the
// first case, "wav" fails with error 5 but A, b and c are still listed. For a missing folder, the
// titles path journals only error 76 even with a selection, while the whole-names path also
// journals 383.
TEST_F(FileLists, EachFailingStepIsJournalledAndTheListGoesOn) {
    const QString missing = file(QStringLiteral("Gone/"));
    struct Case {
        const char* name;
        bool titles;
        QString pattern;
        QString select;
        QStringList listed;
        QStringList journal;
    };
    const Case cases[] = {
        {"a name too short for a title",
         true,
         pattern(QStringLiteral("*")),
         QString(),
         {QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("c")},
         {QStringLiteral(
             "->ErrGreetFilFile 5 Invalid procedure call or argument: \"wav\" is too short to lose its "
             "extension(0)")}},
        {"a missing folder",
         true,
         missing + QStringLiteral("*.wav"),
         QStringLiteral("b"),
         {},
         {QStringLiteral("->ErrGreetFilFile 76 Path not found: ") + missing + QStringLiteral("(0)")}},
        {"a pattern without a file part",
         false,
         pattern(QString()),
         QString(),
         {},
         {QStringLiteral("->errFilFile 52 Bad file name or number: ") + pattern(QString()) +
          QStringLiteral("(0)")}},
        {"a missing folder and a selection",
         false,
         missing + QStringLiteral("*.wav"),
         QStringLiteral("b.wav"),
         {},
         {QStringLiteral("->errFilFile 76 Path not found: ") + missing + QStringLiteral("(0)"),
          QStringLiteral("->errFilFile 383 \"b.wav\" is not in the list(0)")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.titles)
            FillCombWithFileTitles(&box_, c.pattern, c.select);
        else
            FillCombWithFiles(&box_, c.pattern, c.select);
        EXPECT_EQ(entries(), c.listed);
        EXPECT_EQ(journalled(), c.journal);
    }
}

// Records the index last set, so tests can see where a scan stopped. GetDevCaps returns nothing
// outside the list.
struct FakeLines : LineDeviceSource {
    QList<telephony::LineDevCaps> lines;
    long index = -1;
    long deviceCount() const override { return static_cast<long>(lines.size()); }
    void setLineIndex(long i) override { index = i; }
    std::optional<telephony::LineDevCaps> GetDevCaps() override {
        return index >= 0 && index < lines.size() ? std::optional(lines.at(index)) : std::nullopt;
    }
};

// Gives devices by position over the whole list, hidden ones included, and nothing out of range.
struct FakeSounds : SoundDeviceSource {
    QList<wave::WaveDeviceCaps> devices;
    long deviceCount() const override { return static_cast<long>(devices.size()); }
    std::optional<wave::WaveDeviceCaps> device(long i) const override {
        return i >= 0 && i < devices.size() ? std::optional(devices.at(i)) : std::nullopt;
    }
};

telephony::LineDevCaps line(const char* name, bool tapi, bool answers) {
    telephony::LineDevCaps caps;
    caps.DeviceName = QString::fromUtf8(name);
    caps.TapiCapable = tapi;
    caps.AnswerCapable = answers;
    return caps;
}

wave::WaveDeviceCaps sound(const char* name, bool offered) {
    wave::WaveDeviceCaps caps;
    caps.szPname = QString::fromUtf8(name);
    // dwSupport carries the offered flag as 1 or 0; the sound list shows only devices where it is
    // nonzero.
    caps.dwSupport = offered ? 1 : 0;
    return caps;
}

// Recommended lines need both TapiCapable and AnswerCapable. Refilling keeps the old position 2,
// which is past the two remaining entries. The fake's index ends at 2, the last line the scan
// visited. When no line qualifies, the call returns false and the box is left empty.
TEST(DeviceLists, LinesRecommendedOnlyNeedBothFlagsAndKeepThePosition) {
    FakeLines tapi;
    tapi.lines = {line("Modem", true, false), line("Simulated line", true, true), line("Voice", true, true)};
    QComboBox box;
    EXPECT_TRUE(FillCombWithLines(tapi, &box, false));
    EXPECT_EQ(box.count(), 3);
    box.setCurrentIndex(2);
    EXPECT_TRUE(FillCombWithLines(tapi, &box, true));
    EXPECT_EQ(box.count(), 2);
    EXPECT_EQ(box.itemText(0), QStringLiteral("Simulated line"));
    // Position 2 is past the shorter list: nothing is selected.
    EXPECT_EQ(box.currentIndex(), -1);
    EXPECT_EQ(tapi.index, 2);

    FakeLines none;
    none.lines = {line("Modem", false, true)};
    EXPECT_FALSE(FillCombWithLines(none, &box, true));
    EXPECT_EQ(box.count(), 0);
}

// The scan stops at the first "B", leaving the index at 1. A name that matches nothing leaves it
// on the last line, 2.
TEST(DeviceLists, LineIndexByNameIsTheFirstMatch) {
    FakeLines tapi;
    tapi.lines = {line("A", true, true), line("B", true, true), line("B", true, true)};
    EXPECT_EQ(GetLineDeviceIndex(tapi, QStringLiteral("B")), 1);
    EXPECT_EQ(tapi.index, 1);
    EXPECT_EQ(GetLineDeviceIndex(tapi, QStringLiteral("C")), -1);
    EXPECT_EQ(tapi.index, 2);
}

// "Hidden" is not offered, so three entries remain and the first is selected. Name lookups count
// over all four devices: "Speakers", at positions 1 and 2, yields 2, and an unknown name yields 0.
// Position 0 names the hidden device, and position 9 gives an empty string.
TEST(DeviceLists, SoundDevicesOfferedOnlyAndIndexesCountThemAll) {
    FakeSounds wave;
    wave.devices = {sound("Hidden", false), sound("Speakers", true), sound("Speakers", true),
                    sound("Headset", true)};
    QComboBox box;
    FillCombWithSoundDevices(wave, &box);
    EXPECT_EQ(box.count(), 3);
    EXPECT_EQ(box.currentIndex(), 0);
    EXPECT_EQ(GetSoundDeviceIndex(wave, QStringLiteral("Speakers")), 2);
    EXPECT_EQ(GetSoundDeviceIndex(wave, QStringLiteral("Nowhere")), 0);
    EXPECT_EQ(GetSoundDeviceName(wave, 0), QStringLiteral("Hidden"));
    EXPECT_EQ(GetSoundDeviceName(wave, 9), QString());
}

// After Init, the real control lists the simulated device first. A successful lookup leaves the
// control's line index on the match.
TEST(DeviceLists, TheRealTelephonyControlListsItsSimulatedLine) {
    telephony::Tapi tapi;
    tapi.Init();
    const QString simulated = telephony::SimulatedBackend::deviceName(0);
    QComboBox box;
    EXPECT_TRUE(FillCombWithLines(tapi, &box, false));
    ASSERT_GE(box.count(), 1);
    EXPECT_EQ(box.itemText(0), simulated);
    EXPECT_EQ(GetLineDeviceIndex(tapi, simulated), 0);
    EXPECT_EQ(tapi.LineIndex(), 0);
    EXPECT_EQ(GetLineDeviceIndex(tapi, QStringLiteral("No such line")), -1);
}

// Detection follows ESPEAK_DATA_PATH: an empty directory means not installed. The positive case
// runs only when the system data with its phontab file is present. The old value is restored
// afterwards, and isNull tells an unset variable apart from an empty one.
TEST(IsSapiInstalled, FollowsTheVoiceData) {
    const QByteArray previous = qgetenv("ESPEAK_DATA_PATH");
    QTemporaryDir empty;
    qputenv("ESPEAK_DATA_PATH", QFile::encodeName(empty.path()));
    EXPECT_FALSE(IsSapiInstalled());
    const QString system = QStringLiteral("/usr/lib/x86_64-linux-gnu/espeak-ng-data");
    if (QFileInfo(system + QStringLiteral("/phontab")).isFile()) {
        qputenv("ESPEAK_DATA_PATH", QFile::encodeName(system));
        EXPECT_TRUE(IsSapiInstalled());
    }
    if (previous.isNull())
        qunsetenv("ESPEAK_DATA_PATH");
    else
        qputenv("ESPEAK_DATA_PATH", previous);
}

TEST(System, WindowsNameIsThisSystemsName) {
    EXPECT_FALSE(GetWindowsName().isEmpty());
}

// The mask becomes the union of the direct children's rectangles. A widget with no children ends
// with an empty mask, replacing the one set before.
TEST(ClipFormToControls, KeepsOnlyTheChildControlsAreas) {
    QWidget container;
    container.resize(200, 100);
    auto* a = new QLabel(&container);
    a->setGeometry(10, 10, 30, 20);
    auto* b = new QLabel(&container);
    b->setGeometry(100, 50, 40, 40);
    auto* grandChild = new QLabel(b);
    grandChild->setGeometry(0, 0, 5, 5);
    ClipFormToControls(&container);
    EXPECT_EQ(container.mask(), QRegion(10, 10, 30, 20) + QRegion(100, 50, 40, 40));

    QWidget empty;
    empty.setMask(QRegion(0, 0, 5, 5));
    ClipFormToControls(&empty);
    EXPECT_TRUE(empty.mask().isEmpty());
}

// Lookup is by exact, case-sensitive object name and also finds a plain QObject parented to the
// application, not only widgets.
TEST(IsFormLoaded, FindsWindowsByExactName) {
    QWidget window;
    window.setObjectName(QStringLiteral("frmMain"));
    QObject hidden(QCoreApplication::instance());
    hidden.setObjectName(QStringLiteral("frmProc"));
    EXPECT_TRUE(IsFormLoaded(QStringLiteral("frmMain")));
    EXPECT_TRUE(IsFormLoaded(QStringLiteral("frmProc")));
    EXPECT_FALSE(IsFormLoaded(QStringLiteral("frmmain")));
    EXPECT_FALSE(IsFormLoaded(QStringLiteral("frmLine")));
}

using ShowMessageTest = DesktopFixture;

// Queued answers are returned in call order. Setting gbRTL between the calls shows that only the
// later message is right-to-left, while both carry kAppTitle and the first asks yes or no with an
// information icon.
TEST_F(ShowMessageTest, AsksWithTheProductTitleAndReturnsTheButton) {
    answers_.queueMessage(vbYes);
    answers_.queueMessage(vbOK);
    EXPECT_EQ(ShowMessage(QStringLiteral("Delete the call?"), true), vbYes);
    globals_->gbRTL = true;
    EXPECT_EQ(ShowMessage(QStringLiteral("Done"), false), vbOK);
    ASSERT_EQ(answers_.messages().size(), 2);
    const MessageRequest& first = answers_.messages().at(0);
    EXPECT_EQ(first.title, kAppTitle);
    EXPECT_EQ(first.text, QStringLiteral("Delete the call?"));
    EXPECT_TRUE(first.yesNo);
    EXPECT_EQ(first.icon, MessageIcon::Information);
    EXPECT_FALSE(first.rightToLeft);
    EXPECT_FALSE(answers_.messages().at(1).yesNo);
    EXPECT_TRUE(answers_.messages().at(1).rightToLeft);
}

} // namespace
} // namespace zolt::desktop::test
