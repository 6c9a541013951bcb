#pragma once
// ISO 639 language codes and their English names: stream names carry both, and the player
// lists the languages the library knows (DVD preferences).
#include <string>

namespace km {

struct Language {
  const char *code3;     // ISO 639-2 (bibliographic)
  const char *code3t;    // ISO 639-2 terminology code, or the same
  const char *code2;     // ISO 639-1
  const char *name;      // English name
};

// Number of languages in the table and one of them by index (nullptr out of range).
int languageCount();
const Language *languageAt(int index);
// The language of a two- or three-letter code or an English name (letter case ignored);
// nullptr when unknown.
const Language *findLanguage(const std::string &codeOrName);

}  // namespace km
