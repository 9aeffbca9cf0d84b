/*
 * Keeps one error record per thread and shows it through a single shared IErrorManager, so a
 * failure on one thread never appears on another.
 */
#include "platform/galaxy/client/Errors.h"

#include <string>

namespace galaxy {
namespace client {

namespace {

class LastError final : public api::IError {
 public:
  const char *GetName() const override { return name.c_str(); }
  const char *GetMsg() const override { return message.c_str(); }
  std::string name;
  std::string message;
  bool set = false;
};

LastError &lastError() {
  thread_local LastError error;
  return error;
}

class ErrorManager final : public api::IErrorManager {
 public:
  const api::IError *GetLastError() override {
    LastError &e = lastError();
    // Clearing lowers only the flag, so the old texts remain but are hidden behind null. A
    // returned pointer refers to this thread's record, and the next setError overwrites it.
    return e.set ? &e : nullptr;
  }
};

}  // namespace

void clearError() { lastError().set = false; }

void setError(const char *name, const char *message) {
  LastError &e = lastError();
  e.name = name;
  e.message = message;
  e.set = true;
}

api::IErrorManager &errorManager() {
  static ErrorManager manager;
  return manager;
}

}  // namespace client
}  // namespace galaxy
