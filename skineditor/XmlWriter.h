#pragma once
// A small XML serializer for interface.xml. Attributes keep the order they were added in.
// Values are escaped for the player's byte-wise reader: double quotes only; &, <, >, " and '
// as the five named entities (">" too, since the player ends a tag at the first ">");
// a line break becomes the two characters "\n"; other control characters are dropped, so no
// numeric reference is ever written. Output: UTF-8, no BOM, one blank of indent per level.
#include <QByteArray>
#include <QString>
#include <memory>
#include <utility>
#include <vector>

namespace qx::skineditor {

class XmlElement {
 public:
  explicit XmlElement(QString name) : m_name(std::move(name)) {}
  XmlElement &attr(const QString &name, const QString &value);
  XmlElement &child(const QString &name);  // appended; the reference stays valid

  // The document: declaration, then this element as the root.
  QByteArray document() const;
  static QString escape(const QString &value);

 private:
  void write(QByteArray &out, int depth) const;
  QString m_name;
  std::vector<std::pair<QString, QString>> m_attrs;
  std::vector<std::unique_ptr<XmlElement>> m_children;
};

}  // namespace qx::skineditor
