/*
 * Turns a fatal signal or a call to std::terminate into one crash envelope in the spool folder,
 * then lets the process end by the signal's default action or by std::abort. install_crash_handler
 * stores the folder, sets up an alternate signal stack, and routes the signals in kFatalSignals to
 * on_fatal_signal and std::terminate to on_terminate. Both handlers call write_crash_envelope,
 * which builds its text in fixed buffers and writes it with raw descriptor calls. It appends the
 * crash's timestamp and exception to the prepared CrashTemplate text, writes a ".partial" file and
 * renames it to ".envelope". g_crashing lets only the first crash write; set_crash_template may
 * replace the template at any time before that.
 */
#include "tavio/telemetry/crash_handler.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <exception>

#include "tavio/telemetry/scrub.h"

namespace tavio::telemetry {
namespace {

// The order matters: g_previous[i] holds the action that was in place for kFatalSignals[i], and
// uninstall_crash_handler restores them by the same index.
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP};
// Signal handlers run on this stack, so a thread whose own stack overflowed still has room to
// format and write the envelope.
constexpr std::size_t kAltStackSize = 256 * 1024;
constexpr std::size_t kMaxDir = 4096;
constexpr std::size_t kMaxMessage = 2048;

// A fixed buffer, so the handler reads the folder without allocating; an empty first character
// means no folder is set and nothing is written.
char g_spool_dir[kMaxDir];
std::atomic<bool> g_installed{false};
std::atomic<CrashTemplate*> g_template{nullptr};
// Set by the first crash: from then on the prepared text is never freed and no second
// envelope is written.
std::atomic<bool> g_crashing{false};
// The kernel thread id of the thread that claimed the crash. A second call from that same thread
// (a crash inside the writer) returns at once instead of waiting on itself.
std::atomic<long> g_crash_thread{0};
// Set when the first crash has finished writing, successful or not, so other crashing threads stop
// waiting.
std::atomic<bool> g_crash_done{false};
// Filled by set_terminate_message and read by on_terminate only when no exception is in flight; it
// is always kept NUL-terminated within kMaxMessage.
char g_terminate_message[kMaxMessage];
std::atomic<bool> g_has_terminate_message{false};
// One saved action per fatal signal, filled by install_crash_handler and put back by
// uninstall_crash_handler.
struct sigaction g_previous[sizeof kFatalSignals / sizeof kFatalSignals[0]];
std::terminate_handler g_previous_terminate = nullptr;

// The decimal digits of `value`, at least `min_width` of them (zero-padded), into `out` (24
// characters are always enough); gives how many.
int format_digits(std::uint64_t value, int min_width, char* out) {
  char reversed[24];
  int n = 0;
  // Digits are produced lowest first and reversed afterwards. For example, value 7 with min_width
  // 3 gives reversed "700", then out "007", and returns 3. Value 0 still yields "0" because the
  // loop body runs once.
  do {
    reversed[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while ((value != 0 || n < min_width) && n < 24);
  for (int k = 0; k < n; ++k) out[k] = reversed[n - 1 - k];
  return n;
}

// Bytes gathered in a fixed buffer and written to a descriptor; no allocation.
class FdWriter {
 public:
  explicit FdWriter(int fd) : fd_(fd) {}
  ~FdWriter() { flush(); }

  void put(char c) {
    // When the buffer is full it is flushed first, so the whole text streams through 4096 bytes
    // without allocating.
    if (used_ == sizeof buffer_) flush();
    buffer_[used_++] = c;
  }
  void put(const char* text, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) put(text[i]);
  }
  void put(const char* text) { put(text, std::strlen(text)); }
  void put_digits(std::uint64_t value, int min_width = 1) {
    char digits[24];
    put(digits, static_cast<std::size_t>(format_digits(value, min_width, digits)));
  }
  // Seconds with three decimals from whole milliseconds.
  void put_seconds(std::int64_t millis) {
    // Negative durations are clamped to zero. 12345 ms prints "12.345", and 5 ms prints "0.005"
    // because the fraction is padded to three digits.
    if (millis < 0) millis = 0;
    put_digits(static_cast<std::uint64_t>(millis / 1000));
    put('.');
    put_digits(static_cast<std::uint64_t>(millis % 1000), 3);
  }
  // The text as the inside of a JSON string: quotes, backslashes and control characters
  // escaped, a byte that does not belong to valid UTF-8 replaced by "?".
  void put_json_text(const char* text, std::size_t size) {
    static const char* hex = "0123456789abcdef";
    std::size_t i = 0;
    while (i < size) {
      const auto c = static_cast<unsigned char>(text[i]);
      if (c < 0x80) {
        if (c == '"' || c == '\\') {
          put('\\');
          put(static_cast<char>(c));
        } else if (c < 0x20 || c == 0x7f) {
          put("\\u00");
          put(hex[c >> 4]);
          put(hex[c & 15]);
        } else {
          put(static_cast<char>(c));
        }
        ++i;
        continue;
      }
      // A byte of 0x80 or above must start a complete, valid sequence, which is copied whole.
      // Otherwise only that one byte becomes "?" and scanning resumes at the next byte, so one bad
      // byte costs no following characters.
      const std::size_t length = utf8_sequence_length(text + i, size - i);
      if (length == 0) {
        put('?');
        ++i;
      } else {
        put(text + i, length);
        i += length;
      }
    }
  }
  bool ok() const { return ok_; }
  // Writes until the buffer is drained. A failed or zero-length write marks the writer not ok and
  // drops the rest, and the buffer is emptied in either case so later puts keep going.
  void flush() {
    std::size_t done = 0;
    while (done < used_) {
      const ssize_t n = ::write(fd_, buffer_ + done, used_ - done);
      // A write interrupted by a signal before any byte is written is simply retried.
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ok_ = false;
        break;
      }
      done += static_cast<std::size_t>(n);
    }
    used_ = 0;
  }

 private:
  // The length of the valid UTF-8 sequence at `text` (2 to 4 bytes), or 0.
  static std::size_t utf8_sequence_length(const char* text, std::size_t left) {
    const auto* b = reinterpret_cast<const unsigned char*>(text);
    std::size_t length = 0;
    std::uint32_t code = 0;
    // The lead byte fixes the length and its payload bits. A continuation byte (10xxxxxx) or a
    // byte of 0xF8 and above as lead is rejected.
    if ((b[0] & 0xE0) == 0xC0) {
      length = 2;
      code = b[0] & 0x1F;
    } else if ((b[0] & 0xF0) == 0xE0) {
      length = 3;
      code = b[0] & 0x0F;
    } else if ((b[0] & 0xF8) == 0xF0) {
      length = 4;
      code = b[0] & 0x07;
    } else {
      return 0;
    }
    if (left < length) return 0;
    for (std::size_t k = 1; k < length; ++k) {
      if ((b[k] & 0xC0) != 0x80) return 0;
      code = (code << 6) | (b[k] & 0x3F);
    }
    static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms, values past U+10FFFF and surrogates. For example, C0 80 decodes to
    // 0, which is below the two-byte minimum 0x80, and ED A0 80 decodes to 0xD800, a surrogate.
    if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
  }

  int fd_;
  char buffer_[4096];
  std::size_t used_ = 0;
  bool ok_ = true;
};

// Appends `text` to the path buffer; false when it does not fit.
bool append(char* path, std::size_t& length, std::size_t capacity, const char* text) {
  const std::size_t size = std::strlen(text);
  // The +1 keeps room for the terminating NUL that is written after every append.
  if (length + size + 1 > capacity) return false;
  std::memcpy(path + length, text, size);
  length += size;
  path[length] = '\0';
  return true;
}

// Same as append, with the number turned to zero-padded digits first; 25 bytes hold the at most 24
// digits plus the NUL.
bool append_digits(char* path, std::size_t& length, std::size_t capacity, std::uint64_t value, int min_width) {
  char text[25];
  text[format_digits(value, min_width, text)] = '\0';
  return append(path, length, capacity, text);
}

// The raw gettid system call, used to compare the crashing thread with the one that claimed the
// crash.
long current_thread_id() { return static_cast<long>(::syscall(SYS_gettid)); }

// Waits (up to two seconds) for a crash that another thread is writing.
void wait_for_other_crash() {
  // At most 200 sleeps of 10 ms, about two seconds, before this thread goes on to its own default
  // action.
  for (int i = 0; i < 200 && !g_crash_done.load(); ++i) {
    const timespec ten_ms{0, 10'000'000};
    ::nanosleep(&ten_ms, nullptr);
  }
}

const char* signal_name(int sig) {
  switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    case SIGTRAP: return "SIGTRAP";
  }
  return "signal";
}

