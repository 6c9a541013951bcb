// libFuzzer target: the settings store "QX.xml" read from a file, every kind of read over
// what it holds, a write into it and a save; the saved document must read back.
#include "FuzzSupport.h"
#include "core/XMLPrefs.h"

#include <pugixml.hpp>

#include <cstdlib>

namespace {

// Reads attributes by their dotted keys, as the player's accessors do (the first `budget`
// of them: every lookup walks the document).
void ReadAll(const CXMLPrefs &prefs, pugi::xml_node node, const QString &path, int depth, int &budget) {
  if (depth > 64) return;
  for (pugi::xml_attribute a = node.first_attribute(); a && budget > 0; a = a.next_attribute(), --budget) {
    const QString key = (path.isEmpty() ? QString() : path + QLatin1Char('.')) + QString::fromUtf8(a.name());
    prefs.GetString(key);
    prefs.GetInteger(key);
    prefs.GetInt64(key);
    prefs.GetBool(key);
    prefs.GetFloat(key);
    prefs.KeyExists(key);
  }
  for (pugi::xml_node c = node.first_child(); c && budget > 0; c = c.next_sibling())
    if (c.type() == pugi::node_element)
      ReadAll(prefs, c, (path.isEmpty() ? QString() : path + QLatin1Char('.')) + QString::fromUtf8(c.name()), depth + 1,
              budget);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const QString file = fuzz::WriteScratch(QStringLiteral("QX.xml"), fuzz::Bytes(data, size));
  CXMLPrefs prefs;
  prefs.SetNoStamp(true);
  if (!prefs.LoadPrefsFromFile(file)) return 0;
  prefs.WithDocument([&](pugi::xml_node root) {
    int budget = 48;
    ReadAll(prefs, root, QString(), 0, budget);
    return 0;
  });
  for (const char *key : {"FrontEnd.Skin", "Zarar.N_QX", "PlayList.Separator", "OSD.Info.AlertMsg", ".", "a..b"})
    prefs.GetString(QString::fromLatin1(key));
  prefs.SetString(QStringLiteral("FrontEnd.Skin"), QStringLiteral("fuzz <&\"'> \u00e4"));
  QString error;
  if (!prefs.Save(QString(), &error)) return 0;
  CXMLPrefs back;
  if (!back.LoadPrefsFromFile(file)) std::abort();  // what the store writes, it reads
  if (back.GetString(QStringLiteral("FrontEnd.Skin")) != prefs.GetString(QStringLiteral("FrontEnd.Skin"))) std::abort();
  return 0;
}
