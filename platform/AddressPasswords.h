#pragma once
// Texts that name addresses without their passwords: header only, so that the renderer
// library, which links none of the player's libraries, writes its log the same way.
#include <QString>

#include <string>

namespace qx::platform {

// `text` with the password of every address in it left out: "http://user:secret@host/x"
// becomes "http://user@host/x". An address's user part runs from its "://" to the last "@"
// before the first "/", "?", "#" or blank after it; the password is what follows its first
// ":". Bytes other than those are kept as they are (UTF-8 stays UTF-8). Only for texts shown
// or logged: the address opened stays whole.
inline std::string withoutPasswords(std::string text) {
  std::string::size_type from = 0;
  while ((from = text.find("://", from)) != std::string::npos) {
    const std::string::size_type start = from + 3;
    const std::string::size_type end = text.find_first_of("/?#\t\n\r ", start);
    const std::string::size_type stop = end == std::string::npos ? text.size() : end;
    const std::string::size_type at = text.rfind('@', stop == 0 ? 0 : stop - 1);
    if (at != std::string::npos && at >= start && at < stop) {
      const std::string::size_type colon = text.find(':', start);
      if (colon < at) {
        text.erase(colon, at - colon);
        from = colon;
        continue;
      }
    }
    from = start;
  }
  return text;
}

inline QString withoutPasswords(const QString &text) {
  if (!text.contains(QLatin1String("://")) || !text.contains(QLatin1Char('@'))) return text;
  return QString::fromStdString(withoutPasswords(text.toStdString()));
}

}  // namespace qx::platform
