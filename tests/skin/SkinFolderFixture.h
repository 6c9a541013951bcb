#pragma once
// Writes small skin packages for the skin builder and loader tests: a folder with an
// "interface.xml" and BMP pictures, and optionally a ZIP archive of it made with Info-ZIP.
#include "support/TestEnv.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>

#include <map>

namespace skinfx {

inline QByteArray Bmp(const QImage &img) {
  QByteArray out;
  QBuffer b(&out);
  b.open(QIODevice::WriteOnly);
  img.convertToFormat(QImage::Format_RGB888).save(&b, "BMP");
  return out;
}

// A picture of w x h filled with `fill`.
inline QImage Solid(int w, int h, QColor fill) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(fill);
  return img;
}

// Writes the package into `folder` (created); returns the folder.
inline QString WriteFolderSkin(const QString &folder, const QString &xml,
                               const std::map<QString, QImage> &pictures) {
  QDir().mkpath(folder);
  qxtest::writeFile(folder + "/interface.xml", xml.toUtf8());
  for (const auto &[name, img] : pictures) qxtest::writeFile(folder + "/" + name, Bmp(img));
  return folder;
}

// Zips the members of `folder` into `archive` with Info-ZIP (flat names, no extra fields).
inline bool ZipFolder(const QString &folder, const QString &archive) {
  QStringList args{"-q", "-j", "-X", archive};
  for (const QString &n : QDir(folder).entryList(QDir::Files)) args << folder + "/" + n;
  return QProcess::execute("zip", args) == 0;
}

// A description with the four containers and whatever `ctlPanel` holds.
inline QString FourContainers(const QString &ctlPanel, const QString &images = QString(),
                              bool withPListPanel = true) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SKIN id=\"T\">\n" + images +
         " <CTLDEF id=\"WndBorder\" type=\"Panel\" size=\"29,52\"/>\n"
         " <CTLDEF id=\"Caption\" type=\"Panel\" size=\"0,18\"/>\n"
         " <CTLDEF id=\"CtlPanel\" type=\"Panel\" size=\"0,40\">\n" +
         ctlPanel + " </CTLDEF>\n" +
         (withPListPanel ? QString(" <CTLDEF id=\"PListPanel\" type=\"Panel\" size=\"0,30\"/>\n") : QString()) +
         "</SKIN>\n";
}

}  // namespace skinfx
