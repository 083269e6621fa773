#pragma once

#include <typeindex>
#include <unordered_map>

namespace zolt::desktop {

// Where a desktop subsystem finds the neighbours it calls. Each neighbour is
// an abstract interface declared in the folder that calls it, with a static
// nothing() that answers as if the neighbour were not loaded; the folder that
// builds the neighbour registers its window here, and tests register fakes.
class Neighbours {
public:
    // The registered implementation of Interface, else Interface::nothing().
    template <class Interface> Interface& get() const {
        const auto it = registered_.find(std::type_index(typeid(Interface)));
        return it == registered_.end() ? Interface::nothing() : *static_cast<Interface*>(it->second);
    }

    // nullptr unregisters. The caller keeps ownership and unregisters before
    // the implementation goes away.
    template <class Interface> void set(Interface* implementation) {
        if (implementation)
            registered_[std::type_index(typeid(Interface))] = implementation;
        else
            registered_.erase(std::type_index(typeid(Interface)));
    }

    template <class Interface> bool has() const {
        return registered_.count(std::type_index(typeid(Interface))) != 0;
    }

private:
    std::unordered_map<std::type_index, void*> registered_;
};

} // namespace zolt::desktop
