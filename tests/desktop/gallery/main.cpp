#include "common/AppFolder.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/DesktopLook.h"
#include "desktop/foundation/mdlTrans.h"
#include "platform/settings/RegistryRoutines.h"
#include "platform/settings/SettingsStore.h"
#include "tests/desktop/gallery/Gallery.h"
#include "tests/desktop/gallery/SampleInstall.h"
#include "tests/desktop/gallery/SteadyRun.h"
#include "tests/desktop/support/DarkPalette.h"
#include "tests/support/TempInstall.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QStyleFactory>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <optional>

using namespace zolt;
using namespace zolt::desktop;

namespace {

// Rounds of events a window gets to hold still before its picture is taken
// anyway.
constexpr int kMostRounds = 50;

bool render(const gallery::Shot& shot, const QString& file) {
    std::unique_ptr<QWidget> window = shot.make();
    if (!window)
        return false;
    window->show();
    // Let layouts, polish and pending single-shot timers settle.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    // Then drawn once it holds still: two pictures a round of events apart
    // the same, so a change still under way is not caught halfway.
    QImage picture = window->grab().toImage();
    for (int round = 0;; ++round) {
        QCoreApplication::processEvents();
        QImage next = window->grab().toImage();
        if (next == picture)
            break;
        picture = std::move(next);
        if (round == kMostRounds) {
            std::fprintf(stderr, "gallery: %s keeps changing\n", qPrintable(file));
            break;
        }
    }
    return picture.save(file);
}

} // namespace

// Renders every desktop window into OUTDIR/NAME.png (light), NAME-dark.png
// and NAME-rtl.png, against a small sample installation.
//   zolt_gallery [OUTDIR] [--anywhere]
// --anywhere shows the installation under its own temporary path instead of
// taking turns with every other gallery of the machine on the fixed one: a
// run that only checks that each window draws need not wait for them (its
// pictures then differ from run to run where the path shows).
int main(int argc, char** argv) {
    // Offscreen on a laptop's 1366 x 768 screen, where the windows first open.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen")
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + ZOLT_GALLERY_SCREEN);
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // The look the program gives itself on that style and on each palette.
    installDesktopLook(app);
    QString outDir = QStringLiteral("shots");
    bool anywhere = false;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QStringLiteral("--anywhere"))
            anywhere = true;
        else
            outDir = arg;
    }
    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "gallery: cannot make %s\n", qPrintable(outDir));
        return 1;
    }

    // Two runs of the same build draw the same pixels: the same moment and
    // the same installation path shown.
    gallery::pinClock();
    zolt::test::TempInstall install;
    if (!install.ok()) {
        std::fprintf(stderr, "gallery: no sample installation\n");
        return 1;
    }
    std::optional<gallery::FixedInstallPath> fixed;
    if (!anywhere)
        fixed.emplace(install.path());
    const QString home = fixed ? fixed->path() : install.path();
    qputenv("ZOLT_HOME", QFile::encodeName(home));
    settings::SettingsStore store;
    if (!store.open(settingsDatabasePath(home), initialSettingsPath(home))) {
        std::fprintf(stderr, "gallery: no sample installation\n");
        return 1;
    }
    settings::SettingsStore::setInstance(&store);
    gallery::fillSampleInstall(home);

    DesktopGlobals globals(home);
    globals.gsAppTitle = kAppTitle;
    globals.gsAppVersion = QStringLiteral("2.0.8.0");
    ScopedGlobals installed(globals);
    const auto english = mdlTrans::TranslationPath(QStringLiteral("English"));
    if (!english || mdlTrans::LoadTranslation(*english) != 0) {
        std::fprintf(stderr, "gallery: the English text table does not load\n");
        return 1;
    }

    const std::vector<gallery::Shot> shots = gallery::allShots();
    const QPalette light = QApplication::palette();
    int failed = 0;
    for (const auto& shot : shots) {
        struct Variant {
            const char* suffix;
            QPalette palette;
            Qt::LayoutDirection direction;
        };
        for (const Variant& v : {Variant{"", light, Qt::LeftToRight},
                                 Variant{"-dark", zolt::desktop::test::darkThemePalette(), Qt::LeftToRight},
                                 Variant{"-rtl", light, Qt::RightToLeft}}) {
            QApplication::setPalette(v.palette);
            QApplication::setLayoutDirection(v.direction);
            globals.gbRTL = v.direction == Qt::RightToLeft;
            const QString file =
                outDir + QLatin1Char('/') + shot.name + QLatin1String(v.suffix) + QStringLiteral(".png");
            if (!render(shot, file)) {
                std::fprintf(stderr, "gallery: %s failed\n", qPrintable(file));
                ++failed;
            }
        }
    }
    settings::SettingsStore::setInstance(nullptr);
    std::printf("gallery: %zu windows in %s\n", shots.size(), qPrintable(QDir(outDir).absolutePath()));
    return failed == 0 ? 0 : 1;
}
