#pragma once
// InfoTags: the 34 information tags ("{TITLE}", "{VIDEOWIDTH}" ...) that the on-screen
// information text and the screenshot information take: the tag menu both offer, and the
// expansion of a template against the fixed sample entry that the on-screen display page
// previews. Expansion is one pass over the template: a tag's value is never searched for tags
// again, and text in braces that is no tag stays as typed. GUI thread only (the menu).
#include <QString>
#include <QTime>

#include <functional>

class QMenu;
class QWidget;

namespace qx::options {

struct InfoTag {
  const char *name;        // without braces; also the menu item's object name
  const char *captionKey;  // language key of the menu item
  int group;               // 0 general, 1 video, 2 audio
};

// The tags in menu order.
const InfoTag *InfoTags(int *count);

// The tag menu (three submenus); choosing an item calls `insert` with "{NAME}".
QMenu *MakeInfoTagMenu(QWidget *parent, const std::function<void(const QString &tag)> &insert);
// Sets the menu's captions from the language table.
void TranslateInfoTagMenu(QMenu *menu);

// Replaces every "{name}" (letter case ignored) for which `value` gives a text, in one pass.
QString ExpandInfoTags(const QString &templ, const std::function<bool(const QString &upperName, QString *value)> &value);
// The template expanded against the sample entry ("movie.avi", 1024x520 AVC, two AAC streams);
// {TIME} is `now`.
QString FormatSampleInfo(const QString &templ, const QTime &now = QTime::currentTime());

// Stored templates write line breaks as the four characters backslash r backslash n.
QString TemplateFromStored(const QString &stored, Qt::CaseSensitivity escapeCase);
QString TemplateForStore(const QString &shown);

}  // namespace qx::options
