/*
 * Keeps one installed pointer and one shared default instance; SkinServices() chooses between them
 * on every call, so a later install takes effect at once.
 */
#include "skin/SkinServices.h"

#include "core/LanguageManager.h"
#include "platform/Paths.h"

QString ISkinServices::Translate(const QString &key) { return ::Translate(key); }

QString ISkinServices::ProgramDir() { return qx::platform::programDir(); }

namespace {
ISkinServices *g_services = nullptr;
}

ISkinServices &SkinServices() {
  static ISkinServices fallback;
  return g_services ? *g_services : fallback;
}

void SetSkinServices(ISkinServices *services) { g_services = services; }
