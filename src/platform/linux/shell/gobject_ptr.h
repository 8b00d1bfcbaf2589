#pragma once
// RAII for GObject references and GLib-allocated memory.
#include <glib-object.h>

#include <memory>
#include <utility>

namespace vorlek::linux_platform {

template <typename T>
class GRef {
 public:
  GRef() = default;
  /// Takes ownership of one reference (a "transfer full" return value).
  static GRef adopt(T* p) {
    GRef r;
    r.p_ = p;
    return r;
  }
  /// Adds a reference of its own.
  static GRef ref(T* p) {
    GRef r;
    r.p_ = p ? static_cast<T*>(g_object_ref(p)) : nullptr;
    return r;
  }
  GRef(const GRef& o) : p_(o.p_ ? static_cast<T*>(g_object_ref(o.p_)) : nullptr) {}
  GRef(GRef&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  GRef& operator=(GRef o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~GRef() {
    if (p_) g_object_unref(p_);
  }
  T* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

struct GFreeDeleter {
  void operator()(void* p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<char, GFreeDeleter>;

struct GErrorDeleter {
  void operator()(GError* e) const { g_error_free(e); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorDeleter>;

}  // namespace vorlek::linux_platform
