#pragma once
// The lazily created, lock-protected process-wide instance of a class. A class T
// becomes a singleton by deriving from SingTemplateClass<T>.
#include <atomic>
#include <mutex>

namespace Lumoba::App {

template <class T>
class SingTemplateClass {
  public:
    // The instance, created on first use. Two threads asking at once get one object.
    static T* GetInstance() {
        T* current = instance_.load(std::memory_order_acquire);
        if (current) return current;
        std::lock_guard guard(mutex_);
        current = instance_.load(std::memory_order_relaxed);
        if (!current) {
            current = new T();
            base_ = current;
            instance_.store(current, std::memory_order_release);
        }
        return current;
    }

    // The instance if it exists, without creating it.
    static T* PeekInstance() { return instance_.load(std::memory_order_acquire); }

    // Deletes the instance; a later GetInstance creates a fresh one.
    static void Destroy() {
        std::lock_guard guard(mutex_);
        delete instance_.load(std::memory_order_relaxed);  // its destructor clears the pointer
        instance_.store(nullptr, std::memory_order_release);
        base_ = nullptr;
    }

    SingTemplateClass(const SingTemplateClass&) = delete;
    SingTemplateClass& operator=(const SingTemplateClass&) = delete;

  protected:
    SingTemplateClass() = default;

    // An instance deleted directly, not through Destroy, still clears the pointer,
    // so GetInstance never hands out a destroyed object. Only the registered
    // instance clears it: other objects of T (a test's local one) leave it alone.
    virtual ~SingTemplateClass() {
        std::lock_guard guard(mutex_);
        if (base_ == this) {
            instance_.store(nullptr, std::memory_order_release);
            base_ = nullptr;
        }
    }

  private:
    static inline std::atomic<T*> instance_{nullptr};
    // The registered instance seen as this base, to recognise it in the destructor.
    static inline const SingTemplateClass* base_ = nullptr;
    // Recursive: Destroy holds it while the destructor takes it again.
    static inline std::recursive_mutex mutex_;
};

}  // namespace Lumoba::App