const char* signal_description(int sig) {
  switch (sig) {
    case SIGSEGV: return "Segmentation fault";
    case SIGBUS: return "Bus error";
    case SIGILL: return "Illegal instruction";
    case SIGFPE: return "Floating-point exception";
    case SIGABRT: return "Aborted";
    case SIGTRAP: return "Trace/breakpoint trap";
  }
  return "Fatal signal";
}

// Resets the signal to SIG_DFL before raising it, so the second delivery kills the process instead
// of re-entering on_fatal_signal.
void take_default_action(int sig) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(sig, &action, nullptr);
  // Blocked while this handler runs: delivered, with its default action, when it returns
  // (a fault returns to the faulting instruction, which faults again).
  ::raise(sig);
}

void on_fatal_signal(int sig, siginfo_t*, void*) {
  // errno is restored in case execution returns to the interrupted code, which must not see errno
  // changed by the writes.
  const int saved_errno = errno;
  write_crash_envelope(signal_name(sig), signal_description(sig), "signalhandler");
  take_default_action(sig);
  errno = saved_errno;
}

[[noreturn]] void on_terminate() {
  char message[kMaxMessage];
  message[0] = '\0';
  // strncpy with the last byte forced to NUL: texts longer than kMaxMessage - 1 are cut, never
  // left unterminated.
  auto copy = [&](const char* text) {
    std::strncpy(message, text, sizeof message - 1);
    message[sizeof message - 1] = '\0';
  };
  // Order of preference: the what() of an exception in flight, then a message set by
  // set_terminate_message, then a fixed text.
  if (std::exception_ptr in_flight = std::current_exception()) {
    try {
      std::rethrow_exception(in_flight);
    } catch (const std::exception& e) {
      copy(e.what());
    } catch (...) {
      copy("an exception that is not a std::exception");
    }
  } else if (g_has_terminate_message.load()) {
    copy(g_terminate_message);
  } else {
    copy("std::terminate was called");
  }
  write_crash_envelope("std::terminate", message, "terminate");
  // SIGABRT goes back to its default action so std::abort ends the process directly rather than
  // passing through on_fatal_signal, which would write nothing now that g_crashing is set.
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGABRT, &action, nullptr);
  std::abort();
}

}  // namespace

