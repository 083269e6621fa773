/*
 * Converts stored settings text into typed options and lists which stored values feed which fields
 * of CallOptions and MailboxKeys. Each readOption overload takes the stored text, or nullopt when
 * the value is missing, and either sets the option or returns an OptionError. readOptions walks
 * one of the two tables and fetches each value through StoredOptions::value. That method loads a
 * whole key from RegistryRoutines the first time it is asked and then answers from keys_.
 * StoredOptions::generation lets readOptions stamp the read it keeps in the settings store.
 */
#include "calldata/CallOptionDefaults.h"

#include "common/SettingNames.h"

#include <cmath>
#include <limits>

namespace zolt::calldata {

namespace {

// Error numbers of failed conversions, as the journal has always shown them.
constexpr long kOverflow = 6;
constexpr long kTypeMismatch = 13;

// Surrounding whitespace is trimmed before conversion. A text that converts to NaN or an infinity
// counts as no number, just like text that does not convert at all.
std::optional<double> readNumber(const QString& text) {
    bool ok = false;
    const double n = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(n))
        return std::nullopt;
    return n;
}

// The message carries the value's name: "txtNumOfRing" gives "Type mismatch (txtNumOfRing)".
OptionError typeMismatch(QLatin1StringView name) {
    return {kTypeMismatch, QStringLiteral("Type mismatch (") + name + QLatin1Char(')')};
}

// A missing value makes option 0 and one that is no number an error; a number
// goes to take, which sets option or returns why it cannot.
template <typename T, typename Take>
std::optional<OptionError> readNumeric(const std::optional<QString>& stored, QLatin1StringView name,
                                       T& option, Take take) {
    // A missing value is not an error: the option is zeroed and success is returned.
    if (!stored) {
        option = 0;
        return std::nullopt;
    }
    const auto n = readNumber(*stored);
    // Text that is no number returns before take runs, so option keeps its old value; only take
    // ever writes it.
    if (!n)
        return typeMismatch(name);
    return take(*n);
}

// Int is the width the option is stored as, and its limits bound what is accepted.
template <typename Int>
std::optional<OptionError> readWhole(const std::optional<QString>& stored, QLatin1StringView name,
                                     Int& option) {
    return readNumeric(stored, name, option, [&](double n) -> std::optional<OptionError> {
        // Halves go to the even neighbour.
        const double rounded = std::nearbyint(n);
        // With Int as qint16, 32767.4 rounds to 32767 and is taken, while 32767.6 rounds to 32768
        // and overflows. Likewise 2.5 gives 2 and 3.5 gives 4. On overflow option is not written.
        if (rounded < double(std::numeric_limits<Int>::min()) ||
            rounded > double(std::numeric_limits<Int>::max()))
            return OptionError{kOverflow, QStringLiteral("Overflow (") + name + QLatin1Char(')')};
        option = Int(rounded);
        return std::nullopt;
    });
}

} // namespace

// "True" and "False" are matched in any case. Otherwise any number counts, with nonzero meaning
// on: "-1" or "0.5" gives true and "0" gives false. Anything else is a mismatch and leaves option
// as it was.
std::optional<OptionError> readOption(const std::optional<QString>& stored, QLatin1StringView name,
                                      bool& option) {
    if (!stored) {
        option = false;
        return std::nullopt;
    }
    // Trimmed once, so both the word comparisons and readNumber see the same text.
    const QString text = stored->trimmed();
    if (text.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0)
        option = true;
    else if (text.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0)
        option = false;
    else if (const auto n = readNumber(text))
        option = *n != 0;
    else
        return typeMismatch(name);
    return std::nullopt;
}

// An int option is read through a qint16, so values outside -32768..32767 overflow. The seed from
// option is never used as a result; option is written back only on success, so an error keeps its
// old value.
std::optional<OptionError> readOption(const std::optional<QString>& stored, QLatin1StringView name,
                                      int& option) {
    qint16 value = qint16(option);
    const auto error = readWhole(stored, name, value);
    if (!error)
        option = value;
    return error;
}

// Here the range is that of long itself.
std::optional<OptionError> readOption(const std::optional<QString>& stored, QLatin1StringView name,
                                      long& option) {
    return readWhole(stored, name, option);
}

// Any finite number is taken as it is, without rounding.
std::optional<OptionError> readOption(const std::optional<QString>& stored, QLatin1StringView name,
                                      double& option) {
    return readNumeric(stored, name, option, [&](double n) -> std::optional<OptionError> {
        option = n;
        return std::nullopt;
    });
}

// Text options never fail. The stored text is taken untrimmed, and a missing value gives an empty
// string.
std::optional<OptionError> readOption(const std::optional<QString>& stored, QLatin1StringView,
                                      QString& option) {
    option = stored.value_or(QString());
    return std::nullopt;
}

