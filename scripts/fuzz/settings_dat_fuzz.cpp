// libFuzzer target: a ".dat" settings file (lines of type, key and value) as the import reads
// it, and the same bytes as an export template. A refused import writes nothing.
#include "FuzzSupport.h"
#include "core/SettingsTransfer.h"
#include "core/XMLPrefs.h"

#include <cstdlib>

static void initResources() { Q_INIT_RESOURCE(defaults); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  static const bool ready = (initResources(), true);
  (void)ready;
  const QByteArray bytes = fuzz::Bytes(data, size);
  const QString file = fuzz::WriteScratch(QStringLiteral("Import.dat"), bytes);
  CXMLPrefs prefs;
  if (!prefs.LoadFromResource(QStringLiteral(":/defaults/QX.xml"))) std::abort();
  const QByteArray before = prefs.ToXml();
  const qx::transfer::Outcome out = qx::transfer::ImportDat(&prefs, file);
  if (!out.ok && prefs.ToXml() != before) std::abort();
  qx::transfer::ExportByTemplate(&prefs, file, fuzz::ScratchDir() + QStringLiteral("/Export.dat"));
  return 0;
}
