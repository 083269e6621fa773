#include "platform/svcmgr/SingleInstance.h"
#include "platform/channel/ChannelFolder.h"

#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>
#include <unistd.h>

namespace zolt::svcmgr {
namespace {

// The first start of an installation takes its lock while other processes'
// channel controls leave, each removing the installation's channel folder once
// it is empty: the start must still hold the lock, not take itself for a
// second one.
TEST(SingleInstance, TheFirstLockIsTakenWhileLeavingControlsRemoveTheEmptyFolder) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    qputenv("ZOLT_HOME", QFile::encodeName(home.path()));
    QString error;
    const QString folder = channel::prepareInstallationFolder(&error);
    ASSERT_FALSE(folder.isEmpty()) << qPrintable(error);
    const QByteArray folderNative = QFile::encodeName(folder);
    const QByteArray lockFile = QFile::encodeName(folder + QStringLiteral("/zoltdesk.lock"));

    std::atomic<bool> leaving{true};
    std::thread leaver([&] {
        while (leaving)
            ::rmdir(folderNative.constData());
    });
    int notFirst = 0;
    QString lastError;
    for (int start = 0; start < 2000; ++start) {
        // A fresh installation: no lock file yet, so the folder can be empty.
        ::unlink(lockFile.constData());
        SingleInstance instance(QStringLiteral("zoltdesk"));
        if (!instance.isFirst()) {
            ++notFirst;
            lastError = instance.errorText();
        }
    }
    leaving = false;
    leaver.join();
    qunsetenv("ZOLT_HOME");
    EXPECT_EQ(notFirst, 0) << qPrintable(lastError);
}

TEST(SingleInstance, ASecondHolderIsToldApartFromAFault) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    qputenv("ZOLT_HOME", QFile::encodeName(home.path()));
    {
        SingleInstance first(QStringLiteral("zoltdesk"));
        SingleInstance second(QStringLiteral("zoltdesk"));
        EXPECT_TRUE(first.isFirst());
        EXPECT_FALSE(second.isFirst());
        EXPECT_TRUE(second.errorText().isEmpty()) << qPrintable(second.errorText());
    }
    SingleInstance again(QStringLiteral("zoltdesk"));
    EXPECT_TRUE(again.isFirst());
    qunsetenv("ZOLT_HOME");
}

} // namespace
} // namespace zolt::svcmgr
