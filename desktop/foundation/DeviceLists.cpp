#include "desktop/foundation/DeviceLists.h"

#include "platform/telephony/Tapi.h"
#include "platform/wave/Wave.h"

#include <QComboBox>
#include <QDir>

namespace zolt::desktop {

long TapiLineDevices::deviceCount() const {
    return tapi_.DeviceCount();
}

void TapiLineDevices::setLineIndex(long index) {
    tapi_.setLineIndex(index);
}

std::optional<telephony::LineDevCaps> TapiLineDevices::GetDevCaps() {
    telephony::LineDevCaps caps;
    if (tapi_.GetDevCaps(caps) != telephony::LineResult::Success)
        return std::nullopt;
    return caps;
}

long WaveSoundDevices::deviceCount() const {
    return wave_.DeviceCount();
}

std::optional<wave::WaveDeviceCaps> WaveSoundDevices::device(long index) const {
    if (index < 0 || index >= wave_.DeviceCount())
        return std::nullopt;
    return wave_.GetDeviceCaps(static_cast<int>(index));
}

namespace mdlFunctions {

namespace {

QStringList matchingFiles(const QString& pattern) {
    const qsizetype slash = pattern.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QStringLiteral(".") : pattern.left(slash + 1);
    const QString wildcard = pattern.mid(slash + 1);
    if (wildcard.isEmpty())
        return {};
    return QDir(folder).entryList({wildcard}, QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
}

void selectEntry(QComboBox* listBox, const QString& selectText) {
    listBox->setCurrentIndex(listBox->findText(selectText, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

} // namespace

void FillCombWithFileTitles(QComboBox* listBox, const QString& pattern, const QString& selectText) {
    if (!listBox)
        return;
    listBox->clear();
    for (const QString& name : matchingFiles(pattern)) {
        if (name.size() >= 4)
            listBox->addItem(name.left(name.size() - 4));
    }
    if (listBox->count() == 0)
        return;
    if (selectText.isEmpty())
        listBox->setCurrentIndex(0);
    else
        selectEntry(listBox, selectText);
}

void FillCombWithFiles(QComboBox* listBox, const QString& pattern, const QString& selectText) {
    if (!listBox)
        return;
    listBox->clear();
    for (const QString& name : matchingFiles(pattern))
        listBox->addItem(name);
    if (!selectText.isEmpty())
        selectEntry(listBox, selectText);
    else if (listBox->count() > 0)
        listBox->setCurrentIndex(0);
}

bool FillCombWithLines(LineDeviceSource& tapi, QComboBox* listBox, bool bRecommendedOnly) {
    if (!listBox)
        return false;
    const int remembered = listBox->currentIndex();
    listBox->clear();
    const long count = tapi.deviceCount();
    for (long i = 0; i < count; ++i) {
        tapi.setLineIndex(i);
        const std::optional<telephony::LineDevCaps> caps = tapi.GetDevCaps();
        if (!caps)
            continue;
        if (!bRecommendedOnly || (caps->TapiCapable && caps->AnswerCapable))
            listBox->addItem(caps->DeviceName);
    }
    if (listBox->count() == 0)
        return false;
    listBox->setCurrentIndex(remembered < listBox->count() ? remembered : -1);
    return true;
}

void FillCombWithSoundDevices(const SoundDeviceSource& wave, QComboBox* listBox) {
    if (!listBox)
        return;
    listBox->clear();
    const long count = wave.deviceCount();
    for (long i = 0; i < count; ++i) {
        const std::optional<wave::WaveDeviceCaps> record = wave.device(i);
        if (record && record->dwSupport != 0)
            listBox->addItem(record->szPname);
    }
    if (listBox->count() > 0)
        listBox->setCurrentIndex(0);
}

QString GetSoundDeviceName(const SoundDeviceSource& wave, long index) {
    const std::optional<wave::WaveDeviceCaps> record = wave.device(index);
    return record ? record->szPname : QString();
}

long GetSoundDeviceIndex(const SoundDeviceSource& wave, const QString& name) {
    long found = 0;
    const long count = wave.deviceCount();
    for (long i = 0; i < count; ++i) {
        const std::optional<wave::WaveDeviceCaps> record = wave.device(i);
        if (record && record->szPname == name)
            found = i;
    }
    return found;
}

long GetLineDeviceIndex(LineDeviceSource& tapi, const QString& name) {
    const long count = tapi.deviceCount();
    for (long i = 0; i < count; ++i) {
        tapi.setLineIndex(i);
        const std::optional<telephony::LineDevCaps> caps = tapi.GetDevCaps();
        if (caps && caps->DeviceName == name)
            return i;
    }
    return -1;
}

bool FillCombWithLines(telephony::Tapi& tapi, QComboBox* listBox, bool bRecommendedOnly) {
    TapiLineDevices lines(tapi);
    return FillCombWithLines(lines, listBox, bRecommendedOnly);
}

void FillCombWithSoundDevices(const wave::Wave& wave, QComboBox* listBox) {
    FillCombWithSoundDevices(WaveSoundDevices(wave), listBox);
}

QString GetSoundDeviceName(const wave::Wave& wave, long index) {
    return GetSoundDeviceName(WaveSoundDevices(wave), index);
}

long GetSoundDeviceIndex(const wave::Wave& wave, const QString& name) {
    return GetSoundDeviceIndex(WaveSoundDevices(wave), name);
}

long GetLineDeviceIndex(telephony::Tapi& tapi, const QString& name) {
    TapiLineDevices lines(tapi);
    return GetLineDeviceIndex(lines, name);
}

} // namespace mdlFunctions

} // namespace zolt::desktop
