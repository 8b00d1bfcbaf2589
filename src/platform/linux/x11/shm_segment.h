#pragma once
// A System V shared memory segment attached both here and in the X server (MIT-SHM).
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>

#include "util/result.h"

namespace vorlek {

class ShmSegment {
 public:
  /// Creates a segment of `size` bytes and attaches it to the server (checked, writable by the
  /// server). The segment is marked for removal as soon as both sides hold it, so it cannot
  /// outlive the process. Fails when the server cannot attach it (remote display, other IPC
  /// namespace) or the extension is missing.
  static Result<ShmSegment> create(xcb_connection_t* c, size_t size);

  ShmSegment(ShmSegment&& other) noexcept;
  ShmSegment& operator=(ShmSegment&&) = delete;
  ShmSegment(const ShmSegment&) = delete;
  ~ShmSegment();

  xcb_shm_seg_t id() const { return seg_; }
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  ShmSegment() = default;
  xcb_connection_t* conn_ = nullptr;
  int shmid_ = -1;
  bool removed_ = false;
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  xcb_shm_seg_t seg_ = 0;  // nonzero once the server holds it
};

}  // namespace vorlek
