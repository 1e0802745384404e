#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "io/io.h"
#include "model/model_file.h"
#include "model/model_text.h"

namespace {

// The threads that build the parts of a plan model at once, at most.
constexpr unsigned kModelThreads = 4;

// Writes all of `text` to `fd`, going on after a partial write; the errno of a failure or 0.
int writeAll(int fd, const std::string& text) {
  const char* next = text.data();
  size_t left = text.size();
  while (left > 0) {
    const ssize_t written = ::write(fd, next, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (written == 0) return EIO;
    next += written;
    left -= static_cast<size_t>(written);
  }
  return 0;
}

// A model file open for writing: its descriptor, whether it is a regular file and the size it
// had (an earlier model's, cut to the new length once written).
struct ModelFile {
  int fd = -1;
  bool regular = false;
  off_t earlierSize = 0;
};

// Opens `path` for a new model text without truncating it; false, with the message given, when
// it cannot be created.
bool openModelFile(const char* path, ModelFile& file) {
  std::string why;
  file.fd = openOutputDescriptor(path, false, false, why);
  if (file.fd < 0) {
    reportError("%s: cannot create the model file: %s", path, why.c_str());
    return false;
  }
  struct stat status {};
  file.regular = ::fstat(file.fd, &status) == 0 && S_ISREG(status.st_mode);
  file.earlierSize = file.regular ? status.st_size : 0;
  return true;
}

// Cuts the file to the `length` written, closes it and reports what failed: `failure`, the
// errno of a failed write (0: none), or one of these. A regular file that could not be written
// in full is removed.
bool closeModelFile(const char* path, const ModelFile& file, off_t length, int failure) {
  if (failure == 0 && file.regular && file.earlierSize > length &&
      ::ftruncate(file.fd, length) != 0)
    failure = errno;
  if (::close(file.fd) != 0 && failure == 0 && errno != EINTR) failure = errno;
  if (failure != 0) {
    const bool removed = file.regular && ::unlink(path) == 0;
    reportError("%s: cannot write the model file: %s%s", path, std::strerror(failure),
                removed ? " (file removed)" : "");
    return false;
  }
  return true;
}

// Hands every part of a model's text, in order, to the function it is given, and stops at the
// first part that function refuses (false): then false.
using ModelParts = std::function<bool(const std::function<bool(const std::string&)>& take)>;

// Writes the parts of a model text to `path`, replacing an earlier file. An earlier regular
// file is overwritten in place and then cut to the new length rather than truncated to 0 first:
// on ext4 a file truncated to 0 and rewritten is flushed to disk on close, which costs more than
// the whole write of a model that is replaced thousands of times per run; the bytes that end up
// in the file are the same. A file that another name shares (a hard link) is left to that name:
// a new file takes its place here (see openOutputDescriptor).
// Whatever fails after the file was opened, the file is removed so that no truncated or mixed
// model is left under that name; a path that is not a regular file (a device, a pipe) is never
// removed nor cut. A symbolic link in the file's place is refused, never written through.
bool writeModelFile(const char* path, const ModelParts& parts) {
  ModelFile file;
  if (!openModelFile(path, file)) return false;
  const int fd = file.fd;
  off_t length = 0;
  int failure = 0;
  parts([&](const std::string& text) {
    failure = writeAll(fd, text);
    length += static_cast<off_t>(text.size());
    return failure == 0;
  });

  return closeModelFile(path, file, length, failure);
}

// Writes the head and then the body to `path` (see writeModelFile), with one writev, more only
// when the kernel takes part of it: the period models are written thousands of times per run.
bool writeModelFile(const char* path, const std::string& head, const std::string& body) {
  ModelFile file;
  if (!openModelFile(path, file)) return false;
  const int fd = file.fd;
  const off_t length = static_cast<off_t>(head.size() + body.size());

  iovec parts[2] = {{const_cast<char*>(head.data()), head.size()},
                    {const_cast<char*>(body.data()), body.size()}};
  iovec* pending = parts;
  int pendingCount = 2;
  int failure = 0;
  while (pendingCount > 0) {
    if (pending->iov_len == 0) {
      ++pending;
      --pendingCount;
      continue;
    }
    const ssize_t written = ::writev(fd, pending, pendingCount);
    if (written < 0) {
      if (errno == EINTR) continue;
      failure = errno;
      break;
    }
    if (written == 0) {
      failure = EIO;
      break;
    }
    size_t left = static_cast<size_t>(written);
    while (pendingCount > 0 && left >= pending->iov_len) {
      left -= pending->iov_len;
      ++pending;
      --pendingCount;
    }
    if (pendingCount > 0) {
      pending->iov_base = static_cast<char*>(pending->iov_base) + left;
      pending->iov_len -= left;
    }
  }

  return closeModelFile(path, file, length, failure);
}

}  // namespace

bool writePeriodModel(ModelTexts& texts, const LayoutPlan& plan, int period, const char* path) {
  const int periods = texts.instance().periods;
  if (period < 0 || period >= periods) {
    reportError("%s: no model written: period %d is not 0 to %d", path, period, periods - 1);
    return false;
  }
  std::string& head = texts.headBuffer();
  head.clear();
  appendPeriodObjectiveText(head, texts.instance(), plan, period);
  return writeModelFile(path, head, texts.periodConstraints(period));
}

bool writePlanModel(ModelTexts& texts, const LayoutPlan& plan, const char* path,
                    const ModelPartReader& reader) {
  const Instance& data = texts.instance();
  std::string head;
  appendPlanObjectiveText(head, data, plan);
  const auto read = [&reader](const std::string& text, int number, ModelSection section) {
    if (reader) reader(text, number, section);
  };
  const int count = planConstraintPartCount(data);
  // The text of a large instance's plan model runs to hundreds of megabytes: unless it is held
  // already, its parts are built (and read) on a few threads at once, a few ahead of the one
  // being written, and none is kept once written.
  return writeModelFile(path, [&](const std::function<bool(const std::string&)>& take) {
    if (!take(head)) return false;
    read(head, 0, ModelSection::none);
    if (texts.planConstraintsHeld() || count == 0) {
      const std::string& constraints = texts.planConstraints();
      if (!take(constraints)) return false;
      read(constraints, 1, ModelSection::none);
      return true;
    }
    const int ahead =
        static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, kModelThreads));
    // Part k is built in buffer k % ahead, which part k - ahead, written by then, leaves with
    // its memory: the large parts are built in memory that is already there.
    std::vector<std::string> buffers(static_cast<size_t>(ahead));
    const auto buffer = [&](int k) -> std::string& {
      return buffers[static_cast<size_t>(k % ahead)];
    };
    const auto build = [&](int k) {
      std::string& text = buffer(k);
      text.clear();
      const ModelSection section = appendPlanConstraintPart(text, data, k);
      read(text, k + 1, section);
    };
    // Declared after the buffers, so that a write that fails waits for the parts under way.
    std::vector<std::future<void>> built(static_cast<size_t>(count));
    int launched = 0;
    for (int k = 0; k < count; ++k) {
      for (; launched < count && launched < k + ahead; ++launched)
        built[static_cast<size_t>(launched)] = std::async(std::launch::async, build, launched);
      built[static_cast<size_t>(k)].get();
      if (!take(buffer(k))) return false;
    }
    return true;
  });
}
