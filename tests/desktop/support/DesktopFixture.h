#pragma once

#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/QueuedDialogAnswers.h"
#include "platform/settings/SettingsStore.h"
#include "tests/support/TempInstall.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// A settings map reads as name=value lines in failures.
inline void PrintTo(const QMap<QString, QString>& values, std::ostream* out) {
    *out << '{';
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        *out << "\n  " << it.key().toStdString() << "=\"" << it.value().toStdString() << '"';
    *out << "\n}";
}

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
    // Every value a sub-key holds, by name: what a dialog wrote, exactly.
    QMap<QString, QString> storedValues(const QString& subkey) const;
    // Deletes every value of the sub-key; the key itself stays.
    void emptyKey(const QString& subkey) const;

    zolt::test::TempInstall install_;
    settings::SettingsStore store_;
    settings::SettingsStore* previousStore_ = nullptr;
    std::unique_ptr<DesktopGlobals> globals_;
    std::unique_ptr<ScopedGlobals> scope_;
    QueuedDialogAnswers answers_;
};

} // namespace zolt::desktop::test
