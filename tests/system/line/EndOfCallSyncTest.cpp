// The end of a call against a power cut: what the recent-calls list names
// reaches the disk before the list does. The line engine runs in this
// process, so every sync it makes can be seen, in order, through the seam all
// of them go through.
#include "common/AppFolder.h"
#include "common/CallRecord.h"
#include "common/Clock.h"
#include "common/Durable.h"
#include "platform/settings/RegistryRoutines.h"
#include "platform/settings/SettingsStore.h"
#include "platform/telephony/LineAudio.h"
#include "platform/telephony/LineTypes.h"
#include "service/PendingMessages.h"
#include "service/ServiceGlobals.h"
#include "service/frmMain.h"
#include "service/line/frmLine.h"
#include "service/mdlLog.h"
#include "tests/support/CallerAudio.h"
#include "tests/support/TempInstall.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <unistd.h>

namespace zolt::test {
namespace {

class EndOfCallSync : public testing::Test {
protected:
    void SetUp() override {
        // All calls on one day, whenever the test runs.
        setClockForTesting([] { return QDateTime(QDate(2026, 12, 14), QTime(21, 5, 7)); });
        ASSERT_TRUE(store_.open(settingsDatabasePath(home_.path()), initialSettingsPath(home_.path())));
        settings::SettingsStore::setInstance(&store_);
        service::setGlobals(&globals_);
        globals_.gsAppFolder = appFolder();
        journals_ = std::make_unique<service::Journals>(globals_.gsAppFolder);
        service::setJournals(journals_.get());
        hub_ = std::make_unique<service::frmMain>();
        line_ = std::make_unique<service::frmLine>(*hub_);
        line_->Form_Load();
        waveIn_ = int(line_->Tapi1.GetID(telephony::LineIdClass::WaveIn));
        telephony::registerLineAudio(waveIn_, &caller_);
        durable::setSyncHookForTesting([this](int fd, durable::Sync what) {
            syncs_.append(nameOf(fd) +
                          (what == durable::Sync::Folder ? QStringLiteral(" (folder)") : QString()));
            return what == durable::Sync::Data ? ::fdatasync(fd) : ::fsync(fd);
        });
    }
    void TearDown() override {
        durable::setSyncHookForTesting({});
        setClockForTesting({});
        telephony::unregisterLineAudio(waveIn_);
        line_.reset();
        hub_.reset();
        settings::SettingsStore::setInstance(nullptr);
        service::setJournals(nullptr);
        service::setGlobals(nullptr);
    }

    // What fd has open, below the installation folder; a rewrite's
    // temporary file by the name it is about to replace.
    QString nameOf(int fd) const {
        QString path = QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(fd));
        path = QDir(home_.path()).relativeFilePath(path);
        if (path.startsWith(QStringLiteral("Data/.Last.")))
            return QStringLiteral("Data/Last, before it replaces the list");
        return path.isEmpty() ? QStringLiteral(".") : path;
    }
    // The call's day folder, below the installation folder.
    QString dayFolder() const {
        return QDir(home_.path()).relativeFilePath(QDir::cleanPath(line_->Call().sDayFolder));
    }

    // A call answered by the machine, with or without a message of two
    // seconds, up to the caller's hang-up and the idle line.
    void call(bool message, const QString& number) {
        service::frmLine& line = *line_;
        line.SetDefaultCallOption();
        line.SetCallInfo();
        line.Call().CallInfo.CallerName = QStringLiteral("Ann Lee");
        line.Call().CallInfo.CallerNumber = number;
        line.bInCall = true;
        if (message) {
            line.Call().bAnswerMode = true;
            line.Call().nRecFormat = line.Call().CallOptions.cmbAnsweringFormatRec;
            line.StartRecMessage();
            caller_.talk(2.0);
        } else {
            const QString name =
                MessageFileName(line.Call().CallInfo.CallerName, line.Call().CallInfo.CallerNumber,
                                line.Call().CallInfo.CallDate, line.Call().CallInfo.CallTime);
            ASSERT_TRUE(service::PendingMessages::keepCall(
                line.Call().sDayFolder, name, line.MakeCallRecord(line.Call().CallInfo.CallType)));
            line.Call().sPendingCall = name;
        }
        syncs_.clear();
        emit line.Tapi1.Disconnected();
        emit line.Tapi1.Idle();
    }

    TempInstall home_;
    settings::SettingsStore store_;
    service::ServiceGlobals globals_;
    std::unique_ptr<service::Journals> journals_;
    std::unique_ptr<service::frmMain> hub_;
    std::unique_ptr<service::frmLine> line_;
    CallerAudio caller_;
    int waveIn_ = -1;
    QStringList syncs_;
};

// The message, then the record, then the folder entries that lead to them
// (on the day's first call, the day folder's own in the folders above it),
// and only then the list that names the call, under its name.
TEST_F(EndOfCallSync, WhatTheListNamesIsOnDiskBeforeTheList) {
    // The list's new file, then the folder entry that gives it the list's name.
    const QString list = QStringLiteral("Data/Last, before it replaces the list\nData (folder)");
    // The day folder without its closing "/", and the message file's name.
    const struct {
        const char* name;
        bool message;
        std::function<QStringList(const QString& day, const QString& wave)> syncs;
    } cases[] = {
        {"the day's first call, with a message", true,
         [&](const QString& day, const QString& wave) {
             const QString month = QFileInfo(day).path();
             const QString year = QFileInfo(month).path();
             return QStringList{day + QLatin1Char('/') + wave,
                                day + QStringLiteral("/Data"),
                                day + QStringLiteral(" (folder)"),
                                month + QStringLiteral(" (folder)"),
                                year + QStringLiteral(" (folder)"),
                                QStringLiteral("Data/Log (folder)"),
                                list};
         }},
        {"a later call with a message", true,
         [&](const QString& day, const QString& wave) {
             return QStringList{day + QLatin1Char('/') + wave, day + QStringLiteral("/Data"),
                                day + QStringLiteral(" (folder)"), list};
         }},
        {"a call without a message", false,
         [&](const QString& day, const QString&) {
             return QStringList{day + QStringLiteral("/Data"), list};
         }},
    };
    int number = 5550100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        call(c.message, QString::number(++number));
        const QString day = dayFolder();
        const QString wave = c.message ? line_->Call().sMsgFile : QString();
        ASSERT_EQ(line_->Call().CallInfo.CallType, QLatin1String(c.message ? "2" : "0"));
        EXPECT_EQ(syncs_.join(QLatin1Char('\n')).toStdString(),
                  c.syncs(day, wave).join(QLatin1Char('\n')).toStdString());
        // The list names the call, whose record names its message.
        const QByteArray last = home_.read(QStringLiteral("Data/Last"));
        const int records =
            int(QFileInfo(home_.file(day + QStringLiteral("/Data"))).size() / CallRecord::kSize);
        EXPECT_TRUE(last.startsWith(QByteArray::number(records) + ':')) << last.constData();
        if (c.message) {
            EXPECT_TRUE(QFileInfo::exists(home_.file(day + QLatin1Char('/') + wave)));
        }
    }
}

} // namespace
} // namespace zolt::test
