#include "skin/SkinXml.h"

#include "skin/SkinLog.h"
#include "skin/SkinPackage.h"

#include <cstdint>
#include <cstring>

namespace {

inline char16_t FoldAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }
inline char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

// Bytes that may form element and attribute names: all but 0-47 and 58-64.
inline bool IsNameByte(char ch) {
  const auto c = std::uint8_t(ch);
  return !(c <= 47 || (c >= 58 && c <= 64));
}

// The five named entities (ASCII case ignored), decoded in one pass, so "&amp;lt;" stays the
// text "&lt;" that a writer escaped.
QByteArray DecodeEntities(const QByteArray &value) {
  if (!value.contains('&')) return value;
  static const struct { const char *name; char ch; } kEntities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  QByteArray out;
  out.reserve(value.size());
  qsizetype i = 0;
  while (i < value.size()) {
    bool decoded = false;
    if (value[i] == '&') {
      for (const auto &e : kEntities) {
        const qsizetype n = qsizetype(std::strlen(e.name));
        if (i + n <= value.size() && qstrnicmp(value.constData() + i, e.name, n) == 0) {
          out += e.ch;
          i += n;
          decoded = true;
          break;
        }
      }
    }
    if (!decoded) out += value[i++];
  }
  return out;
}

class TXmlReader {
public:
  explicit TXmlReader(const QByteArray &data) : FData(data) {}

  std::unique_ptr<TXMLNode> ReadRoot() {
    SkipPrologMarkup();
    QByteArray tag = ReadTag();
    // Skip the declaration, document type lines and stray end tags before the root.
    while (!tag.isEmpty() && std::uint8_t(tag[1]) <= 64) {
      SkipPrologMarkup();
      tag = ReadTag();
    }
    if (tag.isEmpty()) return nullptr;
    return ParseElement(tag, 1);
  }

private:
  bool At(qsizetype pos, const char *text) const {
    const qsizetype n = qsizetype(std::strlen(text));
    return pos + n <= FData.size() && qstrnicmp(FData.constData() + pos, text, n) == 0;
  }

  // Passes over the comments and the document type declaration that come next (text before
  // them included). The declaration's internal subset ("[...]") is skipped whole: its
  // declarations, quoted literals, comments and processing instructions may hold ">" and
  // quotes. Nothing in it is defined or expanded. An unterminated declaration ends the input.
  void SkipPrologMarkup() {
    for (;;) {
      qsizetype p = FPos;
      while (p < FData.size() && FData[p] != '<') ++p;
      if (At(p, "<!--")) {
        const qsizetype end = FData.indexOf("-->", p + 4);
        FPos = end < 0 ? FData.size() : end + 3;
        continue;
      }
      if (!At(p, "<!DOCTYPE")) return;
      p += 9;
      bool subset = false;
      char quote = 0;
      FPos = FData.size();
      while (p < FData.size()) {
        const char c = FData[p++];
        if (quote) {
          if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (subset && c == '<' && (At(p, "!--") || At(p, "?"))) {
          const bool comment = At(p, "!--");
          const qsizetype end = FData.indexOf(comment ? "-->" : "?>", p);
          if (end < 0) break;
          p = end + (comment ? 3 : 2);
        } else if (c == '[') {
          subset = true;
        } else if (c == ']') {
          subset = false;
        } else if (c == '>' && !subset) {
          FPos = p;
          break;
        }
      }
    }
  }

  // The next tag with its "<" and ">", comments skipped; the characters read outside it go to
  // FText. Empty at the end of the input or at a ">" met outside a tag. A ">" inside a quoted
  // attribute value does not end the tag; a quote left open at the end of the input counts
  // as closed, and the tag then ends at the first ">" met after it.
  QByteArray ReadTag() {
    QByteArray result;
    FText.clear();
    bool inTag = false;
    bool inQuote = false;
    qsizetype quotedGtPos = -1, quotedGtLen = 0;
    while (!FStopped && FPos < FData.size()) {
      const char c = FData[FPos++];
      if (c == '<') inTag = true;
      if (inTag)
        result += c;
      else
        FText += c;
      if (c == '"' && inTag && !result.startsWith("<!--")) inQuote = !inQuote;
      if (c == '>' && inQuote && quotedGtPos < 0) {
        quotedGtPos = FPos;
        quotedGtLen = result.size();
      }
      if (c == '>' && !inQuote) {
        if (!result.startsWith("<!--")) return result;
        if (result.endsWith("-->")) {
          result.clear();
          inTag = false;
        }
      }
    }
    if (!FStopped && inQuote && quotedGtPos >= 0) {
      FPos = quotedGtPos;
      result.truncate(quotedGtLen);
      return result;
    }
    return {};
  }

  // Name and attributes of a start tag.
  void ParseTag(const QByteArray &tag, TXMLNode &node) {
    const qsizetype innerLen = tag.size() - (tag.endsWith("/>") ? 3 : 2);
    const QByteArray inner = innerLen > 0 ? tag.mid(1, innerLen) : QByteArray();
    int state = 0;
    QByteArray name, attrName, value;
    for (char c : inner) {
      switch (state) {
      case 0:
        if (IsNameByte(c))
          name += c;
        else
          state = 1;
        break;
      case 1:
        if (IsNameByte(c)) {
          attrName = QByteArray(1, c);
          state = 2;
        }
        break;
      case 2:
        if (IsNameByte(c)) {
          attrName += c;
        } else {
          value.clear();
          state = 3;
        }
        break;
      case 3:
        if (c == '"') state = 4;
        break;
      case 4:
        if (c == '"') {
          node.SetAttr(QString::fromUtf8(attrName), QString::fromUtf8(DecodeEntities(value)));
          state = 1;
        } else {
          value += c;
        }
        break;
      }
    }
    FRawName = name;
    node.Name = QString::fromUtf8(name);
  }

  std::unique_ptr<TXMLNode> ParseElement(const QByteArray &tag, int depth) {
    if (tag.size() < 3) return nullptr;
    if (depth > TXMLTree::MaxDepth) {
      SkinLog(QStringLiteral("!skin XML: elements nested deeper than %1 levels; the rest is ignored")
                  .arg(TXMLTree::MaxDepth));
      FStopped = true;
      return nullptr;
    }
    auto node = std::make_unique<TXMLNode>();
    ParseTag(tag, *node);
    if (tag.endsWith("/>")) return node;
    const QByteArray endTag = "</" + FRawName + ">";
    QByteArray next = ReadTag();
    node->Text = QString::fromUtf8(FText);
    while (next.size() > 2) {
      if (next == endTag) break;
      if (std::unique_ptr<TXMLNode> child = ParseElement(next, depth + 1)) node->AddChild(std::move(child));
      next = ReadTag();
    }
    return node;
  }

  const QByteArray &FData;
  qsizetype FPos = 0;
  QByteArray FText;
  QByteArray FRawName;
  bool FStopped = false;
};

}  // namespace

