// grp_member_buffer: the members of a group or selection fetched at once, each with a
// reference, in a fixed local buffer of N entries or, for more, in one heap buffer of exactly
// the number needed; released at the end.
#pragma once

#include "platform/com/com.h"

#include <memory>
#include <new>

template <std::size_t N>
class grp_member_buffer {
  public:
    grp_member_buffer() = default;
    grp_member_buffer(const grp_member_buffer &) = delete;
    grp_member_buffer &operator=(const grp_member_buffer &) = delete;
    ~grp_member_buffer() { clear(); }

    // Room for count entries (the earlier ones are released); false when memory runs out.
    bool reserve(std::size_t count) {
        clear();
        if (count > N) {
            heap_.reset(new (std::nothrow) IUnknown *[count]());
            if (!heap_)
                return false;
        } else {
            heap_.reset();
        }
        capacity_ = count > N ? count : N;
        return true;
    }
    // Fetches up to the room left from the enumerator with one Next call; its answer.
    HRESULT fetch(IEnumUnknown *members, ULONG count) {
        ULONG fetched = 0;
        if (count > capacity_ - size_)
            count = static_cast<ULONG>(capacity_ - size_);
        HRESULT hr = members->Next(count, data() + size_, &fetched);
        size_ += fetched;
        return hr;
    }
    // Keeps object with a reference of its own; false when the buffer is full.
    bool push(IUnknown *object) {
        if (size_ == capacity_)
            return false;
        object->AddRef();
        data()[size_++] = object;
        return true;
    }
    void clear() {
        for (std::size_t i = 0; i < size_; ++i)
            data()[i]->Release();
        size_ = 0;
    }
    bool on_heap() const { return heap_ != nullptr; }
    IUnknown **data() { return heap_ ? heap_.get() : local_; }
    LONG size() const { return static_cast<LONG>(size_); }
    IUnknown *operator[](std::size_t i) { return data()[i]; }

  private:
    IUnknown *local_[N] = {};
    std::unique_ptr<IUnknown *[]> heap_;
    std::size_t capacity_ = N;
    std::size_t size_ = 0;
};
