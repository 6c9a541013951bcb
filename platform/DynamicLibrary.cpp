/*
 * Owns at most one dlopen handle; loading drops the previous library first, so a failed load
 * leaves none loaded, and pointers obtained from symbol() must not be used after unload().
 */
#include "platform/DynamicLibrary.h"

#include <dlfcn.h>

namespace qx::platform {

DynamicLibrary::~DynamicLibrary() { unload(); }

bool DynamicLibrary::load(const QString &path) {
  unload();
  error_.clear();
  if (path.isEmpty()) {
    error_ = QStringLiteral("no library path given");
    return false;
  }
  // RTLD_NOW makes unresolved functions fail here, not at their first call.
  handle_ = dlopen(path.toUtf8().constData(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char *e = dlerror();
    error_ = e ? QString::fromLocal8Bit(e) : QStringLiteral("cannot load %1").arg(path);
    return false;
  }
  return true;
}

void *DynamicLibrary::symbol(const char *name) const {
  if (!handle_ || !name) return nullptr;
  dlerror();
  return dlsym(handle_, name);
}

void DynamicLibrary::unload() {
  if (handle_) dlclose(handle_);
  handle_ = nullptr;
}

}  // namespace qx::platform
