#pragma once

#include <memory>
#include <mutex>
#include <utility>

// The one way a process-wide object is kept: the class's static GetInstance and Release reach
// it through a slot defined in the class's own .cpp file, so the instance stays private to the
// class. Creation and destruction take the slot's lock, so any thread may ask for the object;
// the program's owner of process-wide objects releases it once no other thread uses it.
template <class T>
class ProcessSingleton {
public:
    // The object, made by `make` (which returns a std::unique_ptr<T>) when there is none.
    template <class Make>
    T* Get(Make&& make) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_instance) {
            m_instance = std::forward<Make>(make)();
        }
        return m_instance.get();
    }

    // Destroys the object; the next Get makes a new one.
    void Reset() {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_instance.reset();
    }

private:
    std::mutex m_mutex;
    std::unique_ptr<T> m_instance;
};
