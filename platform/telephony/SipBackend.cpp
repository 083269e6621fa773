/*
 * Presents the SIP line as a line backend: one device, present only while its settings are
 * readable. The settings are read at construction, reread at init and again at every open, unless
 * a test constructor fixed them. Open takes an exclusive lock on a per-device lock file before
 * building and starting a SipSession. The session gets the lock descriptor, a way to reread
 * settings, and the RegistrarMinimum this backend keeps across opens.
 */
#include "platform/telephony/SipBackend.h"

#include "common/AppFolder.h"
#include "platform/telephony/SimProtocol.h"
#include "platform/telephony/SipSession.h"
#include "platform/telephony/VoiceLineCaps.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace zolt::telephony {

SipBackend::SipBackend() : config_(sip::readSipConfig()) {}

SipBackend::SipBackend(const sip::SipConfig& config) : config_(config), fixed_(true) {}

QString SipBackend::deviceName(int device) {
    return QStringLiteral("SIP Line %1").arg(device + 1);
}

long SipBackend::init() {
    if (fixed_)
        return LineResult::Success;
    sip::ensureSipSettings();
    config_ = sip::readSipConfig();
    return LineResult::Success;
}

long SipBackend::devCaps(int device, LineDevCaps& caps) const {
    return voiceLineCaps(device, deviceCount(), deviceName(device), caps);
}

long SipBackend::serialPort(int device) const {
    // With no settings deviceCount is 0, so every device number is refused here.
    if (device < 0 || device >= deviceCount())
        return LineResult::BadDeviceId;
    return LineResult::NoSerialPort;
}

long SipBackend::open(int device, long /*privileges*/, long /*mediaModes*/,
                      std::unique_ptr<LineSession>* session) {
    // The settings as they are now: a password corrected since the last
    // open counts, and a line switched off is gone.
    if (!fixed_)
        config_ = sip::readSipConfig();
    // Checked after the reread, so a line switched off since the last open is refused.
    if (device < 0 || device >= deviceCount())
        return LineResult::BadDeviceId;
    // The lock is taken before the socket is bound: a second process gets
    // "in use", not a half-bound line.
    const QString ports = sim::portsFolder(appFolder());
    if (!QDir().mkpath(ports))
        return LineResult::ResourceUnavailable;
    const QString lockPath = ports + QStringLiteral("/SIP%1.lock").arg(device + 1);
    const int lockFd = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd < 0)
        return LineResult::ResourceUnavailable;
    if (::flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
        // EWOULDBLOCK means another process holds the lock: the line is reported as allocated.
        const long code = errno == EWOULDBLOCK ? LineResult::Allocated : LineResult::ResourceUnavailable;
        ::close(lockFd);
        return code;
    }
    auto opened = std::make_unique<sip::SipSession>(
        *config_, lockFd, fixed_ ? sip::SipSession::Reread() : &sip::readSipConfig, minimum_);
    const long result = opened->start();
    // On failure the session is discarded and *session is left untouched.
    if (result != LineResult::Success)
        return result;
    *session = std::move(opened);
    return LineResult::Success;
}

} // namespace zolt::telephony
