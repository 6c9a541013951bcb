#pragma once
// CVersionInfo: the program's version numbers and the expansion of version macros.
//
// Expand() replaces, in this order and without regard to letter case:
//   "{P}" and "{sys_name}" -> "Velvane", "{maj}" -> Major, "{min}" -> Minor,
//   "{ri}" -> "." + Release, "{b}" -> Build, "{beta}" -> "".
// So "{P} {MAJ}.{MIN}{RI}" gives "Velvane 4.6.5" and "{b}" gives "37".
#include <QString>

class CVersionInfo {
 public:
  // The version of this program (compiled in: 4.6.5, build 37).
  CVersionInfo();
  // Explicit numbers (all 0 stands for a program file without version information).
  CVersionInfo(unsigned major, unsigned minor, unsigned release, unsigned build,
               const QString &fileName = QString());

  QString Expand(const QString &templ) const;

  unsigned Major = 0;
  unsigned Minor = 0;
  unsigned Release = 0;
  unsigned Build = 0;
  QString FileName;  // the program file the numbers belong to
};

// The running program's version (shared, read-only).
const CVersionInfo &ProgramVersion();
