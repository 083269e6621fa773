/*
 * Starts the speech helper. A second copy or a wrong argument ends at once; otherwise the hidden
 * form is loaded and the event loop runs until the form unloads, either on its own or on a
 * terminate request.
 */
#include "tts/mMain.h"

#include "platform/svcmgr/SignalWatcher.h"
#include "platform/svcmgr/SingleInstance.h"
#include "tts/frmMain.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>

namespace zolt::tts::mMain {

int Main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("TTS"));

    svcmgr::SingleInstance instance(QStringLiteral("TTS"));
    // A copy that is not the first exits with code 0 and prints an error only when there is one.
    if (!instance.isFirst()) {
        if (!instance.errorText().isEmpty())
            std::fprintf(stderr, "TTS: %s\n", qPrintable(instance.errorText()));
        return 0;
    }
    if (argc != 2 || std::strcmp(argv[1], "-gc") != 0)
        return 0;

    frmMain form;
    svcmgr::SignalWatcher signalWatcher;
    QObject::connect(&signalWatcher, &svcmgr::SignalWatcher::terminateRequested, &form, &frmMain::Unload);
    // The program lives as long as its hidden window is loaded.
    QObject::connect(&form, &frmMain::unloaded, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    // unloaded is connected queued, so a quit raised while loading is delivered once exec's loop
    // is running.
    form.Form_Load();
    return QCoreApplication::exec();
}

} // namespace zolt::tts::mMain
