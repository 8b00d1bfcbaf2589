/*
 * Reads whole files under a size cap, writes files in ways that differ in how they treat an
 * existing name, and checks or repairs UTF-8. A failed open, read or write comes back as a Status
 * or Result holding the system's error text. Reading passes check_readable_file twice, by path and
 * then by descriptor. The writers share write_all and do their own opening and closing.
 */
#include "util/files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

#include <fmt/format.h>
#include "util/unique_fd.h"

namespace vorlek {
namespace {

// write may take fewer bytes than offered, so `done` advances by what was taken: if 4 of 10 bytes
// go out, the next call offers the other 6. An interrupted call is repeated from the same place.
Status write_all(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return err(os_error(errno));
    }
    done += static_cast<size_t>(n);
  }
  return {};
}

}  // namespace

std::string os_error(int errnum) { return std::strerror(errnum); }

namespace {
Status check_readable_file(const struct stat& st, uint64_t max_bytes) {
  if (S_ISDIR(st.st_mode)) return err(os_error(EISDIR));
  if (!S_ISREG(st.st_mode)) return err("oddiy fayl emas (FIFO, qurilma yoki soket)");
  if (static_cast<uint64_t>(st.st_size) > max_bytes)
    return err(fmt::format("fayl juda katta: {} bayt (ko'pi bilan {} bayt)", st.st_size, max_bytes));
  return {};
}
}  // namespace

Result<std::vector<uint8_t>> read_file_bytes(const std::filesystem::path& path, uint64_t max_bytes) {
  // Checked before opening too: opening a device can have effects of its own.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return err(os_error(errno));
  if (auto ok = check_readable_file(st, max_bytes); !ok) return err(ok.error());
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) return err(os_error(errno));
  // The path may name a different file by now, so the opened one is checked again and st_size
  // below belongs to the file really being read.
  if (::fstat(fd.get(), &st) != 0) return err(os_error(errno));
  if (auto ok = check_readable_file(st, max_bytes); !ok) return err(ok.error());
  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(st.st_size));
  uint8_t buf[1 << 16];
  // Runs until read returns 0 instead of counting to st_size, since the file can change length
  // meanwhile; st_size only sizes the reservation.
  for (;;) {
    const ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return err(os_error(errno));
    }
    if (n == 0) break;
    // A file that grows while it is read is held to the same cap.
    if (out.size() + static_cast<size_t>(n) > max_bytes)
      return err(fmt::format("fayl juda katta: {} baytdan ortiq (ko'pi bilan {} bayt)", out.size() + n, max_bytes));
    out.insert(out.end(), buf, buf + n);
  }
  return out;
}

Result<std::string> read_text_file(const std::filesystem::path& path) {
  auto bytes = read_file_bytes(path);
  if (!bytes) return err(bytes.error());
  std::string text(bytes->begin(), bytes->end());
  if (!is_valid_utf8(text)) return err("stream did not contain valid UTF-8");
  return text;
}

Status write_file(const std::filesystem::path& path, std::string_view bytes) {
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (fd.get() < 0) return err(os_error(errno));
  auto st = write_all(fd.get(), bytes);
  if (!st) return st;
  // close can report a write error late, so it is called by hand and its result checked; release
  // hands over the descriptor for that.
  if (::close(fd.release()) != 0) return err(os_error(errno));
  return {};
}

Status write_new_file(const std::filesystem::path& path, std::string_view bytes, bool* exists) {
  if (exists) *exists = false;
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (fd.get() < 0) {
    if (errno == EEXIST && exists) *exists = true;
    return err(os_error(errno));
  }
  auto st = write_all(fd.get(), bytes);
  if (st && ::close(fd.release()) != 0) st = err(os_error(errno));
  // Reached only after O_EXCL has created the file: a name already taken returns earlier and keeps
  // its content.
  if (!st) ::unlink(path.c_str());  // no half-written file left behind
  return st;
}

Status write_file_atomic(const std::filesystem::path& path, std::string_view bytes) {
  static std::atomic<unsigned> counter{0};
  auto tmp = path;
  // The process id separates processes and the counter separates calls within one, as in
  // `a.json.tmp-412-0`. The temporary stays in the target's folder because rename cannot replace a
  // file across file systems.
  tmp += fmt::format(".tmp-{}-{}", ::getpid(), counter++);
  UniqueFd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (fd.get() < 0) return err(os_error(errno));
  auto st = write_all(fd.get(), bytes);
  if (st && ::close(fd.release()) != 0) st = err(os_error(errno));
  if (st && ::rename(tmp.c_str(), path.c_str()) != 0) st = err(os_error(errno));
  if (!st) ::unlink(tmp.c_str());
  return st;
}

Status create_dirs(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (ec) return err(ec.message());
  // A path that exists but is no folder is refused here even if create_directories reported no
  // error for it.
  if (!std::filesystem::is_directory(path, ec)) return err(os_error(EEXIST));
  return {};
}

bool is_valid_utf8(std::string_view s) {
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t len;
    uint32_t cp;
    if ((c & 0xE0) == 0xC0) {
      len = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + len > n) return false;
    for (size_t k = 1; k < len; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Each length has a smallest code point, below which the form is overlong: C0 80 decodes to 0
    // and fails. ED A0 80 decodes to 0xD800, a surrogate, and fails too.
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += len;
  }
  return true;
}

std::string lossy_utf8(std::string_view bytes) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(bytes.size());
  size_t i = 0;
  const size_t n = bytes.size();
  auto byte = [&](size_t k) { return static_cast<unsigned char>(bytes[k]); };
  while (i < n) {
    const unsigned char c = byte(i);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    size_t len = 0;
    uint32_t cp = 0;
    // C0 and C1 could only start overlong forms, so they leave `len` at 0 and get replaced; the
    // range check below therefore needs no two-byte case.
    if (c >= 0xc2 && c <= 0xdf) {
      len = 2;
      cp = c & 0x1f;
    } else if (c >= 0xe0 && c <= 0xef) {
      len = 3;
      cp = c & 0x0f;
    } else if (c >= 0xf0 && c <= 0xf4) {
      len = 4;
      cp = c & 0x07;
    }
    bool ok = len > 0 && i + len <= n;
    for (size_t k = 1; ok && k < len; ++k) {
      const unsigned char cc = byte(i + k);
      if ((cc & 0xc0) != 0x80) ok = false;
      cp = (cp << 6) | (cc & 0x3f);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are invalid too.
    if (ok && ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10ffff)) ||
               (cp >= 0xd800 && cp <= 0xdfff))) {
      ok = false;
    }
    if (ok) {
      out.append(bytes.substr(i, len));
      i += len;
    } else {
      out.append(kReplacement);
      // Moves on by one byte only, so a valid character after a broken sequence survives: E2 82 41
      // gives two replacements, then `A`.
      ++i;
    }
  }
  return out;
}

std::string path_to_text(const std::filesystem::path& path) { return lossy_utf8(path.native()); }

}  // namespace vorlek
