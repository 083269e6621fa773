/*
 * Exercises RegistryRoutines over a SettingsStore opened on a new database in a temporary folder.
 * The fixture creates Properties\TabLog under kSettingsRoot in HKEY_LOCAL_MACHINE and points the
 * routines at that root, and each test chooses its key by setting Subkey. The tests cover typed
 * values written and read back, case-blind keys and names, creation order in listings, the codes
 * that deletions answer, and how the routines answer with no store or with a remote computer
 * named.
 */
#include "platform/settings/RegistryRoutines.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zolt;
using namespace zolt::settings;

namespace {

// Members are built in declaration order, so the folder exists before the store opens in it and
// the routines get a store that is already built. Destruction runs in reverse, so the store closes
// before the temporary folder is removed.
class RegistryRoutinesTest : public testing::Test {
protected:
    void SetUp() override {
        // The initial settings path is passed empty, and no test here depends on seeded values.
        ASSERT_TRUE(store_.open(dir_.filePath(QStringLiteral("Settings.db")), QString()))
            << qPrintable(store_.errorText());
        // Making the nested path also makes Properties. The deletion test depends on this when it
        // finds Properties still there while it holds a sub-key.
        ASSERT_TRUE(
            store_.createKey(HKEY_LOCAL_MACHINE, kSettingsRoot + QStringLiteral("\\Properties\\TabLog")));
        // Subkey is left for each test to set. Paths given to DeleteKey and CreateKey are also
        // taken relative to this root.
        reg_.KeyRoot = kSettingsRoot;
    }

