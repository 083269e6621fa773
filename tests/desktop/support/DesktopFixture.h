#pragma once

#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/QueuedDialogAnswers.h"
#include "platform/settings/SettingsStore.h"
#include "tests/support/TempInstall.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <memory>

namespace zolt::desktop::test {

// A temporary installation folder with its own settings database, the
// desktop's shared variables built for it, and dialogs answered from a queue.
class DesktopFixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString file(const QString& relative) const { return install_.file(relative); }
    QByteArray read(const QString& relative) const { return install_.read(relative); }
    void write(const QString& relative, const QByteArray& bytes) const { install_.write(relative, bytes); }
    // The root settings value, "" when missing.
    QString rootValue(const QString& name) const;

    zolt::test::TempInstall install_;
    settings::SettingsStore store_;
    settings::SettingsStore* previousStore_ = nullptr;
    std::unique_ptr<DesktopGlobals> globals_;
    std::unique_ptr<ScopedGlobals> scope_;
    QueuedDialogAnswers answers_;
};

} // namespace zolt::desktop::test
