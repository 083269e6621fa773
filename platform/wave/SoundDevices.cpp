/*
 * Lists the computer's sound devices through QMediaDevices, reports their capabilities, picks a
 * format to open one with, and converts float samples to and from a device's sample bytes. Every
 * device lookup first goes through soundSystem. Once per process, it installs a temporary Qt
 * message handler so that the messages raised while the output list is first built are stored
 * instead of passed on. soundSystemProblem reports those stored messages later, when no output
 * device turned up.
 */
#include "platform/wave/SoundDevices.h"

#include "platform/wave/SampleConvert.h"

#include <QMediaDevices>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zolt::wave {

namespace {

// What the sound library said while the sound system was first reached.
QStringList* gCaptured = nullptr;
// The handler that was installed before captureMessage; messages that are not kept go on to it.
QtMessageHandler gPrevious = nullptr;

void captureMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    // Debug, info and fatal messages are never held back. Only while gCaptured points at a list
    // (during the first enumeration) are the rest kept.
    if (gCaptured && type != QtDebugMsg && type != QtInfoMsg && type != QtFatalMsg) {
        gCaptured->append(text);
        return;
    }
    if (gPrevious)
        gPrevious(type, context, text);
}

struct SoundSystem {
    QStringList said;
    bool hasOutput = false;
};

// Reached once per process, from the event-loop thread's first look at the devices.
const SoundSystem& soundSystem() {
    // A function-local static: the lambda runs on the first call only. The earlier handler is
    // restored before gCaptured is cleared. The list is copied into the result before the local
    // goes out of scope.
    static const SoundSystem system = [] {
        SoundSystem s;
        QStringList said;
        gCaptured = &said;
        gPrevious = qInstallMessageHandler(captureMessage);
        s.hasOutput = !QMediaDevices::audioOutputs().isEmpty();
        qInstallMessageHandler(gPrevious);
        gCaptured = nullptr;
        s.said = said;
        return s;
    }();
    return system;
}

} // namespace

QList<QAudioDevice> soundOutputs() {
    // Called for its side effect, so that the very first enumeration, whichever function makes it,
    // runs under the capturing handler.
    soundSystem();
    return QMediaDevices::audioOutputs();
}

QList<QAudioDevice> soundInputs() {
    soundSystem();
    return QMediaDevices::audioInputs();
}

QString soundSystemProblem() {
    const SoundSystem& s = soundSystem();
    if (s.hasOutput)
        return QString();
    // Example: with messages "a" and "b" kept, the text ends in " (a; b)".
    QString problem = QStringLiteral("No sound device is available; is a sound server running?");
    if (!s.said.isEmpty())
        problem += QStringLiteral(" (") + s.said.join(QStringLiteral("; ")) + QLatin1Char(')');
    return problem;
}

std::optional<QAudioDevice> soundOutput(int index) {
    const auto devices = soundOutputs();
    // The index is checked against a fresh list, so a number refers to a position in the system's
    // current order.
    if (index < 0 || index >= devices.size())
        return std::nullopt;
    return devices[index];
}

std::optional<QAudioDevice> soundInput(int index) {
    const auto devices = soundInputs();
    if (index < 0 || index >= devices.size())
        return std::nullopt;
    return devices[index];
}

WaveDeviceCaps capsOf(const QAudioDevice& device) {
    WaveDeviceCaps caps;
    if (device.isNull())
        return caps;
    caps.szPname = device.description();
    caps.szDeviceId = QString::fromUtf8(device.id());
    // A negative channel count becomes 0 before the unsigned cast.
    caps.dwChannels = static_cast<std::uint32_t>(std::max(device.maximumChannelCount(), 0));
    // Every non-null device reports 1; a null device leaves every field at its default.
    caps.dwSupport = 1;
    return caps;
}

std::optional<QAudioFormat> deviceFormat(const QAudioDevice& device, int rate, int channels) {
    QAudioFormat wanted;
    wanted.setSampleRate(rate);
    wanted.setChannelCount(channels);
    wanted.setSampleFormat(QAudioFormat::Int16);
    // Only 16-bit samples at the wanted rate and channel count are tried. Otherwise the device's
    // preferred format comes back with its own rate, channels and sample type, and the caller has
    // to match them.
    if (device.isFormatSupported(wanted))
        return wanted;
    const QAudioFormat own = device.preferredFormat();
    if (!own.isValid() || own.sampleFormat() == QAudioFormat::Unknown)
        return std::nullopt;
    return own;
}

QByteArray encodeSamples(const float* samples, std::size_t count, QAudioFormat::SampleFormat format) {
    QByteArray out;
    switch (format) {
    case QAudioFormat::UInt8:
        out.resize(static_cast<qsizetype>(count));
        for (std::size_t i = 0; i < count; ++i)
            out[static_cast<qsizetype>(i)] = static_cast<char>(
                static_cast<quint8>(std::clamp(std::lround(samples[i] * 128.0f) + 128, 0L, 255L)));
        break;
    case QAudioFormat::Int16: {
        out.resize(static_cast<qsizetype>(count * 2));
        auto* p = reinterpret_cast<qint16*>(out.data());
        for (std::size_t i = 0; i < count; ++i)
            p[i] = toInt16(samples[i]);
        break;
    }
    case QAudioFormat::Int32: {
        out.resize(static_cast<qsizetype>(count * 4));
        auto* p = reinterpret_cast<qint32*>(out.data());
        for (std::size_t i = 0; i < count; ++i)
            p[i] = static_cast<qint32>(
                std::clamp(static_cast<double>(samples[i]) * 2147483648.0, -2147483648.0, 2147483647.0));
        break;
    }
    case QAudioFormat::Float:
        out.resize(static_cast<qsizetype>(count * sizeof(float)));
        std::memcpy(out.data(), samples, count * sizeof(float));
        break;
    // Any other sample format produces an empty array.
    default:
        break;
    }
    return out;
}

std::vector<float> decodeSamples(const QByteArray& bytes, QAudioFormat::SampleFormat format) {
    std::vector<float> out;
    switch (format) {
    case QAudioFormat::UInt8:
        out.reserve(static_cast<std::size_t>(bytes.size()));
        for (const char b : bytes)
            out.push_back((static_cast<float>(static_cast<quint8>(b)) - 128.0f) / 128.0f);
        break;
    case QAudioFormat::Int16: {
        // A trailing byte that does not make a whole sample is ignored. The same holds for the
        // 4-byte formats below.
        const auto n = static_cast<std::size_t>(bytes.size() / 2);
        out = fromInt16(reinterpret_cast<const qint16*>(bytes.constData()), n);
        break;
    }
    case QAudioFormat::Int32: {
        const auto n = static_cast<std::size_t>(bytes.size() / 4);
        const auto* p = reinterpret_cast<const qint32*>(bytes.constData());
        out.resize(n);
        for (std::size_t i = 0; i < n; ++i)
            out[i] = static_cast<float>(p[i] / 2147483648.0);
        break;
    }
    case QAudioFormat::Float: {
        const auto n = static_cast<std::size_t>(bytes.size()) / sizeof(float);
        out.resize(n);
        std::memcpy(out.data(), bytes.constData(), n * sizeof(float));
        break;
    }
    default:
        break;
    }
    return out;
}

} // namespace zolt::wave
