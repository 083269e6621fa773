/*
 * Builds and tears down the settings dialog tests. SetUp loads the English texts and points
 * XDG_CONFIG_HOME at a temporary folder. It makes the recording service link answer yes on its
 * process, speech and line channels, puts the recording link, main window and call views in place
 * through scoped holders, and starts its own Tapi. TearDown releases these in reverse order and
 * restores the environment. The helpers build dialogs with short waits, press OK and wait for the
 * applied signal, read and write the application settings, publish TTS voices, and filter the
 * recorded service calls.
 */
#include "tests/desktop/settings/PropertiesFixture.h"

#include "desktop/foundation/mdlTrans.h"
#include "tests/support/Programs.h"

#include <QPushButton>

namespace zolt::desktop::test {

void PropertiesFixture::SetUp() {
    DesktopFixture::SetUp();
    // A fatal failure here keeps the test body from running with untranslated texts.
    ASSERT_EQ(mdlTrans::LoadTranslation(file(QStringLiteral("Trans/English"))), 0);
    ASSERT_TRUE(config_.isValid());
    // qgetenv gives a null array when the variable is unset; TearDown uses that to choose between
    // unsetting and restoring.
    previousConfig_ = qgetenv("XDG_CONFIG_HOME");
    // Autostart entries are written under this temporary folder, never under the user's own
    // config.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_.path()));
    // All three channels succeed unless a test changes these answers before pressing OK.
    link_.SendProcessAnswer = true;
    link_.SendSpeechAnswer = true;
    link_.SendLineAnswer = true;
    // The recording objects are put in place only after their answers are set.
    linkScope_ = std::make_unique<ScopedNeighbour<ServiceLink>>(link_);
    mainScope_ = std::make_unique<ScopedNeighbour<MainWindow>>(main_);
    viewsScope_ = std::make_unique<ScopedNeighbour<CallViews>>(views_);
    tapi_ = std::make_unique<telephony::Tapi>();
    // Init runs before any dialog is built, since load hands this Tapi to the dialog.
    tapi_->Init();
    // Tests rely on index 0 being "Speakers" and index 1 being "Headset".
    sounds_->names = {QStringLiteral("Speakers"), QStringLiteral("Headset")};
}

void PropertiesFixture::TearDown() {
    // Releases in the reverse order of SetUp: telephony first, then the holders last-made-first.
    tapi_.reset();
    viewsScope_.reset();
    mainScope_.reset();
    linkScope_.reset();
    if (previousConfig_.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", previousConfig_);
    DesktopFixture::TearDown();
}

std::unique_ptr<frmProperties> PropertiesFixture::load() {
    auto dialog = std::make_unique<frmProperties>(tapi_.get(), sounds_);
    // A tenth of a wait lasts 1 ms, so OK's delayed steps finish quickly; a test that must see the
    // wait raises this.
    dialog->setTenthMs(1);
    return dialog;
}

bool PropertiesFixture::pressOK(frmProperties& dialog) {
    bool applied = false;
    // Connecting before the click also catches an applied signal sent during the click itself.
    const auto c = QObject::connect(&dialog, &frmProperties::applied, [&] { applied = true; });
    control<QPushButton>(dialog, "cmdOK")->click();
    // False when waitUntil gives up before applied was seen.
    const bool done = zolt::test::waitUntil([&] { return applied; });
    // The lambda holds a reference to the local flag, so it is disconnected before the flag goes
    // out of scope.
    QObject::disconnect(c);
    return done;
}

QString PropertiesFixture::setting(const QString& subkey, const QString& name) const {
    return appSettings(subkey).text(name);
}

void PropertiesFixture::setSetting(const QString& subkey, const QString& name, const QString& value) {
    RegistryRoutines reg = appSettings(subkey);
    reg.SetRegistryValue(name, value);
}

void PropertiesFixture::publishVoices(const QStringList& voices, const QString& chosen) {
    RegistryRoutines root = appSettings();
    // The TTS51 key is created under the root first, then opened as its own key.
    root.CreateKey(QStringLiteral("TTS51"));
    RegistryRoutines published = appSettings(QStringLiteral("TTS51"));
    for (const QString& voice : voices)
        published.SetRegistryValue(voice, QString());
    // The choice is a position as text; for example "1" selects the second published voice.
    setSetting(QStringLiteral("Properties\\TabTTS"), QStringLiteral("TTSVoices"), chosen);
}

QStringList PropertiesFixture::serviceCalls() const {
    QStringList out;
    for (const QString& call : link_.calls)
        if (!call.startsWith(QStringLiteral("sCallStatus")) && !call.startsWith(QStringLiteral("IsLoaded")))
            out << call;
    return out;
}

} // namespace zolt::desktop::test
