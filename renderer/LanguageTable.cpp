/*
 * Finds languages in one constant table, by position or by text. A text search lowers its input,
 * then walks the rows from the top and returns the first match. Both lookups hand out pointers
 * into the static table, so callers must not free them.
 */
#include "renderer/LanguageTable.h"

#include <cctype>

namespace km {

namespace {
// Rows are sorted by English name, and their order is the index languageAt() takes: a row put in
// the middle shifts those after it. Codes must be lower case, since findLanguage() lowers only the
// names.
const Language kLanguages[] = {
    {"alb", "sqi", "sq", "Albanian"},   {"ara", "ara", "ar", "Arabic"},
    {"arm", "hye", "hy", "Armenian"},   {"aze", "aze", "az", "Azerbaijani"},
    {"baq", "eus", "eu", "Basque"},     {"bel", "bel", "be", "Belarusian"},
    {"ben", "ben", "bn", "Bengali"},    {"bos", "bos", "bs", "Bosnian"},
    {"bul", "bul", "bg", "Bulgarian"},  {"cat", "cat", "ca", "Catalan"},
    {"chi", "zho", "zh", "Chinese"},    {"hrv", "hrv", "hr", "Croatian"},
    {"cze", "ces", "cs", "Czech"},      {"dan", "dan", "da", "Danish"},
    {"dut", "nld", "nl", "Dutch"},      {"eng", "eng", "en", "English"},
    {"est", "est", "et", "Estonian"},   {"fin", "fin", "fi", "Finnish"},
    {"fre", "fra", "fr", "French"},     {"geo", "kat", "ka", "Georgian"},
    {"ger", "deu", "de", "German"},     {"gre", "ell", "el", "Greek"},
    {"heb", "heb", "he", "Hebrew"},     {"hin", "hin", "hi", "Hindi"},
    {"hun", "hun", "hu", "Hungarian"},  {"ice", "isl", "is", "Icelandic"},
    {"ind", "ind", "id", "Indonesian"}, {"gle", "gle", "ga", "Irish"},
    {"ita", "ita", "it", "Italian"},    {"jpn", "jpn", "ja", "Japanese"},
    {"kaz", "kaz", "kk", "Kazakh"},     {"kor", "kor", "ko", "Korean"},
    {"lav", "lav", "lv", "Latvian"},    {"lit", "lit", "lt", "Lithuanian"},
    {"mac", "mkd", "mk", "Macedonian"}, {"may", "msa", "ms", "Malay"},
    {"nor", "nor", "no", "Norwegian"},  {"per", "fas", "fa", "Persian"},
    {"pol", "pol", "pl", "Polish"},     {"por", "por", "pt", "Portuguese"},
    {"rum", "ron", "ro", "Romanian"},   {"rus", "rus", "ru", "Russian"},
    {"srp", "srp", "sr", "Serbian"},    {"slo", "slk", "sk", "Slovak"},
    {"slv", "slv", "sl", "Slovenian"},  {"spa", "spa", "es", "Spanish"},
    {"swe", "swe", "sv", "Swedish"},    {"tha", "tha", "th", "Thai"},
    {"tur", "tur", "tr", "Turkish"},    {"ukr", "ukr", "uk", "Ukrainian"},
    {"uzb", "uzb", "uz", "Uzbek"},      {"vie", "vie", "vi", "Vietnamese"},
};

std::string lower(const std::string &s) {
  std::string out(s);
  // The cast keeps bytes above 127 (UTF-8 text) from reaching tolower as negative values, which is
  // undefined behaviour.
  for (char &c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}
}  // namespace

// Taken from the array's size, so an added row is counted by itself.
int languageCount() { return int(sizeof kLanguages / sizeof kLanguages[0]); }

const Language *languageAt(int index) {
  return index >= 0 && index < languageCount() ? &kLanguages[index] : nullptr;
}

const Language *findLanguage(const std::string &codeOrName) {
  const std::string key = lower(codeOrName);
  if (key.empty()) return nullptr;
  // Only whole texts match: "GER" becomes "ger" and finds German, as do "deu", "de" and "german",
  // but "germ" finds nothing.
  for (const Language &l : kLanguages)
    if (key == l.code3 || key == l.code3t || key == l.code2 || key == lower(l.name)) return &l;
  return nullptr;
}

}  // namespace km
