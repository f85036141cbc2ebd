#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>

#include "platform/ComObject.h"
#include "platform/Guid.h"
#include "platform/Result.h"

namespace calden {

// The count of references that keep the application running (each live object served to a
// client holds one). The application object owns the counter.
class ApplicationLock {
public:
    // Objects made for other processes come and go on the local server's threads.
    int lock() { return ++count_; }
    int unlock() {
        int count = count_.load();
        while (count > 0 && !count_.compare_exchange_weak(count, count - 1)) {
        }
        return count > 0 ? count - 1 : 0;
    }
    int count() const { return count_.load(); }

    // Holds one lock for its lifetime.
    class Holder {
    public:
        explicit Holder(ApplicationLock& lock) : lock_(&lock) { lock_->lock(); }
        ~Holder() {
            if (lock_ != nullptr)
                lock_->unlock();
        }
        Holder(const Holder&) = delete;
        Holder& operator=(const Holder&) = delete;
        Holder(Holder&& other) noexcept : lock_(other.lock_) { other.lock_ = nullptr; }
        Holder& operator=(Holder&&) = delete;

    private:
        ApplicationLock* lock_;
    };

private:
    std::atomic<int> count_ = 0;
};

// The in-process table from class identifier to factory, through which the window creates its
// own objects the same way as other clients do.
class ClassObjectTable {
public:
    using Factory = std::function<std::shared_ptr<ComObject>()>;

    // Registers (or replaces) the factory of a class.
    void registerClass(const Guid& clsid, Factory factory);
    void revokeClass(const Guid& clsid);
    bool isRegistered(const Guid& clsid) const;

    // Creates an object of class `clsid` and asks it for interface `iid`.
    // REGDB_E_CLASSNOTREG for an unknown class, E_NOINTERFACE when the object does not answer
    // the interface, E_OUTOFMEMORY when the factory produced nothing.
    HRESULT createInstance(const Guid& clsid, const Guid& iid,
                           std::shared_ptr<ComObject>* object) const;

    template <typename I>
    HRESULT createInstance(const Guid& clsid, std::shared_ptr<I>* out) const {
        if (out == nullptr)
            return E_POINTER;
        std::shared_ptr<ComObject> object;
        const HRESULT hr = createInstance(clsid, I::kIid, &object);
        if (Failed(hr)) {
            out->reset();
            return hr;
        }
        return QueryInterface(object, out);
    }

private:
    std::map<Guid, Factory> factories_;
};

} // namespace calden
