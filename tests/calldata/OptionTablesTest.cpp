// Tables of options read from the settings: each call reads them again, and
// must see every setting written since, by this program or another.
#include "calldata/CallOptionDefaults.h"

#include "common/AppFolder.h"
#include "common/SettingNames.h"
#include "tests/support/TempInstall.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <vector>

using namespace zolt;
using calldata::CallOptions;
using calldata::OptionError;
using calldata::OptionSetting;

namespace {

namespace answering = settings::TabAnsweringMachine;

class OptionTables : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home_.ok());
        ASSERT_TRUE(store_.open(settingsDatabasePath(home_.path()), initialSettingsPath(home_.path())))
            << qPrintable(store_.errorText());
        reg_.KeyRoot = kSettingsRoot;
    }

    // One read as the start of a call makes it; the errors it reported.
    template <typename Target>
    std::vector<QString> read(std::span<const OptionSetting<Target>> table, Target& target) {
        // Each reported error becomes its description followed by its code, for example "Type
        // mismatch (txtNumOfRing) 13".
        std::vector<QString> errors;
        // Each read builds a new StoredOptions on the fixture's settings, just as the start of a
        // call does.
        calldata::StoredOptions stored(reg_);
        calldata::readOptions(stored, table, target, [&](const OptionError& e) {
            errors.push_back(e.description + QStringLiteral(" %1").arg(e.code));
        });
        return errors;
    }
    CallOptions callOptions() {
        CallOptions options;
        // A read at the start of a call must report no errors at all.
        EXPECT_TRUE(read(calldata::callOptionSettings(), options).empty());
        return options;
    }
    // As the desktop writes a setting: from a process of its own.
    void writeElsewhere(const QString& name, const QString& value) {
        QProcess other;
        // SETTINGS_WRITER is run with the database path, the key and "name=value". The test fails
        // if it has not finished within 60 seconds or exits with a code other than 0.
        other.start(QStringLiteral(SETTINGS_WRITER),
                    {settingsDatabasePath(home_.path()), answering::key, name + QLatin1Char('=') + value});
        ASSERT_TRUE(other.waitForFinished(60000));
        ASSERT_EQ(other.exitCode(), 0) << other.readAllStandardError().constData();
    }
    void writeHere(const QString& name, const QString& value) {
        RegistryRoutines reg = reg_;
        reg.Subkey = answering::key;
        ASSERT_TRUE(reg.SetRegistryValue(name, value));
    }

    test::TempInstall home_;
    settings::SettingsStore store_;
    RegistryRoutines reg_{&store_};
};

TEST_F(OptionTables, AReadAgainShowsEverySettingWrittenSinceWhoeverWroteIt) {
    CallOptions first = callOptions();
    // 3 rings and "Default" are the values from the initial settings. A second read with nothing
    // written in between must be equal.
    EXPECT_EQ(first.txtNumOfRing, 3);
    EXPECT_EQ(first.CmbGreetsMessages, QStringLiteral("Default"));
    EXPECT_EQ(callOptions(), first);

    writeElsewhere(answering::txtNumOfRing, QStringLiteral("7"));
    EXPECT_EQ(callOptions().txtNumOfRing, 7);
    writeElsewhere(answering::CmbGreetsMessages, QStringLiteral("Evening"));
    const CallOptions evening = callOptions();
    EXPECT_EQ(evening.CmbGreetsMessages, QStringLiteral("Evening"));
    EXPECT_EQ(evening.txtNumOfRing, 7);

    writeHere(answering::txtNumOfRing, QStringLiteral("2"));
    EXPECT_EQ(callOptions().txtNumOfRing, 2);
    // Writes alternate between this process and another one. "0" reads as false and "True" as
    // true.
    writeElsewhere(answering::chkMaxRec, QStringLiteral("0"));
    EXPECT_FALSE(callOptions().chkMaxRec);
    writeHere(answering::chkMaxRec, QStringLiteral("True"));
    EXPECT_TRUE(callOptions().chkMaxRec);
}

TEST_F(OptionTables, AValueThatDoesNotConvertIsReportedOnEveryReadAndLeavesItsOption) {
    writeElsewhere(answering::txtNumOfRing, QStringLiteral("three"));
    // Starting from 9 and then 4 shows that the option keeps whatever value it had, not a fixed
    // fallback.
    for (const int before : {9, 4}) {
        SCOPED_TRACE(before);
        CallOptions options;
        options.txtNumOfRing = before;
        EXPECT_EQ(read(calldata::callOptionSettings(), options),
                  std::vector<QString>{QStringLiteral("Type mismatch (txtNumOfRing) 13")});
        EXPECT_EQ(options.txtNumOfRing, before);
        // The values after it are still read.
        EXPECT_EQ(options.CmbGreetsMessages, QStringLiteral("Default"));
    }
    // A number too large for the option is reported as an overflow with code 6, not as a type
    // mismatch.
    writeElsewhere(answering::txtNumOfRing, QStringLiteral("40000"));
    CallOptions options;
    EXPECT_EQ(read(calldata::callOptionSettings(), options),
              std::vector<QString>{QStringLiteral("Overflow (txtNumOfRing) 6")});
    writeElsewhere(answering::txtNumOfRing, QStringLiteral("5"));
    EXPECT_EQ(callOptions().txtNumOfRing, 5);
}

struct OneNumber {
    // Starts at -1, so a read that sets nothing is visible.
    long number = -1;
};

TEST_F(OptionTables, EachTableHasItsOwnValuesWhereverItLies) {
    // Tables that differ only in a name, one after the other at one place.
    const struct {
        QLatin1StringView name;
        long expected;
    } cases[] = {{answering::txtNumOfRing, 3}, {answering::txtRecLong, 5}, {answering::txtNumOfRing, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.data());
        // Each pass builds the table at the same place in the loop. The values 3, 5, 3 must follow
        // the name and not the place.
        const OptionSetting<OneNumber> table[] = {{answering::key, c.name, &OneNumber::number}};
        OneNumber target;
        EXPECT_TRUE(read<OneNumber>(table, target).empty());
        EXPECT_EQ(target.number, c.expected);
    }
    // Another root is another table.
    reg_.KeyRoot = kSettingsRoot + QStringLiteral("\\Answer");
    const OptionSetting<OneNumber> below[] = {
        {QLatin1StringView("TabAnsweringMachine"), answering::txtRecLong, &OneNumber::number}};
    OneNumber target;
    EXPECT_TRUE(read<OneNumber>(below, target).empty());
    EXPECT_EQ(target.number, 5);
    reg_.KeyRoot = kSettingsRoot + QStringLiteral("\\Events");
    EXPECT_TRUE(read<OneNumber>(below, target).empty());
    // Under Events the value is missing, so it reads as 0 with no error and replaces the 5.
    EXPECT_EQ(target.number, 0);
}

} // namespace
