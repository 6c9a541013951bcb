#pragma once
// The skin description reader: a small, lenient XML reader for "interface.xml" (`TXMLTree`,
// a tree of `TXMLNode` elements). It is not a conforming XML parser: it keeps element names,
// attributes (double-quoted values, the five named entities decoded) and children, and the raw
// text between a start tag and the next tag. The XML declaration, the document type
// declaration (with its internal subset: no entity it declares is defined or expanded) and
// comments are skipped. Malformed input never fails: it gives whatever tree the rules build
// (a missing end tag closes at the end of the input, a mismatched end tag is read as a child
// with an empty name). Bytes are UTF-8: names and values are decoded from UTF-8.
//
// Element nesting deeper than MaxDepth levels ends the reading there (as if the input ended),
// with one session-log line, so hostile input cannot exhaust the stack of the reader or of
// code that walks the tree recursively.
//
// Usage:   TXMLTree tree;
//          tree.LoadFromBytes(bytes);              // or LoadFromStream(device)
//          if (TXMLNode *root = tree.Root())
//            if (TXMLNode *c = root->FindChild("CTLDEF", "CtlPanel")) c->GetAttr("size");
//
// GUI thread; a tree is not shared between threads.
#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringView>

#include <memory>
#include <vector>

// Equality of skin names (elements, attributes, ids, links, member names) without regard to
// the case of the ASCII letters A-Z only; other characters compare exactly.
bool SameSkinName(QStringView a, QStringView b);
bool SameSkinName(const QByteArray &a, const QByteArray &b);

class TXMLNode {
public:
  using TAttribute = QPair<QString, QString>;

  TXMLNode() = default;
  explicit TXMLNode(const QString &name) : Name(name) {}
  TXMLNode(const TXMLNode &) = delete;
  TXMLNode &operator=(const TXMLNode &) = delete;

  TXMLNode *Parent = nullptr;  // the enclosing element; null for the root
  QString Name;                // as written
  QString Text;                // raw text between the start tag and the next tag (entities kept)
  QList<TAttribute> Attributes;  // in order; values entity-decoded

  // Value of the first attribute named `name` (ASCII case ignored); empty when none.
  QString GetAttr(QStringView name) const;
  // True when an attribute named `name` exists (its value may be empty).
  bool HasAttr(QStringView name) const;
  // Sets every attribute named `name` (ASCII case ignored); appends one when none exists.
  void SetAttr(const QString &name, const QString &value);
  // Appends a pair without looking for an existing one.
  void AddAttr(const QString &name, const QString &value);

  // Appends `child` (sets its Parent) and returns it.
  TXMLNode *AddChild(std::unique_ptr<TXMLNode> child);
  int ChildCount() const { return int(FChildren.size()); }
  TXMLNode *Child(int index) const { return FChildren[std::size_t(index)].get(); }
  const std::vector<std::unique_ptr<TXMLNode>> &Children() const { return FChildren; }
  // The first child named `elementName` whose "id" attribute equals `id` (both without
  // regard to ASCII case); null when none.
  TXMLNode *FindChild(QStringView elementName, QStringView id) const;
  // The first child named `elementName` (ASCII case ignored); null when none.
  TXMLNode *FirstChild(QStringView elementName) const;
  // Frees all children (the attributes stay).
  void Clear() { FChildren.clear(); }

private:
  std::vector<std::unique_ptr<TXMLNode>> FChildren;
};

class TXMLTree {
public:
  static constexpr int MaxDepth = 256;

  TXMLTree() = default;
  TXMLTree(const TXMLTree &) = delete;
  TXMLTree &operator=(const TXMLTree &) = delete;

  TXMLNode *Root() const { return FRoot.get(); }
  // Frees the root and its whole tree.
  void Clear() { FRoot.reset(); }
  // Clears, then reads the rest of `stream` from its current position (all of it is read;
  // nothing after the root element's end is looked at).
  void LoadFromStream(QIODevice &stream);
  // Clears, then reads `bytes`.
  void LoadFromBytes(const QByteArray &bytes);

private:
  std::unique_ptr<TXMLNode> FRoot;
};
