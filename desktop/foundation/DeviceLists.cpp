/*
 * Adapts the telephony and wave controls to small device-source interfaces, and fills drop-down
 * lists with matching files, line devices or sound devices. The list fillers take those
 * interfaces, so tests can pass their own sources; the overloads at the end wrap a real Tapi or
 * Wave in a temporary adapter. File lists report each failing step to the system journal through
 * ListFailures and then carry on.
 */
#include "desktop/foundation/DeviceLists.h"

#include "desktop/foundation/mdlLog.h"
#include "platform/telephony/Tapi.h"
#include "platform/wave/Wave.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>

#include <utility>

namespace zolt::desktop {

long TapiLineDevices::deviceCount() const {
    return tapi_.DeviceCount();
}

void TapiLineDevices::setLineIndex(long index) {
    tapi_.setLineIndex(index);
}

// Reads the capabilities of whatever line index setLineIndex set last. Any result other than
// Success gives nullopt.
std::optional<telephony::LineDevCaps> TapiLineDevices::GetDevCaps() {
    telephony::LineDevCaps caps;
    if (tapi_.GetDevCaps(caps) != telephony::LineResult::Success)
        return std::nullopt;
    return caps;
}

long WaveSoundDevices::deviceCount() const {
    return wave_.DeviceCount();
}

// The index is checked against the count before it is narrowed to int, so an out-of-range index
// gives nullopt without reaching the control.
std::optional<wave::WaveDeviceCaps> WaveSoundDevices::device(long index) const {
    if (index < 0 || index >= wave_.DeviceCount())
        return std::nullopt;
    return wave_.GetDeviceCaps(static_cast<int>(index));
}

namespace mdlFunctions {

namespace {

// Error numbers of the file lists' journal lines.
constexpr long kBadArgument = 5;   // a file name too short to lose its extension
constexpr long kBadFileName = 52;  // a pattern without a file part
constexpr long kPathNotFound = 76; // a folder that does not exist
constexpr long kNotInList = 383;   // a selection the list does not hold

// A failing step of a file list goes to the system journal under the list's
// prefix, and the list goes on with its next step.
class ListFailures {
public:
    explicit ListFailures(QString prefix) : prefix_(std::move(prefix)) {}
    void operator()(long code, const QString& text) const {
        mdlLog::WriteSysLog(prefix_ + QString::number(code) + QLatin1Char(' ') + text);
    }

private:
    QString prefix_;
};

QStringList matchingFiles(const QString& pattern, const ListFailures& fail) {
    const qsizetype slash = pattern.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QStringLiteral(".") : pattern.left(slash + 1);
    const QString wildcard = pattern.mid(slash + 1);
    // A pattern that ends in '/' leaves nothing to match.
    if (wildcard.isEmpty()) {
        fail(kBadFileName, QStringLiteral("Bad file name or number: ") + pattern);
        return {};
    }
    if (!QFileInfo(folder).isDir()) {
        fail(kPathNotFound, QStringLiteral("Path not found: ") + folder);
        return {};
    }
    return QDir(folder).entryList({wildcard}, QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
}

void selectEntry(QComboBox* listBox, const QString& selectText, const ListFailures& fail) {
    const int at = listBox->findText(selectText, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // An index of -1 leaves the list holding its entries with nothing selected.
    listBox->setCurrentIndex(at);
    if (at < 0)
        fail(kNotInList, QLatin1Char('"') + selectText + QStringLiteral("\" is not in the list"));
}

} // namespace

// The list is cleared even when the search fails, so a missing folder leaves it empty.
void FillCombWithFileTitles(QComboBox* listBox, const QString& pattern, const QString& selectText) {
    if (!listBox)
        return;
    const ListFailures fail(QStringLiteral("ErrGreetFilFile "));
    listBox->clear();
    for (const QString& name : matchingFiles(pattern, fail)) {
        // "hello.wav" becomes "hello", and ".wav" becomes an empty entry. A three-character name
        // such as "a.b" is logged and left out.
        if (name.size() >= 4)
            listBox->addItem(name.left(name.size() - 4));
        else
            fail(kBadArgument, QStringLiteral("Invalid procedure call or argument: \"") + name +
                                   QStringLiteral("\" is too short to lose its extension"));
    }
    // An empty list skips the selection, so a missing selectText is not logged.
    if (listBox->count() == 0)
        return;
    if (selectText.isEmpty())
        listBox->setCurrentIndex(0);
    else
        selectEntry(listBox, selectText, fail);
}

void FillCombWithFiles(QComboBox* listBox, const QString& pattern, const QString& selectText) {
    if (!listBox)
        return;
    const ListFailures fail(QStringLiteral("errFilFile "));
    listBox->clear();
    for (const QString& name : matchingFiles(pattern, fail))
        listBox->addItem(name);
    // Here a non-empty selectText is looked up even when no file matched, so it is logged as not
    // in the list.
    if (!selectText.isEmpty())
        selectEntry(listBox, selectText, fail);
    else if (listBox->count() > 0)
        listBox->setCurrentIndex(0);
}

bool FillCombWithLines(LineDeviceSource& tapi, QComboBox* listBox, bool bRecommendedOnly) {
    if (!listBox)
        return false;
    // What is remembered is the old position, not the old name. If it was 2 and only two devices
    // are listed now, nothing is selected; a position of -1 stays -1.
    const int remembered = listBox->currentIndex();
    listBox->clear();
    const long count = tapi.deviceCount();
    for (long i = 0; i < count; ++i) {
        tapi.setLineIndex(i);
        const std::optional<telephony::LineDevCaps> caps = tapi.GetDevCaps();
        if (!caps)
            continue;
        // Lines whose capabilities cannot be read are skipped in both modes.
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
        // Only devices reporting some support are offered, so list positions can differ from
        // device indexes. GetSoundDeviceName and GetSoundDeviceIndex count every device.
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

// The scan does not stop at a match, so when two devices share a name the later index wins. With
// no match the result is 0, the same as a match on device 0.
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

// Stops at the first match, leaving the control's line index on that device. With no match it is
// left on the last device read.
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

// Each wrapper builds an adapter around the control for this one call only.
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
