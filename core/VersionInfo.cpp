/*
 * Holds the compiled-in version numbers and fills them into text templates; one shared object
 * describes the running program.
 */
#include "core/VersionInfo.h"

#include <QCoreApplication>

namespace {
constexpr unsigned kMajor = 4;
constexpr unsigned kMinor = 6;
constexpr unsigned kRelease = 5;
constexpr unsigned kBuild = 37;
const char kProductName[] = "Velvane";
}  // namespace

CVersionInfo::CVersionInfo()
    : Major(kMajor), Minor(kMinor), Release(kRelease), Build(kBuild) {
  // The path is known only once an application object exists; without one FileName stays empty.
  if (QCoreApplication::instance())
    FileName = QCoreApplication::applicationFilePath();
}

CVersionInfo::CVersionInfo(unsigned major, unsigned minor, unsigned release, unsigned build,
                           const QString &fileName)
    : Major(major), Minor(minor), Release(release), Build(build), FileName(fileName) {}

QString CVersionInfo::Expand(const QString &templ) const {
  QString s = templ;
  const auto rep = [&s](const char *macro, const QString &value) {
    s.replace(QLatin1String(macro), value, Qt::CaseInsensitive);
  };
  rep("{P}", QLatin1String(kProductName));
  rep("{sys_name}", QLatin1String(kProductName));
  rep("{maj}", QString::number(Major));
  rep("{min}", QString::number(Minor));
  rep("{ri}", QLatin1Char('.') + QString::number(Release));
  rep("{b}", QString::number(Build));
  rep("{beta}", QString());
  return s;
}

const CVersionInfo &ProgramVersion() {
  // Built on the first call and kept until exit, so FileName is filled only if the application
  // object exists by then.
  static const CVersionInfo info;
  return info;
}
