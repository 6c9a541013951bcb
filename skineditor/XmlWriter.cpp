/*
 * Builds a tree of elements and turns it into bytes: attr() and child() fill the tree, document()
 * puts the declaration first, and write() then walks the tree depth first. Only attribute values
 * are escaped; names go out as given, so callers must pass valid XML names.
 */
#include "skineditor/XmlWriter.h"

namespace qx::skineditor {

XmlElement &XmlElement::attr(const QString &name, const QString &value) {
  m_attrs.emplace_back(name, value);
  return *this;
}

XmlElement &XmlElement::child(const QString &name) {
  // Each child sits behind its own pointer, so growth of the vector moves pointers and not
  // elements.
  m_children.push_back(std::make_unique<XmlElement>(name));
  return *m_children.back();
}

QString XmlElement::escape(const QString &value) {
  QString out;
  out.reserve(value.size() + 8);
  for (int i = 0; i < value.size(); ++i) {
    const QChar c = value[i];
    switch (c.unicode()) {
      case '&': out += QLatin1String("&amp;"); break;
      case '<': out += QLatin1String("&lt;"); break;
      case '>': out += QLatin1String("&gt;"); break;
      case '"': out += QLatin1String("&quot;"); break;
      case '\'': out += QLatin1String("&apos;"); break;
      case '\r':
        // CR LF counts as one break, so it yields a single "\n" pair; a lone CR yields the same.
        if (i + 1 < value.size() && value[i + 1] == QLatin1Char('\n')) ++i;
        out += QLatin1String("\\n");
        break;
      case '\n': out += QLatin1String("\\n"); break;
      default:
        // Tabs fall below 0x20 and are dropped too.
        if (c.unicode() >= 0x20 && c.unicode() != 0x7f) out += c;
        break;
    }
  }
  return out;
}

void XmlElement::write(QByteArray &out, int depth) const {
  out += QByteArray(depth, ' ');
  out += '<';
  out += m_name.toUtf8();
  for (const auto &[n, v] : m_attrs) {
    out += ' ';
    out += n.toUtf8();
    out += "=\"";
    out += escape(v).toUtf8();
    out += '"';
  }
  if (m_children.empty()) {
    out += "/>\r\n";
    return;
  }
  out += ">\r\n";
  for (const auto &c : m_children) c->write(out, depth + 1);
  out += QByteArray(depth, ' ');
  out += "</";
  out += m_name.toUtf8();
  out += ">\r\n";
}

QByteArray XmlElement::document() const {
  QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
  write(out, 0);
  return out;
}

}  // namespace qx::skineditor