// On a miss in keys_, reg_ is pointed at key and all of that key's values are loaded with
// GetRegistryValues and cached, so further names under the same key need no further reads.
// reg_.Subkey stays set to the last key loaded. An invalid QVariant means the value is absent and
// gives nullopt.
std::optional<QString> StoredOptions::value(QLatin1StringView key, QLatin1StringView name) {
    auto values = keys_.find(key);
    if (values == keys_.end()) {
        reg_.Subkey = key;
        values = keys_.insert(key, reg_.GetRegistryValues());
    }
    const QVariant value = values->value(RegistryRoutines::valueNameKey(name));
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

// 0 when reg_ has no settings store.
quint64 StoredOptions::generation() const {
    const settings::SettingsStore* store = reg_.store();
    return store ? store->generation() : 0;
}

// The table is a function-local static, so it is the same array on every call. StoredOptions::kept
// uses table.data() as the store's lookup key and compares entries by pointer, so a rebuilt copy
// would never match a kept read.
std::span<const OptionSetting<CallOptions>> callOptionSettings() {
    namespace s = settings;
    using O = CallOptions;
    // Read in this order. Some CallOptions fields, such as bRecordCalls, bContactDrop and
    // bContactIgnore, have no entry and are not set by readOptions.
    static const OptionSetting<CallOptions> table[] = {
        {s::TabAnsweringMachine::key, s::TabAnsweringMachine::chkRunAnsIfNotAnswered,
         &O::chkRunAnsIfNotAnswered},
        {s::TabAnsweringMachine::key, s::TabAnsweringMachine::txtNumOfRing, &O::txtNumOfRing},
        {s::TabAnsweringMachine::key, s::TabAnsweringMachine::CmbGreetsMessages, &O::CmbGreetsMessages},
        {s::TabAnsweringMachine::key, s::TabAnsweringMachine::cmdRecordMessage, &O::cmdRecordMessage},
        {s::TabAnsweringMachine::key, s::TabAnsweringMachine::chkMaxRec, &O::chkMaxRec},
        {s::TabAnsweringMachine::key, s::TabAnsweringMachine::cmbAnsweringFormatRec,
         &O::cmbAnsweringFormatRec},
        {s::TabAnsweringMachine::key, s::TabAnsweringMachine::chkPreScreen, &O::chkPreScreen},
        {s::TabDisconnectMode::key, s::TabDisconnectMode::txtListRecMoreThen, &O::txtListRecMoreThen},
        {s::TabInCommingCall::key, s::TabInCommingCall::chkViewLineControl_IC, &O::chkViewLineControl_IC},
        {s::TabInCommingCall::key, s::TabInCommingCall::cmbCallDisplayStyleIncomming,
         &O::cmbCallDisplayStyleIncomming},
        {s::TabInCommingCall::key, s::TabInCommingCall::chkICViewCD, &O::chkICViewCD},
        {s::TabInCommingCall::key, s::TabInCommingCall::chkPlayInCall, &O::chkPlayInCall},
        {s::TabInCommingCall::key, s::TabInCommingCall::CmbPlayWhenCall, &O::CmbPlayWhenCall},
        {s::TabInCommingCall::key, s::TabInCommingCall::chkSayInCommingCall, &O::chkSayInCommingCall},
        {s::TabInCommingCall::key, s::TabInCommingCall::IC_txtTTS, &O::IC_txtTTS},
        {s::TabDisconnectCall::key, s::TabDisconnectCall::chkPlayInDis, &O::chkPlayInDis},
        {s::TabDisconnectCall::key, s::TabDisconnectCall::CmbPlayWhenDis, &O::CmbPlayWhenDis},
        {s::TabDisconnectCall::key, s::TabDisconnectCall::chkSayInDisCall, &O::chkSayInDisCall},
        {s::TabDisconnectCall::key, s::TabDisconnectCall::DC_txtTTS, &O::DC_txtTTS},
        {s::TabDisconnectCall::key, s::TabDisconnectCall::chkOnlyIfGotMessage, &O::chkOnlyIfGotMessage},
        {s::ForwardMail::key, s::ForwardMail::chkSendToMail, &O::chkSendToMail},
        {s::ForwardMail::key, s::ForwardMail::cmbActMail, &O::cmbActMail},
        {s::ForwardMail::key, s::ForwardMail::txtMailTo, &O::txtMailTo},
        {s::ForwardApp::key, s::ForwardApp::chkApp, &O::chkApp},
        {s::ForwardApp::key, s::ForwardApp::cmbActApp, &O::cmbActApp},
        {s::ForwardApp::key, s::ForwardApp::txtAppTo, &O::txtAppTo},
    };
    return table;
}

std::span<const OptionSetting<MailboxKeys>> mailboxKeySettings() {
    namespace s = settings;
    using K = MailboxKeys;
    // RCMarkUsUnRead has no entry here, so readOptions never sets it.
    static const OptionSetting<MailboxKeys> table[] = {
        {s::PhoneDigits::key, s::PhoneDigits::cmbFirstMessageDigit, &K::RCFirstDigit},
        {s::PhoneDigits::key, s::PhoneDigits::cmbNextMessageDigit, &K::RCNextDigit},
        {s::PhoneDigits::key, s::PhoneDigits::cmbPrevMessageDigit, &K::RCPrevDigit},
        {s::PhoneDigits::key, s::PhoneDigits::cmbCloseRCDigit, &K::RCCloseRC},
        {s::PhoneDigits::key, s::PhoneDigits::cmbPlayMessageDigit, &K::RCPlay},
        {s::PhoneDigits::key, s::PhoneDigits::cmbDelRCDigit, &K::RCDelete},
    };
    return table;
}

} // namespace zolt::calldata
