// subs_convert IN OUT: reads IN (any of the four formats) and writes OUT in the format its
// extension names (.ass .ssa .srt .smi).
#include "subtitles/SubsRead.h"
#include "subtitles/SubsSave.h"

#include <QString>
#include <cstdio>

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: subs_convert IN OUT\n");
    return 2;
  }
  const QString in = QString::fromLocal8Bit(argv[1]), out = QString::fromLocal8Bit(argv[2]);
  const QString ext = out.section(QLatin1Char('.'), -1).toLower();
  const int format = ext == QLatin1String("ass") ? sfASS : ext == QLatin1String("ssa") ? sfSSA
                   : ext == QLatin1String("smi") ? sfSAMI : sfSubRip;
  std::unique_ptr<TSubtitles> list;
  if (!ReadSubtitles(list, in, sfUnknown, false, true)) return 1;
  return WriteSubtitles(list.get(), out, format, -1, -1) ? 0 : 1;
}
