#pragma once
// Sets environment variables for the life of the object and restores them after (a null value
// unsets the variable).
#include <QByteArray>
#include <QtGlobal>

#include <optional>
#include <utility>
#include <vector>

namespace qxtest {

class ScopedEnvironment {
 public:
  explicit ScopedEnvironment(std::vector<std::pair<const char *, const char *>> values) {
    for (const auto &[name, value] : values) {
      saved_.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt);
      if (value) qputenv(name, value);
      else qunsetenv(name);
    }
  }
  ~ScopedEnvironment() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) qputenv(it->first, *it->second);
      else qunsetenv(it->first);
    }
  }
  ScopedEnvironment(const ScopedEnvironment &) = delete;
  ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

 private:
  std::vector<std::pair<const char *, std::optional<QByteArray>>> saved_;
};

// The user's language as the locale variables give it: `locale` in LANG, LC_ALL and LC_CTYPE
// unset.
inline std::vector<std::pair<const char *, const char *>> userLanguage(const char *locale) {
  return {{"LC_ALL", nullptr}, {"LC_CTYPE", nullptr}, {"LANG", locale}};
}

}  // namespace qxtest
