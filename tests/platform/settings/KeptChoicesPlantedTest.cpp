// The file of the owner's kept choices is taken only as a plain file of the
// user's own: a link to a file elsewhere (holding choices or not) or a
// folder in its place is set aside, never followed, and the file made anew.
// Both programs keep their choices through this class.
#include "common/AppFolder.h"
#include "platform/settings/RegistryRoutines.h"
#include "tests/support/TempInstall.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

#include <sys/stat.h>

using namespace zolt;
using namespace zolt::settings;

namespace {

const QString kLineStat = QStringLiteral("cmbLineStat");
const QString kLineStatKey = QStringLiteral("Properties\\TabLineStat");

struct PlantedCase {
    const char* name;
    bool folder;       // a folder in the file's place, else a link to a file outside
    bool holdsChoices; // the file outside holds a kept choice, else other bytes
};

void PrintTo(const PlantedCase& c, std::ostream* os) {
    *os << c.name;
}

class KeptChoicesPlanted : public testing::TestWithParam<PlantedCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(outside_.isValid());
        ASSERT_TRUE(QDir().mkpath(home_.path() + QStringLiteral("/Data/.Reserve")));
        ASSERT_TRUE(store_.open(settingsDatabasePath(home_.path()), initialSettingsPath(home_.path())))
            << qPrintable(store_.errorText());
    }
    QString path() const { return keptChoicesPath(home_.path()); }
    QByteArray outsideBytes() const {
        QFile file(victim());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QString victim() const { return outside_.filePath(QStringLiteral("choices")); }
    QString lineStat() {
        RegistryRoutines reg(&store_);
        reg.KeyRoot = kSettingsRoot;
        reg.Subkey = kLineStatKey;
        return reg.text(kLineStat);
    }

    test::TempInstall home_;
    QTemporaryDir outside_;
    SettingsStore store_;
};

TEST_P(KeptChoicesPlanted, IsSetAsideNeverFollowedAndMadeAnew) {
    const PlantedCase& c = GetParam();
    if (c.folder) {
        ASSERT_TRUE(QDir().mkpath(path() + QStringLiteral("/inside")));
    } else {
        if (c.holdsChoices) {
            // The size of a kept-choices file, holding the line switched on.
            const KeptChoicesFile there(victim());
            ASSERT_TRUE(there.prepare());
            KeptWrite choice;
            choice.hive = HKEY_LOCAL_MACHINE;
            choice.path = kSettingsRoot + QLatin1Char('\\') + kLineStatKey;
            choice.name = kLineStat;
            choice.type = REG_SZ;
            choice.data = QByteArray("1");
            QByteArray written;
            ASSERT_TRUE(there.write({choice}, &written));
            ASSERT_EQ(KeptChoicesFile::parse(written).size(), 1u);
        } else {
            QFile file(victim());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("the owner's own file");
        }
        ASSERT_TRUE(QFile::link(victim(), path()));
    }
    const QByteArray before = outsideBytes();
    ASSERT_EQ(lineStat(), QStringLiteral("0"));

    store_.keepWritesWhileFull();
    EXPECT_EQ(store_.keepChoicesIn(path(), true), 0);
    EXPECT_EQ(store_.choicesInFile(), 0);
    // Nothing read from outside, nothing written there.
    EXPECT_EQ(lineStat(), QStringLiteral("0"));
    EXPECT_EQ(outsideBytes(), before);
    const auto aside = store_.choicesSetAside();
    ASSERT_TRUE(aside);
    EXPECT_EQ(aside->what, c.folder ? QStringLiteral("a folder") : QStringLiteral("a symbolic link"));
    EXPECT_EQ(aside->setAs, QStringLiteral("settings.set-aside"));
    EXPECT_EQ(describeSetAside(*aside, kKeptChoicesShown, kKeptChoicesMeant),
              QStringLiteral("\\Data\\.Reserve\\settings is ") + aside->what +
                  QStringLiteral(", not the reserve's file of the owner's kept choices: it was set aside "
                                 "as settings.set-aside, for the file to be made anew"));
    // Made anew, a plain file of the whole size.
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(path()).constData(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_size, KeptChoicesFile::kSize);
    // A link put back in its place later is not written through either.
    ASSERT_TRUE(QFile::remove(path()));
    ASSERT_TRUE(QFile::link(victim(), path()));
    QByteArray written;
    EXPECT_FALSE(KeptChoicesFile(path()).write({}, &written));
    EXPECT_TRUE(KeptChoicesFile(path()).current().isEmpty());
    EXPECT_EQ(outsideBytes(), before);
}

INSTANTIATE_TEST_SUITE_P(InPlace, KeptChoicesPlanted,
                         testing::Values(PlantedCase{"LinkToAFileHoldingChoices", false, true},
                                         PlantedCase{"LinkToAnotherFile", false, false},
                                         PlantedCase{"Folder", true, false}),
                         [](const testing::TestParamInfo<PlantedCase>& param) {
                             return std::string(param.param.name);
                         });

} // namespace
