// libFuzzer target: a hidden-settings file ("UserSet.ini") as the partial import and the
// hidden-settings editor read it. The import is all or nothing; the file layout written back
// must read as the same sections.
#include "FuzzSupport.h"
#include "core/HiddenIni.h"
#include "core/HiddenSettings.h"
#include "core/SettingsTransfer.h"
#include "core/XMLPrefs.h"

#include <cstdlib>

static void initResources() {
  Q_INIT_RESOURCE(defaults);
  Q_INIT_RESOURCE(hidden);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  static const bool ready = (initResources(), true);
  (void)ready;
  const QByteArray bytes = fuzz::Bytes(data, size);
  const QString file = fuzz::WriteScratch(QStringLiteral("UserSet.ini"), bytes);

  const HiddenIni ini = HiddenIni::FromBytes(bytes);
  if (HiddenIni::FromBytes(ini.ToBytes()).Sections().size() != ini.Sections().size()) std::abort();

  CXMLPrefs prefs;
  if (!prefs.LoadFromResource(QStringLiteral(":/defaults/QX.xml"))) std::abort();
  const QByteArray before = prefs.ToXml();
  const qx::transfer::Outcome out = qx::transfer::ImportPartial(&prefs, file);
  if (!out.ok && prefs.ToXml() != before) std::abort();  // a refused import wrote something

  HiddenSettings model(&prefs);
  model.setAllCategories(true);
  model.load(file);
  model.setFilterText(QStringLiteral("a"));
  model.setOnlyDifferent(true);
  model.filter();
  model.fileToPlayer({});
  model.playerToFile({});
  for (int r = 0; r < model.rows().size() && r < 8; ++r) model.setValue(r, model.rows()[r].file);
  model.save();
  return 0;
}
