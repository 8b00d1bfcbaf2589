/*
 * Builds a shared memory segment in steps and records each one in a field, so that the destructor
 * undoes just the steps that succeeded, on an early return from creation as well as at the end of
 * use.
 */
#include "platform/linux/x11/shm_segment.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "platform/linux/x11/xcb_connection.h"

namespace vorlek {

Result<ShmSegment> ShmSegment::create(xcb_connection_t* c, size_t size) {
  const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_shm_id);
  if (!ext || !ext->present) return err("MIT-SHM is not available");

  ShmSegment s;
  s.conn_ = c;
  s.size_ = size;
  s.shmid_ = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
  if (s.shmid_ < 0) return err(std::string("shmget: ") + std::strerror(errno));
  // Mapped read-only because the server does the writing; a store through data_ would fault.
  void* addr = shmat(s.shmid_, nullptr, SHM_RDONLY);
  if (addr == reinterpret_cast<void*>(-1)) return err(std::string("shmat: ") + std::strerror(errno));
  s.data_ = static_cast<uint8_t*>(addr);

  const xcb_shm_seg_t seg = xcb_generate_id(c);
  XcbError e(xcb_request_check(c, xcb_shm_attach_checked(c, seg, s.shmid_, 0)));
  if (e) return err("MIT-SHM attach failed: " + describe_x_error(*e));
  // Set only after the checked attach succeeded, so the destructor never detaches an id the server
  // refused.
  s.seg_ = seg;
  // Both sides hold it now: the kernel frees it when the last one lets go, even after a crash.
  shmctl(s.shmid_, IPC_RMID, nullptr);
  s.removed_ = true;
  return s;
}

// The moved-from object keeps -1, null and 0, so its destructor releases nothing.
ShmSegment::ShmSegment(ShmSegment&& o) noexcept
    : conn_(o.conn_),
      shmid_(std::exchange(o.shmid_, -1)),
      removed_(o.removed_),
      data_(std::exchange(o.data_, nullptr)),
      size_(o.size_),
      seg_(std::exchange(o.seg_, 0)) {}

ShmSegment::~ShmSegment() {
  if (seg_) {
    xcb_shm_detach(conn_, seg_);
    xcb_flush(conn_);
  }
  if (data_) shmdt(data_);
  if (shmid_ >= 0 && !removed_) shmctl(shmid_, IPC_RMID, nullptr);
}

}  // namespace vorlek