    QTemporaryDir dir_;
    SettingsStore store_;
    RegistryRoutines reg_{&store_};
};

// With an empty Subkey the routines address KeyRoot itself. The value written there is then the
// single value listed for the root.
TEST_F(RegistryRoutinesTest, EmptySubkeyWorksOnTheRootItself) {
    reg_.Subkey = QString();
    EXPECT_TRUE(reg_.KeyExists());
    EXPECT_TRUE(reg_.SetRegistryValue(QStringLiteral("bRun"), QStringLiteral("1"), REG_SZ));
    EXPECT_EQ(reg_.GetRegistryValue(QStringLiteral("bRun")).toString(), QStringLiteral("1"));
    // EnumRegistryValues takes its hive and full path as arguments and does not read Subkey.
    EXPECT_EQ(reg_.EnumRegistryValues(HKEY_LOCAL_MACHINE, kSettingsRoot),
              QStringList{QStringLiteral("bRun")});
}

// A value set to empty text reads back as a valid, empty QString variant, while an absent value
// reads as an invalid QVariant. The default argument, number() and flag() give "dflt", 0 and false
// for the absent one.
TEST_F(RegistryRoutinesTest, EmptyTextAndMissingValueDiffer) {
    reg_.Subkey = QStringLiteral("Properties\\TabLog");
    ASSERT_TRUE(reg_.SetRegistryValue(QStringLiteral("chkLogSys"), QString(), REG_SZ));
    const QVariant empty = reg_.GetRegistryValue(QStringLiteral("chkLogSys"));
    EXPECT_TRUE(empty.isValid());
    EXPECT_EQ(empty.typeId(), QMetaType::QString);
    EXPECT_TRUE(empty.toString().isEmpty());

    const QVariant missing = reg_.GetRegistryValue(QStringLiteral("chkLogCalls"));
    EXPECT_FALSE(missing.isValid());
    EXPECT_EQ(reg_.GetRegistryValue(QStringLiteral("chkLogCalls"), QStringLiteral("dflt")).toString(),
              QStringLiteral("dflt"));
    EXPECT_EQ(reg_.number(QStringLiteral("chkLogCalls")), 0);
    EXPECT_FALSE(reg_.flag(QStringLiteral("chkLogCalls")));
}

TEST_F(RegistryRoutinesTest, WritingNeverCreatesAKey) {
    reg_.Subkey = QStringLiteral("Properties\\TabLog");
    ASSERT_TRUE(reg_.SetRegistryValue(QStringLiteral("chkLogSys"), QStringLiteral("1")));
    // DeleteKey takes its path relative to KeyRoot, here the same key that Subkey names.
    reg_.DeleteKey(QStringLiteral("Properties\\TabLog"));
    EXPECT_FALSE(reg_.KeyExists());
    EXPECT_FALSE(reg_.SetRegistryValue(QStringLiteral("chkLogSys"), QStringLiteral("1")));
    EXPECT_FALSE(reg_.KeyExists());
    EXPECT_FALSE(reg_.GetRegistryValue(QStringLiteral("chkLogSys")).isValid());

    // A path of two missing levels is refused, and not even its first level, Never, is created.
    reg_.Subkey = QStringLiteral("Never\\Made");
    EXPECT_FALSE(reg_.SetRegistryValue(QStringLiteral("x"), QStringLiteral("1")));
    EXPECT_FALSE(reg_.KeyExists());
    EXPECT_FALSE(store_.keyExists(HKEY_LOCAL_MACHINE, kSettingsRoot + QStringLiteral("\\Never")));
}

// CreateKey answers the text "0" on success. This holds for the current Subkey, for an existing
// key (whose values are kept) and for a new key.
TEST_F(RegistryRoutinesTest, CreateKeyAnswersZeroAndKeepsExistingValues) {
    reg_.Subkey = QStringLiteral("Properties\\TabLog");
    ASSERT_TRUE(reg_.SetRegistryValue(QStringLiteral("chkLogSys"), QStringLiteral("1")));
    EXPECT_EQ(reg_.CreateKey(), QStringLiteral("0"));
    EXPECT_EQ(reg_.CreateKey(QStringLiteral("Properties\\TabLog")), QStringLiteral("0"));
    EXPECT_EQ(reg_.text(QStringLiteral("chkLogSys")), QStringLiteral("1"));

    EXPECT_EQ(reg_.CreateKey(QStringLiteral("TTS51")), QStringLiteral("0"));
    reg_.Subkey = QStringLiteral("TTS51");
    EXPECT_TRUE(reg_.KeyExists());
    // currentKey() gives the full path of the key Subkey names, which is the form the Enum calls
    // want.
    EXPECT_TRUE(reg_.EnumRegistryValues(HKEY_LOCAL_MACHINE, reg_.currentKey()).isEmpty());

    // With hkey set to 42 and KeyRoot set to SOFTWARE, CreateKey gives an empty string, its
    // failure answer.
    RegistryRoutines badHive(&store_);
    badHive.hkey = 42;
    badHive.KeyRoot = QStringLiteral("SOFTWARE");
    EXPECT_EQ(badHive.CreateKey(), QString());
}

// The names are chosen so that neither sorting by case nor alphabetical sorting would give their
// written order. A match therefore proves the listing keeps creation order.
TEST_F(RegistryRoutinesTest, EnumerationKeepsCreationOrder) {
    ASSERT_EQ(reg_.CreateKey(QStringLiteral("TTS51")), QStringLiteral("0"));
    reg_.Subkey = QStringLiteral("TTS51");
    const QStringList voices{QStringLiteral("Zeta voice"), QStringLiteral("alpha voice"),
                             QStringLiteral("Mid voice")};
    for (const QString& v : voices)
        ASSERT_TRUE(reg_.SetRegistryValue(v, QString()));
    // Rewriting a value keeps its place.
    ASSERT_TRUE(reg_.SetRegistryValue(QStringLiteral("Zeta voice"), QStringLiteral("again")));
    // "Zeta voice" was written again last and still comes first in the list.
    EXPECT_EQ(reg_.EnumRegistryValues(HKEY_LOCAL_MACHINE, reg_.currentKey()), voices);

    ASSERT_EQ(reg_.CreateKey(QStringLiteral("Answer\\TabDisconnectMode")), QStringLiteral("0"));
    ASSERT_EQ(reg_.CreateKey(QStringLiteral("Answer\\TabAnsweringMachine")), QStringLiteral("0"));
    EXPECT_EQ(reg_.EnumRegistryKeys(HKEY_LOCAL_MACHINE, kSettingsRoot + QStringLiteral("\\Answer")),
              (QStringList{QStringLiteral("TabDisconnectMode"), QStringLiteral("TabAnsweringMachine")}));
    // An empty path lists the hive's top-level keys, and SOFTWARE is the one key found there.
    EXPECT_EQ(reg_.EnumRegistryKeys(HKEY_LOCAL_MACHINE, QString()), QStringList{QStringLiteral("SOFTWARE")});
    // A missing path lists nothing, for keys and for values alike.
    EXPECT_TRUE(reg_.EnumRegistryKeys(HKEY_LOCAL_MACHINE, QStringLiteral("No\\Such")).isEmpty());
    EXPECT_TRUE(reg_.EnumRegistryValues(HKEY_LOCAL_MACHINE, QStringLiteral("No\\Such")).isEmpty());
}

// A lowercase Subkey finds the key, and so does one ending in a backslash. The name is listed with
// the case of its first write, "ChkLogSys".
TEST_F(RegistryRoutinesTest, KeysAndNamesIgnoreCase) {
    reg_.Subkey = QStringLiteral("properties\\tablog");
    EXPECT_TRUE(reg_.KeyExists());
    ASSERT_TRUE(reg_.SetRegistryValue(QStringLiteral("ChkLogSys"), QStringLiteral("1")));
    reg_.Subkey = QStringLiteral("Properties\\TabLog\\");
    EXPECT_EQ(reg_.text(QStringLiteral("chklogsys")), QStringLiteral("1"));
    EXPECT_EQ(reg_.EnumRegistryValues(HKEY_LOCAL_MACHINE, reg_.currentKey()),
              QStringList{QStringLiteral("ChkLogSys")});
}

// One row of the typed test: the type code, the variant handed to SetRegistryValue and the variant
// GetRegistryValue must return.
struct TypedCase {
    const char* name;
    long type;
    QVariant written;
    QVariant read;
};

// The expandable row replaces a variable that is set and leaves an unset one as written. A dword
// reads back as qint32 for both signs. A multi-string loses its closing NULs, and one that starts
// with an empty string reads as an invalid QVariant.
TEST_F(RegistryRoutinesTest, TypedValuesReadBackAsTheirType) {
    // The variable stays set for the rest of the test process, and the next test sets it again.
    qputenv("ZOLT_TEST_EXPANDED", "/opt/zolt");
    const TypedCase cases[] = {
        {"text", REG_SZ, QStringLiteral("4:00:00 PM"), QStringLiteral("4:00:00 PM")},
        {"non-ascii text", REG_SZ, QStringLiteral("Zoë ☎"), QStringLiteral("Zoë ☎")},
        {"expandable", REG_EXPAND_SZ, QStringLiteral("%ZOLT_TEST_EXPANDED%\\x %NOT_SET_VAR%"),
         QStringLiteral("/opt/zolt\\x %NOT_SET_VAR%")},
        {"binary", REG_BINARY, QByteArray("\x00\x01\xff", 3), QByteArray("\x00\x01\xff", 3)},
        {"dword", REG_DWORD, 305419896, qint32(305419896)},
        {"negative dword", REG_DWORD, -2, qint32(-2)},
        {"multi", REG_MULTI_SZ, QStringLiteral("a") + QChar(0) + QStringLiteral("b") + QChar(0) + QChar(0),
         QStringLiteral("a") + QChar(0) + QStringLiteral("b")},
        {"multi starting empty", REG_MULTI_SZ, QString(QChar(0)) + QStringLiteral("b"), QVariant()},
    };
    reg_.Subkey = QStringLiteral("Properties\\TabLog");
    for (const TypedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        // SCOPED_TRACE names the row in any failure message. ASSERT stops the whole test at the
        // first row that cannot be written.
        ASSERT_TRUE(reg_.SetRegistryValue(name, c.written, c.type));
        EXPECT_EQ(reg_.GetRegistryValue(name), c.read);
    }
    // An unknown type writes nothing and still answers True.
    EXPECT_TRUE(reg_.SetRegistryValue(QStringLiteral("odd"), QStringLiteral("x"), 99));
    EXPECT_FALSE(reg_.GetRegistryValue(QStringLiteral("odd")).isValid());
}

// The hash is keyed by valueNameKey(name), so looking up a name in any case finds its entry.
TEST_F(RegistryRoutinesTest, AKeysValuesReadInOneGoAreWhatEachReadGives) {
    qputenv("ZOLT_TEST_EXPANDED", "/opt/zolt");
    reg_.Subkey = QStringLiteral("Properties\\TabLog");
    const std::pair<const char*, std::pair<long, QVariant>> written[] = {
        {"ChkLogSys", {REG_SZ, QStringLiteral("1")}},
        {"empty", {REG_SZ, QString()}},
        {"expandable", {REG_EXPAND_SZ, QStringLiteral("%ZOLT_TEST_EXPANDED%\\x")}},
        {"binary", {REG_BINARY, QByteArray("\x00\x01", 2)}},
        {"dword", {REG_DWORD, -2}},
        {"multi starting empty", {REG_MULTI_SZ, QString(QChar(0)) + QStringLiteral("b")}},
    };
    for (const auto& [name, value] : written)
        ASSERT_TRUE(reg_.SetRegistryValue(QString::fromLatin1(name), value.second, value.first));
    // A value with no data can only be made through the store directly, since setValue takes
    // std::nullopt as its data.
    ASSERT_TRUE(store_.setValue(HKEY_LOCAL_MACHINE, reg_.currentKey(), QStringLiteral("no data"), REG_SZ,
                                std::nullopt));

    const QHash<QString, QVariant> values = reg_.GetRegistryValues();
    // Six values are written plus "no data", which makes 7. Dropping "no data" and the
    // multi-string that starts empty leaves 5.
    EXPECT_EQ(values.size(), 5); // the value without data and the empty list read as nothing
    for (const QString& name : reg_.EnumRegistryValues(HKEY_LOCAL_MACHINE, reg_.currentKey())) {
        SCOPED_TRACE(qPrintable(name));
        // For the two names missing from the hash, value() gives an invalid QVariant. The test
        // expects GetRegistryValue to give the same for them.
        EXPECT_EQ(values.value(RegistryRoutines::valueNameKey(name)), reg_.GetRegistryValue(name));
    }
    // Names compare without regard to case.
    EXPECT_EQ(values.value(RegistryRoutines::valueNameKey(QStringLiteral("CHKLOGSYS"))), QStringLiteral("1"));
    // A missing key gives an empty hash, not an error.
    reg_.Subkey = QStringLiteral("No\\Such");
    EXPECT_TRUE(reg_.GetRegistryValues().isEmpty());
}

// A second delete of the same value answers ERROR_FILE_NOT_FOUND, and so does a delete in a key
// that does not exist.
TEST_F(RegistryRoutinesTest, DeleteValueAndDeleteKey) {
    reg_.Subkey = QStringLiteral("Properties\\TabLog");
    ASSERT_TRUE(reg_.SetRegistryValue(QStringLiteral("chkLogSys"), QStringLiteral("1")));
    EXPECT_EQ(reg_.DeleteValue(QStringLiteral("chkLogSys")), ERROR_SUCCESS);
    EXPECT_EQ(reg_.DeleteValue(QStringLiteral("chkLogSys")), ERROR_FILE_NOT_FOUND);
    reg_.Subkey = QStringLiteral("Missing");
    EXPECT_EQ(reg_.DeleteValue(QStringLiteral("chkLogSys")), ERROR_FILE_NOT_FOUND);

    // A key with sub-keys stays; the answer is 0 either way.
    EXPECT_EQ(reg_.DeleteKey(QStringLiteral("Properties")), 0);
    // Subkey is set so that KeyExists checks Properties itself.
    reg_.Subkey = QStringLiteral("Properties");
    EXPECT_TRUE(reg_.KeyExists());
    EXPECT_EQ(reg_.DeleteKey(QStringLiteral("Properties\\TabLog")), 0);
    EXPECT_EQ(reg_.DeleteKey(QStringLiteral("Properties")), 0);
    // Properties goes once its one sub-key has been deleted first.
    EXPECT_FALSE(reg_.KeyExists());
}

// Any computer name is refused: the read answers the text "Error!" and the write answers false.
TEST_F(RegistryRoutinesTest, RemoteComputersCannotBeReached) {
    EXPECT_EQ(
        reg_.ReadRemoteRegistryValue(QStringLiteral("OTHERPC"), HKEY_LOCAL_MACHINE, QStringLiteral("bRun")),
        QVariant(QStringLiteral("Error!")));
    EXPECT_FALSE(reg_.WriteRemoteRegistryValue(QStringLiteral("OTHERPC"), HKEY_LOCAL_MACHINE,
                                               QStringLiteral("bRun"), QStringLiteral("1"), REG_SZ));
}

// TrimNull cuts the string it is given in place as well as returning the result. Text without a
// NUL is left whole.
TEST(RegistryRoutinesTrimNull, CutsAtTheFirstNul) {
    QString withNul = QStringLiteral("abc") + QChar(0) + QStringLiteral("def");
    EXPECT_EQ(RegistryRoutines::TrimNull(withNul), QStringLiteral("abc"));
    EXPECT_EQ(withNul, QStringLiteral("abc"));
    QString plain = QStringLiteral("plain");
    EXPECT_EQ(RegistryRoutines::TrimNull(plain), QStringLiteral("plain"));
}

// A routines object built on a null store answers failure from every call tried here.
TEST(RegistryRoutinesWithoutStore, EverythingFailsQuietly) {
    RegistryRoutines reg(nullptr);
    reg.KeyRoot = kSettingsRoot;
    EXPECT_FALSE(reg.KeyExists());
    EXPECT_FALSE(reg.SetRegistryValue(QStringLiteral("a"), QStringLiteral("1")));
    EXPECT_FALSE(reg.GetRegistryValue(QStringLiteral("a")).isValid());
    EXPECT_EQ(reg.CreateKey(), QString());
}

} // namespace
