#include "core/CmdParams.h"

#include "platform/MediaReadPool.h"
#include "platform/UserFiles.h"

#include <QFileInfo>
#include <QUrl>

namespace {

const char *const kSwitches[] = {"/INSTALL", "/UNINSTALL", "/NEW",  "/INFO",
                                 "/SKIN",    "/ADD",       "/FULLSCREEN", "/ZOOM",
                                 "/RATIO",   "IgnorePlaylist", "-profile"};

}  // namespace

QString TCmdParams::nextToken() {
  rest_ = rest_.trimmed();
  QString token;
  if (rest_.startsWith(QLatin1Char('"'))) {
    const qsizetype close = rest_.indexOf(QLatin1Char('"'), 1);
    if (close < 0) {
      token = rest_.mid(1);
      rest_.clear();
    } else {
      token = rest_.mid(1, close - 1);
      rest_ = rest_.mid(close + 1);
    }
  } else {
    const qsizetype blank = rest_.indexOf(QLatin1Char(' '));
    if (blank < 0) {
      token = rest_;
      rest_.clear();
    } else {
      token = rest_.left(blank);
      rest_ = rest_.mid(blank + 1);
    }
  }
  rest_ = rest_.trimmed();
  return token;
}

void TCmdParams::Parse(const QString &commandLine) {
  tokens_.clear();
  rest_ = commandLine;
  program_ = nextToken();
  while (!rest_.isEmpty()) tokens_.append(nextToken());
}

void TCmdParams::ParseArgs(const QStringList &args) {
  rest_.clear();
  tokens_ = args;
  program_ = tokens_.isEmpty() ? QString() : tokens_.takeFirst();
}

bool TCmdParams::tokenHasPrefix(const QString &token, const QString &name) {
  if (!token.startsWith(name, Qt::CaseInsensitive)) return false;
  // A path such as "/news/film.mkv" is not the switch "/NEW".
  const QString head = token.left(token.indexOf(QLatin1Char('=')) < 0
                                      ? token.size()
                                      : token.indexOf(QLatin1Char('=')));
  return head.indexOf(QLatin1Char('/'), 1) < 0;
}

bool TCmdParams::HasSwitch(const QString &name) const {
  for (const QString &t : tokens_)
    if (tokenHasPrefix(t, name)) return true;
  return false;
}

QString TCmdParams::GetValue(const QString &name) const {
  QString value;
  const QString withEq = name + QLatin1Char('=');
  for (const QString &t : tokens_)
    if (t.startsWith(withEq, Qt::CaseInsensitive) && tokenHasPrefix(t, name))
      value = t.mid(withEq.size());
  return value;
}

bool TCmdParams::IsSwitchToken(const QString &token) {
  for (const char *s : kSwitches)
    if (tokenHasPrefix(token, QLatin1String(s))) return true;
  return false;
}

QStringList TCmdParams::FileArguments(QStringList *missing) const {
  QStringList files;
  for (const QString &t : tokens_) {
    if (t.isEmpty()) continue;
    // A switch is known by its prefix only, so a file such as "IgnorePlaylist.mkv" (in the
    // current folder) or "/NEWS.mkv" would pass for one: what exists is a file argument.
    if (IsSwitchToken(t) && !qx::platform::UserFileExists(t).value_or(false)) continue;
    const bool fileAddress = t.startsWith(QLatin1String("file:///"), Qt::CaseInsensitive);
    if (!fileAddress && t.contains(QLatin1String("://"))) {
      files << t;
      continue;
    }
    const QString local = fileAddress ? QUrl(t).toLocalFile() : t;
    // Looked at off the calling thread (the window's, for a hand-off): a file of a share that
    // stopped answering is taken as there, and its add and open say how it stands.
    const qx::platform::TPathLook look = qx::platform::LookAtPath(local);
    if (look.exists || !look.answered)
      files << QFileInfo(local).absoluteFilePath();
    else if (missing)
      *missing << local;
  }
  return files;
}

QString TCmdParams::Text() const {
  QStringList parts;
  for (const QString &t : QStringList{program_} + tokens_)
    parts << (t.contains(QLatin1Char(' ')) ? QLatin1Char('"') + t + QLatin1Char('"') : t);
  return parts.join(QLatin1Char(' '));
}