bool SameSkinName(QStringView a, QStringView b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i)
    if (FoldAscii(a[i].unicode()) != FoldAscii(b[i].unicode())) return false;
  return true;
}

bool SameSkinName(const QByteArray &a, const QByteArray &b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i)
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  return true;
}

QString TXMLNode::GetAttr(QStringView name) const {
  for (const TAttribute &a : Attributes)
    if (SameSkinName(a.first, name)) return a.second;
  return {};
}

bool TXMLNode::HasAttr(QStringView name) const {
  for (const TAttribute &a : Attributes)
    if (SameSkinName(a.first, name)) return true;
  return false;
}

void TXMLNode::SetAttr(const QString &name, const QString &value) {
  bool found = false;
  for (TAttribute &a : Attributes)
    if (SameSkinName(a.first, name)) {
      a.second = value;
      found = true;
    }
  if (!found) Attributes.append({name, value});
}

void TXMLNode::AddAttr(const QString &name, const QString &value) { Attributes.append({name, value}); }

TXMLNode *TXMLNode::AddChild(std::unique_ptr<TXMLNode> child) {
  child->Parent = this;
  FChildren.push_back(std::move(child));
  return FChildren.back().get();
}

TXMLNode *TXMLNode::FindChild(QStringView elementName, QStringView id) const {
  for (const auto &c : FChildren)
    if (SameSkinName(c->Name, elementName) && SameSkinName(c->GetAttr(u"id"), id)) return c.get();
  return nullptr;
}

TXMLNode *TXMLNode::FirstChild(QStringView elementName) const {
  for (const auto &c : FChildren)
    if (SameSkinName(c->Name, elementName)) return c.get();
  return nullptr;
}

void TXMLTree::LoadFromStream(QIODevice &stream) {
  // A description is small; more than this is not a skin.
  constexpr qint64 MaxBytes = 64ll << 20;
  LoadFromBytes(ReadBounded(stream, MaxBytes));
}

void TXMLTree::LoadFromBytes(const QByteArray &bytes) {
  Clear();
  TXmlReader reader(bytes);
  FRoot = reader.ReadRoot();
}
