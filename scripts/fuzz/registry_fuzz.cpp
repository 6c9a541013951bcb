// libFuzzer target: the registry store's file (HKCU.json under the configuration folder):
// loading, walking every key and value, then a write that saves the file and reads back.
#include "FuzzSupport.h"
#include "platform/RegistryStore.h"

#include <QFile>

#include <cstdlib>

using qx::platform::RegistryStore;

namespace {

void Walk(const RegistryStore &reg, const QString &key, int depth) {
  if (depth > 64) return;
  for (const QString &name : reg.valueNames(key)) {
    reg.readString(key, name);
    reg.readInteger(key, name);
  }
  for (const QString &sub : reg.subKeys(key)) Walk(reg, key.isEmpty() ? sub : key + QLatin1Char('\\') + sub, depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  qputenv("XDG_CONFIG_HOME", (fuzz::ScratchDir() + QStringLiteral("/config")).toUtf8());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const QString file = fuzz::WriteScratch(QStringLiteral("config/Velvane/HKCU.json"), fuzz::Bytes(data, size));
  QFile::remove(file + QStringLiteral(".damaged"));
  RegistryStore::reloadAll();
  RegistryStore &reg = RegistryStore::instance(RegistryStore::Root::CurrentUser);
  Walk(reg, QString(), 0);
  if (!reg.writeString(QStringLiteral("Software\\Velvane\\Fuzz"), QStringLiteral("v"), QStringLiteral("x\"\\\n"))) return 0;
  RegistryStore::reloadAll();
  if (reg.readString(QStringLiteral("software/velvane/fuzz"), QStringLiteral("v")) != QStringLiteral("x\"\\\n"))
    std::abort();  // what the store saves, it reads
  return 0;
}