// Splits into whole days and milliseconds in the day, then converts days to a civil date. For 0
// this gives z = 719468, era 4, doe 135080, yoe 369, doy 306, mp 10, and so
// "1970-01-01T00:00:00.000Z". For -1, days becomes -1 and in_day 86399999, which gives
// "1969-12-31T23:59:59.999Z".
std::size_t format_iso_millis(std::int64_t unix_millis, char* out) {
  std::int64_t days = unix_millis / 86'400'000;
  std::int64_t in_day = unix_millis % 86'400'000;
  if (in_day < 0) {
    in_day += 86'400'000;
    --days;
  }
  // Civil date from days since 1970-01-01 (proleptic Gregorian calendar).
  const std::int64_t z = days + 719468;
  // Floor division into 400-year eras of 146097 days, correct for dates before the epoch too.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  const std::int64_t fields[] = {year, month, day, in_day / 3'600'000, in_day / 60'000 % 60, in_day / 1000 % 60,
                                 in_day % 1000};
  const int widths[] = {4, 2, 2, 2, 2, 2, 3};
  const char after[] = {'-', '-', 'T', ':', ':', '.', 'Z'};
  std::size_t n = 0;
  for (int f = 0; f < 7; ++f) {
    // Each field is written right to left into its fixed width followed by its separator, for 24
    // characters in all. Negative years print as zeros, and years above 9999 lose their leading
    // digits.
    std::int64_t value = fields[f] < 0 ? 0 : fields[f];
    for (int k = widths[f] - 1; k >= 0; --k) {
      out[n + static_cast<std::size_t>(k)] = static_cast<char>('0' + value % 10);
      value /= 10;
    }
    n += static_cast<std::size_t>(widths[f]);
    out[n++] = after[f];
  }
  return n;
}

