#pragma once

#include "desktop/foundation/DeviceLists.h"
#include "desktop/settings/frmProperties.h"
#include "platform/telephony/Tapi.h"
#include "tests/desktop/support/Controls.h"
#include "tests/desktop/support/DesktopFixture.h"
#include "tests/desktop/support/ListedSounds.h"
#include "tests/desktop/support/RecordingNeighbours.h"

#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <ostream>

// Readable texts in the failures of this binary's tests.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace zolt::desktop::test {

// The settings dialog over a temporary installation: its own telephony
// control on the simulated lines, listed sound devices, recording
// neighbours, and the autorun entry kept in a temporary config folder.
class PropertiesFixture : public DesktopFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Loads the dialog with waits of 1 ms a tenth.
    std::unique_ptr<frmProperties> load();
    // Clicks OK and waits until its steps are done.
    bool pressOK(frmProperties& dialog);

    QString setting(const QString& subkey, const QString& name) const;
    void setSetting(const QString& subkey, const QString& name, const QString& value);
    // The service publishes these voices (adding to those it published
    // before) and the voice chosen by position.
    void publishVoices(const QStringList& voices, const QString& chosen);
    // What went to the service: line modes, sends, the service switches.
    QStringList serviceCalls() const;

    QTemporaryDir config_;
    QByteArray previousConfig_;
    std::unique_ptr<telephony::Tapi> tapi_;
    std::shared_ptr<ListedSounds> sounds_ = std::make_shared<ListedSounds>();
    RecordingServiceLink link_;
    RecordingMainWindow main_;
    RecordingCallViews views_;
    std::unique_ptr<ScopedNeighbour<ServiceLink>> linkScope_;
    std::unique_ptr<ScopedNeighbour<MainWindow>> mainScope_;
    std::unique_ptr<ScopedNeighbour<CallViews>> viewsScope_;
};

} // namespace zolt::desktop::test
