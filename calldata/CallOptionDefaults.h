#pragma once

#include "calldata/CallOptions.h"
#include "calldata/CallTemplates.h"
#include "platform/settings/RegistryRoutines.h"

#include <QHash>
#include <QLatin1StringView>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <span>
#include <type_traits>
#include <variant>

namespace zolt::calldata {

// An option of Target and the type it is read as: an int option is stored as
// a 16-bit whole number, a long one as a 32-bit one.
template <typename Target>
using OptionField =
    std::variant<bool Target::*, int Target::*, long Target::*, double Target::*, QString Target::*>;

// One stored value and the option it feeds.
template <typename Target> struct OptionSetting {
    QLatin1StringView key;  // below the product root; empty for the root itself
    QLatin1StringView name; // the value's name
    OptionField<Target> field;
};

// A stored value that did not convert to its option's type.
struct OptionError {
    long code = 0;
    QString description; // "Type mismatch (name)" or "Overflow (name)"
};

// Converts a stored value (nullopt when missing) into option: a missing value
// makes it off, 0 or empty; one that does not convert leaves it as it was
// and is returned as the error. Flags take "True", "False" or a number,
// whole numbers round halves to the even neighbour.
std::optional<OptionError> readOption(const std::optional<QString>& stored, QLatin1StringView name,
                                      bool& option);
std::optional<OptionError> readOption(const std::optional<QString>& stored, QLatin1StringView name,
                                      int& option);
std::optional<OptionError> readOption(const std::optional<QString>& stored, QLatin1StringView name,
                                      long& option);
std::optional<OptionError> readOption(const std::optional<QString>& stored, QLatin1StringView name,
                                      double& option);
std::optional<OptionError> readOption(const std::optional<QString>& stored, QLatin1StringView name,
                                      QString& option);

// The values of the settings keys, each key read in one go when first asked for.
class StoredOptions {
public:
    explicit StoredOptions(RegistryRoutines& reg) : reg_(reg) {}
    std::optional<QString> value(QLatin1StringView key, QLatin1StringView name);

private:
    RegistryRoutines& reg_;
    QHash<QString, QHash<QString, QVariant>> keys_;
};

// Reads every value of table into target, in the table's order; failed hears
// of each value that did not convert.
template <typename Target>
void readOptions(StoredOptions& stored, std::type_identity_t<std::span<const OptionSetting<Target>>> table,
                 Target& target, const std::function<void(const OptionError&)>& failed) {
    for (const OptionSetting<Target>& setting : table) {
        const std::optional<QString> value = stored.value(setting.key, setting.name);
        std::visit(
            [&](auto member) {
                if (const auto error = readOption(value, setting.name, target.*member))
                    failed(*error);
            },
            setting.field);
    }
}

// The call options the settings feed (CallOptions), in the order they are read.
std::span<const OptionSetting<CallOptions>> callOptionSettings();
// The keys of the mailbox by telephone.
std::span<const OptionSetting<MailboxKeys>> mailboxKeySettings();

} // namespace zolt::calldata