bool write_crash_envelope(const char* type, const char* value, const char* mechanism) {
  const long self = current_thread_id();
  // Only the first caller, from any thread, goes on to write. Later callers from other threads
  // wait for it so their default action does not end the process mid-write.
  if (g_crashing.exchange(true)) {
    if (g_crash_thread.load() != self) wait_for_other_crash();
    return false;
  }
  g_crash_thread.store(self);
  const CrashTemplate* prepared = g_template.load();
  bool written = false;
  // Without a template or a folder nothing is written, but the crash still counts as handled.
  if (prepared != nullptr && g_spool_dir[0] != '\0') {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const std::int64_t millis = static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;

    char final_path[kMaxDir + 64];
    char temporary_path[kMaxDir + 64];
    std::size_t length = 0;
    // The name is "{folder}/{13-digit millis}-{pid}". For example, millis 5 and pid 4321 give
    // ".../0000000000005-4321". A folder that makes the path too long leaves fits false.
    bool fits = append(final_path, length, sizeof final_path, g_spool_dir) &&
                append(final_path, length, sizeof final_path, "/") &&
                append_digits(final_path, length, sizeof final_path, static_cast<std::uint64_t>(millis), 13) &&
                append(final_path, length, sizeof final_path, "-") &&
                append_digits(final_path, length, sizeof final_path, static_cast<std::uint64_t>(::getpid()), 1);
    // Both paths share the stem: the text goes to ".partial" and is renamed to ".envelope" only
    // when complete, so a reader looking for kSpoolSuffix never sees half a report.
    std::size_t temporary_length = length;
    std::memcpy(temporary_path, final_path, length + 1);
    fits = fits && append(final_path, length, sizeof final_path, ".envelope") &&
           append(temporary_path, temporary_length, sizeof temporary_path, ".partial");

    // O_EXCL fails if the partial file already exists, and O_NOFOLLOW refuses a symbolic link as
    // the last part of the path. In either case nothing is written.
    const int fd = fits ? ::open(temporary_path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600) : -1;
    if (fd >= 0) {
      char scrubbed[kMaxMessage];
      const std::size_t scrubbed_size = scrub_paths_into(value, std::strlen(value), scrubbed, sizeof scrubbed);
      bool ok = false;
      {
        FdWriter out(fd);
        // event_prefix already ends with a comma after its last member, so the crash's own members
        // follow directly and the tail closes mechanism, the exception value, the array, exception
        // and the event.
        out.put(prepared->event_prefix.data(), prepared->event_prefix.size());
        out.put("\"timestamp\":");
        out.put_seconds(millis);
        out.put(",\"exception\":{\"values\":[{\"type\":\"");
        out.put_json_text(type, std::strlen(type));
        out.put("\",\"value\":\"");
        out.put_json_text(scrubbed, scrubbed_size);
        out.put("\",\"mechanism\":{\"type\":\"");
        out.put(mechanism);
        out.put("\",\"handled\":false}}]}}\n");
        // The session line is added only when the template has one. Its duration is the time since
        // session_started, which is in seconds and so is scaled to milliseconds; a negative result
        // prints as 0.000.
        if (!prepared->session_prefix.empty()) {
          char iso[32];
          out.put(prepared->session_prefix.data(), prepared->session_prefix.size());
          out.put("\"timestamp\":\"");
          out.put(iso, format_iso_millis(millis, iso));
          out.put("\",\"duration\":");
          out.put_seconds(millis - static_cast<std::int64_t>(prepared->session_started * 1000.0));
          out.put("}\n");
        }
        // The writer's scope ends after this flush, so its destructor's second flush finds nothing
        // left to write.
        out.flush();
        ok = out.ok();
      }
      ::close(fd);
      // Kept only if every write succeeded and the rename worked; otherwise the partial file is
      // removed.
      written = ok && ::rename(temporary_path, final_path) == 0;
      if (!written) ::unlink(temporary_path);
    }
  }
  // Set whether or not a file was written, which releases any thread in wait_for_other_crash.
  g_crash_done.store(true);
  return written;
}

bool install_crash_handler(const std::filesystem::path& spool_dir) {
  // The folder is copied before the installed check, so a later call still moves the spool folder.
  // A path that does not fit leaves the old folder and returns false.
  const std::string dir = spool_dir.string();
  if (dir.size() + 1 > kMaxDir) return false;
  std::memcpy(g_spool_dir, dir.c_str(), dir.size() + 1);
  if (g_installed.exchange(true)) return true;

  // Allocated once and never freed; the stack is registered only for the calling thread.
  static char* alternate_stack = new char[kAltStackSize];
  stack_t stack{};
  stack.ss_sp = alternate_stack;
  stack.ss_size = kAltStackSize;
  ::sigaltstack(&stack, nullptr);

  struct sigaction action {};
  action.sa_sigaction = on_fatal_signal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  bool ok = true;
  for (std::size_t i = 0; i < std::size(kFatalSignals); ++i) {
    // Every signal is attempted even after one fails, because ok is on the right of the &&.
    ok = ::sigaction(kFatalSignals[i], &action, &g_previous[i]) == 0 && ok;
  }
  // The previous terminate handler is saved so uninstall_crash_handler can put it back.
  g_previous_terminate = std::set_terminate(on_terminate);
  return ok;
}

void uninstall_crash_handler() {
  // Does nothing unless installed. Afterwards install_crash_handler can run again, reusing the
  // same alternate stack.
  if (!g_installed.exchange(false)) return;
  for (std::size_t i = 0; i < std::size(kFatalSignals); ++i) ::sigaction(kFatalSignals[i], &g_previous[i], nullptr);
  std::set_terminate(g_previous_terminate);
}

void set_crash_template(std::unique_ptr<CrashTemplate> prepared) {
  // The swap is atomic, so a crash reads either the old template or the new one whole.
  CrashTemplate* old = g_template.exchange(prepared.release());
  // A crash that began may be reading the old text: it is then kept for good.
  if (!g_crashing.load()) delete old;
}

void set_terminate_message(std::string message) {
  // Messages longer than kMaxMessage - 1 bytes are cut at that length.
  const std::size_t size = std::min(message.size(), kMaxMessage - 1);
  std::memcpy(g_terminate_message, message.data(), size);
  g_terminate_message[size] = '\0';
  g_has_terminate_message.store(true);
}

}  // namespace tavio::telemetry
