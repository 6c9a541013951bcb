#pragma once
// The player's command line: its switches and the media files, folders or addresses it names.
//
// Switches are tested as case-insensitive prefixes of the tokens ("/NEW" also matches
// "/NEWER", "/SKIN" matches "/SKIN=name"). On Linux absolute paths also begin with "/", so a
// token whose part before any "=" holds a second "/" ("/news/film.mkv") is a path, never a
// switch.
#include <QString>
#include <QStringList>

class TCmdParams {
 public:
  // Splits one command-line text: blanks separate tokens, a token that begins with a double
  // quote runs to the next double quote (or to the end). The first token is the program.
  void Parse(const QString &commandLine);
  // Takes the tokens as the system gave them (argv): the first is the program.
  void ParseArgs(const QStringList &args);

  // True when any token begins with `name` (without regard to letter case).
  bool HasSwitch(const QString &name) const;
  // For every token that begins with `name` immediately followed by "=", the text after the
  // "="; the last such token wins; empty when there is none.
  QString GetValue(const QString &name) const;

  // The media files, folders and addresses of the command line, in their order: the tokens
  // that are not switches of the player (a token naming an existing file or folder is never
  // a switch; a file manager hands several files as several
  // arguments). An address ("://") is kept; "file:///path" becomes the local path; anything
  // else must be an existing file or folder, and the tokens that are not go to `missing`.
  QStringList FileArguments(QStringList *missing = nullptr) const;

  const QString &Program() const { return program_; }
  const QStringList &Tokens() const { return tokens_; }
  // The whole command line as one text (program and tokens, blanks between; tokens with
  // blanks quoted), for the log.
  QString Text() const;

  // Whether `token` is one of the player's own switches.
  static bool IsSwitchToken(const QString &token);

 private:
  QString nextToken();
  static bool tokenHasPrefix(const QString &token, const QString &name);

  QString rest_;
  QString program_;
  QStringList tokens_;
};
