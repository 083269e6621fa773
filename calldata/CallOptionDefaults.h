#pragma once

#include "calldata/CallOptions.h"
#include "calldata/CallTemplates.h"
#include "platform/settings/RegistryRoutines.h"

#include <QHash>
#include <QLatin1StringView>
#include <QString>
#include <QVariant>

#include <algorithm>
#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <type_traits>
#include <variant>
#include <vector>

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

// What one stored value made of its option: the new value, or why it did not convert.
using OptionValue = std::variant<OptionError, bool, int, long, double, QString>;

// What reading a table of options from a key root gave.
template <typename Target> struct TableRead {
    long hive = 0;
    QString keyRoot;
    std::vector<OptionSetting<Target>> table;
    std::vector<OptionValue> values; // one for each setting of table
};

// The values of the settings keys, each key read in one go when first asked for.
class StoredOptions {
public:
    explicit StoredOptions(RegistryRoutines& reg) : reg_(reg) {}
    std::optional<QString> value(QLatin1StringView key, QLatin1StringView name);

    // What the last read of table gave, while no setting has been written
    // since (by any program); nullptr otherwise.
    template <typename Target>
    std::shared_ptr<const TableRead<Target>> kept(std::span<const OptionSetting<Target>> table);
    // Keeps read for the next reader of its table, unless a setting was
    // written since generation() read madeAt.
    template <typename Target>
    void keep(std::span<const OptionSetting<Target>> table, std::shared_ptr<const TableRead<Target>> read,
              quint64 madeAt);
    quint64 generation() const;
    long hive() const { return reg_.hkey; }
    QString keyRoot() const { return reg_.KeyRoot; }

private:
    RegistryRoutines& reg_;
    QHash<QString, QHash<QString, QVariant>> keys_;
};

template <typename Target>
std::shared_ptr<const TableRead<Target>> StoredOptions::kept(std::span<const OptionSetting<Target>> table) {
    settings::SettingsStore* store = reg_.store();
    const std::any* found = store ? store->derived(table.data()) : nullptr;
    const auto* read = found ? std::any_cast<std::shared_ptr<const TableRead<Target>>>(found) : nullptr;
    if (!read || (*read)->hive != reg_.hkey || (*read)->keyRoot != reg_.KeyRoot)
        return {};
    // The same table: the same names at the same places for the same options.
    const auto same = [](const OptionSetting<Target>& a, const OptionSetting<Target>& b) {
        return a.key.data() == b.key.data() && a.key.size() == b.key.size() &&
               a.name.data() == b.name.data() && a.name.size() == b.name.size() && a.field == b.field;
    };
    if (!std::equal(table.begin(), table.end(), (*read)->table.begin(), (*read)->table.end(), same))
        return {};
    return *read;
}

template <typename Target>
void StoredOptions::keep(std::span<const OptionSetting<Target>> table,
                         std::shared_ptr<const TableRead<Target>> read, quint64 madeAt) {
    if (settings::SettingsStore* store = reg_.store())
        store->keepDerived(table.data(), std::move(read), madeAt);
}

// Reads every value of table into target, in the table's order; failed hears
// of each value that did not convert. The values are converted again only
// after a setting was written.
template <typename Target>
void readOptions(StoredOptions& stored, std::type_identity_t<std::span<const OptionSetting<Target>>> table,
                 Target& target, const std::function<void(const OptionError&)>& failed) {
    std::shared_ptr<const TableRead<Target>> read = stored.kept(table);
    if (!read) {
        const quint64 madeAt = stored.generation();
        auto made = std::make_shared<TableRead<Target>>();
        made->hive = stored.hive();
        made->keyRoot = stored.keyRoot();
        made->table.assign(table.begin(), table.end());
        made->values.reserve(table.size());
        for (const OptionSetting<Target>& setting : table) {
            const std::optional<QString> value = stored.value(setting.key, setting.name);
            std::visit(
                [&](auto member) {
                    std::remove_cvref_t<decltype(target.*member)> option{};
                    if (const auto error = readOption(value, setting.name, option))
                        made->values.emplace_back(*error);
                    else
                        made->values.emplace_back(std::move(option));
                },
                setting.field);
        }
        read = made;
        stored.keep(table, std::shared_ptr<const TableRead<Target>>(std::move(made)), madeAt);
    }
    for (size_t i = 0; i < table.size(); ++i) {
        const OptionValue& value = read->values[i];
        std::visit(
            [&](auto member) {
                using Option = std::remove_cvref_t<decltype(target.*member)>;
                if (const auto* error = std::get_if<OptionError>(&value))
                    failed(*error);
                else
                    target.*member = std::get<Option>(value);
            },
            table[i].field);
    }
}

// The call options the settings feed (CallOptions), in the order they are read.
std::span<const OptionSetting<CallOptions>> callOptionSettings();
// The keys of the mailbox by telephone.
std::span<const OptionSetting<MailboxKeys>> mailboxKeySettings();

} // namespace zolt::calldata
