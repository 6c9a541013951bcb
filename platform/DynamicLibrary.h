#pragma once
// Loading a shared library at run time and finding its exports (dlopen/dlsym).
#include <QString>

namespace qx::platform {

class DynamicLibrary {
 public:
  DynamicLibrary() = default;
  ~DynamicLibrary();  // unloads
  DynamicLibrary(const DynamicLibrary &) = delete;
  DynamicLibrary &operator=(const DynamicLibrary &) = delete;

  bool load(const QString &path);  // false and errorString() on failure
  bool isLoaded() const { return handle_ != nullptr; }
  void *symbol(const char *name) const;  // nullptr when missing
  void unload();
  QString errorString() const { return error_; }

 private:
  void *handle_ = nullptr;
  QString error_;
};

}  // namespace qx::platform
