// Makes the sounds an installation starts with: the default greeting, spoken
// by the speech layer, and the beep before a message. Both 8 kHz mono 16-bit
// PCM, like everything played into the line.
//
//   zolt_soundgen <resources folder>
//
// writes <folder>/Greets/Default.wav and <folder>/Beep.wav. The results are
// kept in resources/; run `ninja -C <build> zolt_regenerate_sounds` to make
// them again after changing this program.
//
//   zolt_soundgen --sounds <folder>
//
// writes the call-event sounds (Bell.wav, Chime.wav, Ring.wav, 16 kHz mono
// 16-bit PCM, played on the computer) into <folder>; the build makes them
// into the staged installation's Sound folder.

#include "platform/speech/AudioFormatType.h"
#include "platform/speech/SpeechEngine.h"
#include "platform/speech/WaveFileWriter.h"
#include "tools/soundgen/Beep.h"
#include "tools/soundgen/Chimes.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

namespace {

const QString kGreeting =
    QStringLiteral("Hello. You have reached the answering machine. Please leave a message after the beep.");

int fail(const QString& text) {
    QTextStream(stderr) << "zolt_soundgen: " << text << '\n';
    return 1;
}

int writeEventSounds(const QString& folder) {
    if (!QDir().mkpath(folder)) {
        return fail(QStringLiteral("cannot make %1").arg(folder));
    }
    const zolt::speech::StreamFormat format{zolt::soundgen::kEventSoundRate, 1, 16,
                                            zolt::speech::SampleEncoding::Pcm};
    for (const zolt::soundgen::NamedSound& sound : zolt::soundgen::eventSounds()) {
        zolt::speech::WaveFileWriter file;
        zolt::speech::Result status = file.open(folder + QLatin1Char('/') + sound.fileName, format);
        if (status.ok()) {
            status = file.write(sound.samples);
        }
        const zolt::speech::Result closed = file.close();
        if (!status.ok() || !closed.ok()) {
            return fail(sound.fileName + QStringLiteral(": ") + (!status.ok() ? status : closed).description);
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args.at(1) == QStringLiteral("--sounds")) {
        return writeEventSounds(args.at(2));
    }
    if (args.size() != 2) {
        return fail(QStringLiteral("usage: zolt_soundgen <resources folder> | --sounds <folder>"));
    }
    const QString folder = args.at(1);
    if (!QDir().mkpath(folder + QStringLiteral("/Greets"))) {
        return fail(QStringLiteral("cannot make %1/Greets").arg(folder));
    }

    zolt::speech::WaveFileWriter beep;
    const zolt::speech::StreamFormat format{8000, 1, 16, zolt::speech::SampleEncoding::Pcm};
    zolt::speech::Result status = beep.open(folder + QStringLiteral("/Beep.wav"), format);
    if (status.ok()) {
        status = beep.write(zolt::soundgen::tone(8000, 1000.0, 0.4, 0.5, 0.005));
    }
    const zolt::speech::Result closed = beep.close();
    if (!status.ok() || !closed.ok()) {
        return fail(QStringLiteral("Beep.wav: ") + (!status.ok() ? status : closed).description);
    }

    if (!zolt::speech::SpeechEngine::IsAvailable()) {
        return fail(QStringLiteral("the speech engine cannot be loaded"));
    }
    zolt::speech::SpeechEngine engine;
    status = engine.SpeakToWaveFile(kGreeting, folder + QStringLiteral("/Greets/Default.wav"),
                                    zolt::speech::kFormat8kHz16BitMono, zolt::speech::SpeakFlag::IsNotXML);
    if (!status.ok()) {
        return fail(QStringLiteral("Greets/Default.wav: ") + status.description);
    }
    return 0;
}
