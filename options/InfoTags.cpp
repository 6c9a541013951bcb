/*
 * Holds the table of information tags and the text work around it. The table feeds the tag menu,
 * whose items hand "{NAME}" to the caller's function, while templates go through ExpandInfoTags,
 * which asks a callback for each tag's text. FormatSampleInfo is such a caller, with a fixed set
 * of sample values. The last two functions convert line breaks between the stored and the shown
 * form of a template.
 */
#include "options/InfoTags.h"

#include "core/LanguageManager.h"
#include "core/SystemHelper.h"

#include <QHash>
#include <QMenu>
#include <QRegularExpression>

namespace qx::options {

namespace {

// Names must be upper case letters only: ExpandInfoTags matches nothing but letters and passes the
// name on in upper case. The last number picks the submenu and is used as an array index without a
// check, so it has to stay within 0..2. A new tag also needs a value in FormatSampleInfo, or the
// preview leaves it as typed.
const InfoTag kTags[] = {
    {"ARTIST", "Config.OSD.PopUp.General.Artist", 0},
    {"TITLE", "Config.OSD.PopUp.General.Title", 0},
    {"FORMAT", "Config.OSD.PopUp.General.Format", 0},
    {"FILENAME", "Config.OSD.PopUp.General.Filename", 0},
    {"CODECS", "Config.OSD.PopUp.General.Codecs", 0},
    {"DURATION", "Config.OSD.PopUp.General.Duration", 0},
    {"REMAINS", "Config.OSD.PopUp.General.Remains", 0},
    {"POSITION", "Config.OSD.PopUp.General.Position", 0},
    {"TIME", "Config.OSD.PopUp.General.Time", 0},
    {"SIZE", "Config.OSD.PopUp.General.Size", 0},
    {"COUNT", "Config.OSD.PopUp.General.Count", 0},
    {"CURRENT", "Config.OSD.PopUp.General.Current", 0},
    {"VIDEOFORMAT", "Config.OSD.PopUp.Video.VideoCodec", 1},
    {"VIDEOFORMATINFO", "Config.OSD.PopUp.Video.VideoCodecDesc", 1},
    {"VIDEOFORMATPROFILE", "Config.OSD.PopUp.Video.VideoCodecProfile", 1},
    {"VIDEODURATION", "Config.OSD.PopUp.Video.VideoDuration", 1},
    {"VIDEOWIDTH", "Config.OSD.PopUp.Video.VideoWidth", 1},
    {"VIDEOHEIGHT", "Config.OSD.PopUp.Video.VideoHeight", 1},
    {"VIDEOASPECTRATIO", "Config.OSD.PopUp.Video.VideoAspectRatio", 1},
    {"VIDEOFPS", "Config.OSD.PopUp.Video.VideoFPS", 1},
    {"VIDEOBITRATE", "Config.OSD.PopUp.Video.VideoBitrate", 1},
    {"VIDEOBITRATEMODE", "Config.OSD.PopUp.Video.VideoBitrateMode", 1},
    {"AUDIOFORMAT", "Config.OSD.PopUp.Audio.AudioCodec", 2},
    {"AUDIOFORMATINFO", "Config.OSD.PopUp.Audio.AudioCodecDesc", 2},
    {"AUDIOFORMATPROFILE", "Config.OSD.PopUp.Audio.AudioCodecProfile", 2},
    {"AUDIODURATION", "Config.OSD.PopUp.Audio.AudioDuration", 2},
    {"AUDIOBITRATE", "Config.OSD.PopUp.Audio.AudioBitrate", 2},
    {"AUDIOBITRATEMODE", "Config.OSD.PopUp.Audio.AudioBitrateMode", 2},
    {"AUDIOSAMPLERATE", "Config.OSD.PopUp.Audio.AudioSampleRate", 2},
    {"AUDIOCHANNELS", "Config.OSD.PopUp.Audio.AudioChannels", 2},
    {"AUDIOCHANNELSPOS", "Config.OSD.PopUp.Audio.AudioChannelsPos", 2},
    {"AUDIOLANGUAGE", "Config.OSD.PopUp.Audio.AudioLang", 2},
    {"AUDIOSTREAM", "Config.OSD.PopUp.Audio.AudioStream", 2},
    {"AUDIOSTREAMSCOUNT", "Config.OSD.PopUp.Audio.AudioStreamsCount", 2},
};

// Indexed by InfoTag::group. Each key doubles as the submenu's object name, from which
// TranslateInfoTagMenu looks up the title.
const char *const kGroupKeys[3] = {"Config.OSD.PopUp.General", "Config.OSD.PopUp.Video", "Config.OSD.PopUp.Audio"};

// The remaining time is derived from the first two (1364949 - 13365 = 1351584), so the three
// sample times agree with each other.
constexpr qint64 kSampleDuration = 1364949, kSamplePosition = 13365, kSampleSize = 356806971;

}  // namespace

// `count` may be null. The table is static, so the pointer stays valid and must not be freed.
const InfoTag *InfoTags(int *count) {
  if (count) *count = int(std::size(kTags));
  return kTags;
}

// `parent` owns the menu, and the menu owns its submenus and items. Each item keeps its own copy
// of `insert`, so whatever that function refers to has to outlive the menu.
QMenu *MakeInfoTagMenu(QWidget *parent, const std::function<void(const QString &tag)> &insert) {
  auto *menu = new QMenu(parent);
  menu->setObjectName(QStringLiteral("pmInfoFill"));
  QMenu *groups[3];
  for (int g = 0; g < 3; ++g) {
    groups[g] = menu->addMenu(QString());
    groups[g]->setObjectName(QLatin1String(kGroupKeys[g]));
  }
  for (const InfoTag &t : kTags) {
    QAction *a = groups[t.group]->addAction(QString());
    a->setObjectName(QLatin1String(t.name));
    // The caption key travels in the item's data because the object name is already taken by the
    // tag name.
    a->setData(QLatin1String(t.captionKey));
    const QString tag = QLatin1Char('{') + QLatin1String(t.name) + QLatin1Char('}');
    QObject::connect(a, &QAction::triggered, menu, [insert, tag] { insert(tag); });
  }
  // Titles and items were made with empty texts; this call fills them in.
  TranslateInfoTagMenu(menu);
  return menu;
}

// Works from the keys stored in the menu itself, so it can be run again on the same menu after a
// language change.
void TranslateInfoTagMenu(QMenu *menu) {
  for (QAction *groupAction : menu->actions()) {
    QMenu *group = groupAction->menu();
    if (!group) continue;
    group->setTitle(Translate(group->objectName()));
    for (QAction *a : group->actions()) a->setText(Translate(a->data().toString()));
  }
}

// With ARTIST known as "Artist", "{artist} - {foo}" becomes "Artist - {foo}". A callback that
// returns true with an empty text removes the tag; one that returns false leaves it in place.
QString ExpandInfoTags(const QString &templ, const std::function<bool(const QString &upperName, QString *value)> &value) {
  static const QRegularExpression tag(QStringLiteral("\\{([A-Za-z]+)\\}"));
  QString out;
  // End of the last replaced tag in `templ`: everything before it is already in `out`.
  qsizetype from = 0;
  for (auto it = tag.globalMatch(templ); it.hasNext();) {
    const auto m = it.next();
    QString v;
    // `from` stays where it is, so the refused tag is copied with the plain text by the next
    // replacement or by the final return.
    if (!value(m.captured(1).toUpper(), &v)) continue;
    out += templ.mid(from, m.capturedStart() - from) + v;
    from = m.capturedEnd();
  }
  return out + templ.mid(from);
}

QString FormatSampleInfo(const QString &templ, const QTime &now) {
  const QString hms = QStringLiteral("{H}:{M}:{S}");
  // A tag whose sample is empty, such as VIDEODURATION, vanishes from the preview instead of
  // staying in braces.
  const QHash<QString, QString> sample = {
      {QStringLiteral("ARTIST"), QStringLiteral("Artist")},
      {QStringLiteral("TITLE"), QStringLiteral("Title")},
      {QStringLiteral("FORMAT"), QStringLiteral("avi")},
      {QStringLiteral("FILENAME"), QStringLiteral("movie.avi")},
      {QStringLiteral("CODECS"), QStringLiteral("AVC (V_MPEG4/ISO/AVC) + AAC (A_AAC) + AAC (A_AAC)")},
      {QStringLiteral("DURATION"), TSystemHelper::FormatTime(hms, true, kSampleDuration)},
      {QStringLiteral("REMAINS"), TSystemHelper::FormatTime(hms, true, kSampleDuration - kSamplePosition)},
      {QStringLiteral("POSITION"), TSystemHelper::FormatTime(hms, true, kSamplePosition)},
      {QStringLiteral("TIME"), QString::asprintf("%.2d:%.2d:%.2d", now.hour(), now.minute(), now.second())},
      {QStringLiteral("SIZE"), TSystemHelper::FormatSize(kSampleSize)},
      {QStringLiteral("COUNT"), QStringLiteral("10")},
      {QStringLiteral("CURRENT"), QStringLiteral("2")},
      {QStringLiteral("VIDEOFORMAT"), QStringLiteral("AVC")},
      {QStringLiteral("VIDEOFORMATINFO"), QStringLiteral("AVC Info")},
      {QStringLiteral("VIDEOFORMATPROFILE"), QStringLiteral("Main@L4.1")},
      {QStringLiteral("VIDEODURATION"), QString()},
      {QStringLiteral("VIDEOWIDTH"), QStringLiteral("1024")},
      {QStringLiteral("VIDEOHEIGHT"), QStringLiteral("520")},
      {QStringLiteral("VIDEOASPECTRATIO"), QStringLiteral("16:9")},
      {QStringLiteral("VIDEOFPS"), QStringLiteral("23.976 fps")},
      {QStringLiteral("VIDEOBITRATE"), QStringLiteral("1000")},
      {QStringLiteral("VIDEOBITRATEMODE"), QStringLiteral("VBR")},
      {QStringLiteral("AUDIOFORMAT"), QStringLiteral("AAC")},
      {QStringLiteral("AUDIOFORMATINFO"), QStringLiteral("AAC Info")},
      {QStringLiteral("AUDIOFORMATPROFILE"), QStringLiteral("AAC Profile")},
      {QStringLiteral("AUDIODURATION"), QStringLiteral("1h 34min")},
      {QStringLiteral("AUDIOBITRATE"), QStringLiteral("1000")},
      {QStringLiteral("AUDIOBITRATEMODE"), QStringLiteral("CBR")},
      {QStringLiteral("AUDIOSAMPLERATE"), QStringLiteral("48.0 KHz")},
      {QStringLiteral("AUDIOCHANNELS"), QStringLiteral("2")},
      {QStringLiteral("AUDIOCHANNELSPOS"), QStringLiteral("L R")},
      {QStringLiteral("AUDIOLANGUAGE"), QStringLiteral("Russian")},
      {QStringLiteral("AUDIOSTREAM"), QStringLiteral("1")},
      {QStringLiteral("AUDIOSTREAMSCOUNT"), QStringLiteral("2")},
  };
  return ExpandInfoTags(templ, [&sample](const QString &name, QString *value) {
    const auto it = sample.find(name);
    // False keeps an unknown name as typed, braces included.
    if (it == sample.end()) return false;
    *value = *it;
    return true;
  });
}

// Accepts both forms of a break, the written-out escape and real CR LF characters, and gives a
// single line feed for either. `escapeCase` decides whether an escape in capitals counts too; it
// has no bearing on the real characters.
QString TemplateFromStored(const QString &stored, Qt::CaseSensitivity escapeCase) {
  QString text = stored;
  text.replace(QStringLiteral("\\r\\n"), QStringLiteral("\n"), escapeCase);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return text;
}

// Writes real CR LF characters, not the backslash escape; TemplateFromStored reads both.
QString TemplateForStore(const QString &shown) {
  QString text = shown;
  // Reduces existing pairs to a line feed first, otherwise the next step would turn CR LF into CR
  // CR LF. A text with one CR LF and one bare LF ends up with two CR LF pairs.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

}  // namespace qx::options
