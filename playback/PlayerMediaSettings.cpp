// TPlayer's per-file settings: the file's key read off the window's thread, the kept settings
// applied at the open or late once the key comes, what is kept at the file's end, and the look
// for a sound track of the file's name. What comes late goes through late_ (one owner, one
// rule): it fills in only what is still unknown and leaves alone what the user changed since
// the open's end (openEnd_).
#include "playback/Player.h"

#include "core/CommandCatalogue.h"
#include "core/Core.h"
#include "core/SessionLog.h"
#include "core/SettingsSchema.h"
#include "core/SystemHelper.h"
#include "core/XMLPrefs.h"
#include "playback/DirectShowHelper.h"
#include "playback/MediaSettings.h"
#include "playback/VideoPropsModel.h"
#include "playlist/PlayEntry.h"
#include "platform/UserFiles.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace S = qx::settings;

namespace {
QString BoolText(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }
}  // namespace

// Takes the values that whatStands compares with openEnd_. Without a video_ or a picture model the
// matching fields keep their defaults, so two snapshots taken in that condition agree on them.
TPlayer::TOpenEnd TPlayer::stateNow() const {
  TOpenEnd now;
  now.known = true;
  if (video_) now.changes = video_->Changes();
  now.bcs = {VideoBrightness, VideoContrast, VideoSaturation};
  if (video_) now.shift = video_->GetAudioShift();
  if (TVideoPropsModel *model = host_.VideoModel()) now.picture = {model->ZoomX, model->ZoomY, model->AspectX, model->AspectY};
  return now;
}

// A true flag means that part changed since the open's end, so a late kept value must leave it
// alone; until openEnd_ is known no flag is set. Moves are a running count, so a pause followed by
// a play still counts as moved. Delay, colour and picture are compared by value: a delay taken
// from 0 to 200 and back to 0 does not stand.
TPlayer::TStands TPlayer::whatStands() const {
  TStands stands;
  if (!openEnd_.known) return stands;
  const TOpenEnd now = stateNow();
  stands.position = now.changes.moves != openEnd_.changes.moves;
  stands.sound = now.changes.sound != openEnd_.changes.sound;
  stands.delay = now.shift != openEnd_.shift;
  stands.subtitles = now.changes.subtitles != openEnd_.changes.subtitles;
  stands.colour = now.bcs != openEnd_.bcs;
  stands.picture = now.picture != openEnd_.picture;
  return stands;
}

namespace {
// Whether the per-file settings keep `path` as a file loaded by hand: a regular file, or one that
// does not answer now (a look bounded by UserFiles, never waiting on its share).
bool keptAsFile(const QString &path) {
  const qx::platform::TUserFileLook look = qx::platform::LookAtUserFile(path);
  return look.isFile || look.answer == qx::platform::FileAnswer::NotAnswering;
}
}  // namespace

void TPlayer::UseSwitchedSubsStream() {
  // A negative number means no switch was asked for, and a stream that is already current is not
  // set again. applyKeptSubtitles only notes a subtitle file's stream in this variable; the switch
  // itself happens here.
  if (SwitchedSubsStream >= 0 && SwitchedSubsStream != video_->GetSubsStreamIndex()) {
    LogMsgW(QStringLiteral("TPlayer.PlayFile: use SwitchedSubsStream - %1").arg(SwitchedSubsStream));
    video_->SetSubsStream(SwitchedSubsStream);
  } else {
    LogMsgW(QStringLiteral("TPlayer.PlayFile: DO NOT use SwitchedSubsStream - %1").arg(SwitchedSubsStream));
  }
}

// key_ has three states: reset while the read is under way, an empty text when there is no key, or
// the key itself. A key the entry already carries is used at once; an address, or settings without
// keying, starts no read.
void TPlayer::StartKey(TPlayEntry *entry, const QString &path) {
  key_ = entry->MediaKey;
  TMediaSettings *ms = host_.MediaSettings();
  if (!key_->isEmpty() || !ms || !ms->KeyingEnabled() || entry->IsAddress) return;
  key_.reset();
  // The callbacks hold the path and not the entry, which may be gone from the playlist when the
  // read ends. The second function takes a key that came in time, the third one that came after
  // the file was left.
  const bool queued = late_.Read<QString>([path] { return TMediaSettings::HashFile(path); },
                                          [this, path](QString key) { KeyKnown(path, key); },
                                          [this, path](QString key) { KeepKey(path, key, true); });
  if (!queued) {
    // A refused read brings no answer, so key_ is settled as empty here; left reset, it would look
    // like a read still under way.
    key_ = QString();
    LogMsgW(QStringLiteral("!TPlayer: %1: \"%2\" plays without its own settings").arg(QLatin1String(qx::platform::MediaReadRefusal()), path));
  }
}

void TPlayer::KeepKey(const QString &path, const QString &key, bool left) {
  // What the file played with after it was left were the general settings, never its own: nothing
  // of it is stored, so what was kept for it stays; its entry keeps the key (the kept list stores it).
  if (left) LogMsgW(QStringLiteral("TPlayer: the key of \"%1\" came after the file was left").arg(path));
  if (key.isEmpty()) return;
  // The entry is asked for anew and must have the same path, since the playlist may have moved on
  // during the read. A key it got meanwhile is not overwritten.
  if (TPlayEntry *e = host_.EntryToOpen(); e && e->FullPath == path && e->MediaKey.isEmpty()) e->MediaKey = key;
}

// key_ is the answer of the read, mediaKey_ the key that settings are applied and saved under. A
// filled mediaKey_ means the file's settings were already taken up, so they are not applied a
// second time.
void TPlayer::KeyKnown(const QString &path, const QString &key) {
  key_ = key;
  KeepKey(path, key, false);
  // Still opening: the open's end takes it. A file that did not open has nothing to apply.
  if (key.isEmpty() || opening_ || fileName_ != path || !mediaKey_.isEmpty()) return;
  LogMsgW(QStringLiteral("TPlayer: the key of \"%1\" is known now: its own settings apply").arg(path));
  mediaKey_ = key;
  // Compared before anything is applied: applyKept may itself seek and switch streams, and a look
  // taken afterwards would count those as the user's changes.
  const TStands stands = whatStands();
  applyKept(stands);
  if (!stands.subtitles) UseSwitchedSubsStream();
}

void TPlayer::StartAudioLookup(TPlayEntry *entry, const QString &path) {
  // The empty text is the settled answer "nothing found". Each early return below leaves it in
  // place, so LoadFoundAudio then loads nothing and does not wait.
  foundAudio_ = QString();
  audioWanted_ = false;
  CXMLPrefs *prefs = host_.Prefs();
  if (!prefs || !S::Sound_ExternalFolders_Use.get(prefs)) return;
  LogMsg("TPlayer.PlayFile: Get into folders with external sounds");
  // The folder names are copied out here, so the look itself works on its own strings and needs no
  // access to the settings document.
  QStringList dirs;
  try {
    prefs->WithDocument([&](pugi::xml_node root) {
      pugi::xml_node folders = S::FindList(root, S::Sound_ExternalFolders_List);
      for (pugi::xml_node n = folders.first_child(); n; n = n.next_sibling()) {
        if (!S::IsListItem(n, S::Sound_ExternalFolders_List)) continue;
        pugi::xml_attribute dir = CXMLPrefs::FindAttribute(n, QStringLiteral("dir"));
        dirs << QString::fromUtf8(dir.value());
      }
      return 0;
    });
  } catch (...) {
    return;
  }
  // From here the answer is open, until AudioFound or the refusal below settles it.
  foundAudio_.reset();
  // Everything is captured by value and no member is used, because this runs away from the
  // window's thread.
  const auto look = [path, dirs, name = entry->Name()] {
    const QString mediaFolder = QFileInfo(path).absolutePath();
    for (QString dir : dirs) {
      dir.replace(u'\\', u'/');
      QString folder;
      // A leading dot stands for the media's own folder: for a file in "/films/a", the entry
      // ".\audio" becomes "/films/a/audio". A name that is neither dotted nor absolute leaves the
      // folder empty and is passed over.
      if (dir.startsWith(u'.'))
        folder = mediaFolder + dir.mid(1);
      else if (QDir::isAbsolutePath(dir))
        folder = dir;
      if (folder.isEmpty() || !QFileInfo(folder).isDir()) continue;
      // The first folder with a match ends the look, so the order of the list decides between
      // several sound files of the same name.
      if (QString found = TSystemHelper::FindSameNameFile(folder, name); !found.isEmpty()) return found;
    }
    return QString();
  };
  if (!late_.Read<QString>(look, [this, path](QString found) { AudioFound(path, found); })) {
    foundAudio_ = QString();
    LogMsgW(QStringLiteral("!TPlayer.PlayFile: %1: no external sound is looked for for %2").arg(QLatin1String(qx::platform::MediaReadRefusal()), path));
  }
}

void TPlayer::LoadFoundAudio() {
  // Set even while the answer is still out: it tells AudioFound that the open came as far as
  // loading the sound, without which nothing is loaded late.
  audioWanted_ = true;
  if (!foundAudio_) {
    LogMsg("TPlayer.PlayFile: the folders of external sounds are still looked through");
    return;
  }
  if (!foundAudio_->isEmpty()) video_->LoadExternalAudio(*foundAudio_);
}

void TPlayer::AudioFound(const QString &path, const QString &found) {
  // Stored before the checks, so an open that has yet to reach LoadFoundAudio finds the answer
  // there.
  foundAudio_ = found;
  // Loaded late only into the file it was looked for, once that file came to loading it, and
  // not over a sound track the user chose meanwhile.
  if (!audioWanted_ || found.isEmpty() || opening_ || fileName_ != path) return;
  if (whatStands().sound) {
    LogMsgW(QStringLiteral("TPlayer: a sound track was chosen since the open; the one found is not loaded: ") + found);
    return;
  }
  video_->LoadExternalAudio(found);
}

void TPlayer::SetDefaultAudioLang() {
  LogMsg("+TPlayer.SetDefaultAudioLang");
  const QStringList langs = CQXPlayerVideo::PreferredAudioLangs(host_.Prefs());
  if (langs.isEmpty()) {
    LogMsg(" NodeCount < 1");
  } else {
    const int count = video_->GetAudioStreamsCount();
    // The order of the streams decides, not that of the languages: with streams English, French
    // and the preference French, English, the English one is taken. When no name matches, the
    // current stream stays.
    for (int i = 0; i < count; ++i) {
      const QString name = video_->GetAudioStreamName(i);
      const bool match = std::any_of(langs.begin(), langs.end(), [&](const QString &l) {
        return StreamNameHasLanguage(name, l);
      });
      if (match) {
        LogMsgW(QStringLiteral(" SetAudioStream: %1 (%2)").arg(i).arg(name));
        video_->SetAudioStream(i);
        break;
      }
    }
  }
  LogMsg("-TPlayer.SetDefaultAudiolang");
}

// A default TStands has no flag set, so no kept part is held back on account of a change by the
// user.
void TPlayer::ApplyMediaSettings() { applyKept(TStands{}); }

// Goes through position, colours, picture, sound and subtitles, leaving out what `stands` marks.
// The position comes before the test of OnOpen_ApplySettings, so that switch governs the other
// parts only.
void TPlayer::applyKept(const TStands &stands) {
  LogMsg("+TPlayer.ApplyMediaSettings");
  TMediaSettings *ms = host_.MediaSettings();
  CXMLPrefs *prefs = host_.Prefs();
  // The early ways out show the file's information only while the playlist is busy; the full way
  // at the end shows it regardless.
  auto finish = [&] {
    if (host_.PlaylistBusy()) host_.ExecuteCommand(Cmd::OSDInfo);
    LogMsg("-TPlayer.ApplyMediaSettings");
  };
  if (mediaKey_.isEmpty() || !ms || !prefs) {
    LogMsg(" FileHash64K is NULL");
    finish();
    return;
  }
  if (!ms->FindOrAddNode(mediaKey_)) {
    LogMsgW(QStringLiteral(" GetInfo failed for FileHash64k: \"%1\"").arg(mediaKey_));
    finish();
    return;
  }
  if (stands.position)
    LogMsg(" The position was moved since the open: the kept position is not applied");
  else
    applyKeptPosition(*ms);

  TDirectShowHelper *facade = Facade();
  auto resetBCS = [&] {
    // Returns the colours to neutral, so those of the file before do not carry over to one without
    // its own. With SaveBCS on, or colours changed since the open, they stay as they are.
    if (facade && !stands.colour && !S::Video_BCS_SaveBCS.get(host_.Prefs())) facade->SetBCS(0, 100, 150);
  };
  if (!S::OnOpen_ApplySettings.get(host_.Prefs())) {
    finish();
    resetBCS();
    return;
  }
  if (!fileName_.isEmpty() && facade && !stands.colour) {
    // "10,120,150" gives b = 10, c = 120 and s = 150. SaveMediaSettings writes neutral colours as
    // an empty text, which leads to the reset instead.
    const QString bcs = ms->Value(mediaKey_, "BCS");
    if (!bcs.isEmpty()) {
      const int b = int(TSystemHelper::GetCommaField(bcs, 0));
      const int c = int(TSystemHelper::GetCommaField(bcs, 1));
      const int s = int(TSystemHelper::GetCommaField(bcs, 2));
      if (!(b == 0 && c == 100 && s == 150)) facade->SetBCS(b, c, s);
    } else {
      resetBCS();
    }
  }
  if (!stands.picture) applyKeptPicture(*ms);
  applyKeptSound(*ms, stands);
  if (stands.subtitles) {
    LogMsg(" A subtitle was chosen since the open: the kept one is not applied");
  } else {
    applyKeptSubtitles(*ms, *prefs);
  }
  host_.ExecuteCommand(Cmd::OSDInfo);
  LogMsg("-TPlayer.ApplyMediaSettings");
}

void TPlayer::applyKeptPosition(TMediaSettings &ms) {
  // The setting is in seconds, the engine counts in milliseconds: 60 becomes 60000.
  const std::int64_t minDur = std::int64_t(S::Media_MinMediaDur.get(host_.Prefs())) * 1000;
  const std::int64_t dur = GetMediaDuration();
  // The duration is stored whether or not the position is applied below.
  ms.SetDuration(mediaKey_, dur);
  const bool seekLast = S::OnOpen_SeekLastPos.get(host_.Prefs());
  const bool repeatOne = host_.IsRepeatOneFile();
  // A duration of 0 rules the seek out even with Zarar_RamVirtual, which lifts only the minimum
  // length. While one file repeats, its kept position is not used.
  if (seekLast && dur > 0 && (dur > minDur || S::Zarar_RamVirtual.get(host_.Prefs())) && !repeatOne) {
    const QString stored = ms.Value(mediaKey_, "PlayPos");
    LogMsgW(QStringLiteral(" PlayPos is \"%1\"").arg(stored));
    if (!stored.isEmpty()) {
      LogMsg(" Seeking to last position");
      // A text that is not a number converts to 0, so it leads to the start of the file, as a
      // negative one does.
      std::int64_t pos = std::max<std::int64_t>(0, stored.toLongLong());
      // SaveMediaSettings stores 5 s less than the real position, so these 7 s catch files stopped
      // in their last 2 s. With a duration of 100000, a stop at 98000 is kept as 93000, and 93000
      // + 7000 reaches the end: play starts over.
      if (pos + 7000 >= dur && S::OnDone_Rewind.get(host_.Prefs())) pos = 0;
      SetPosition(pos);
    }
  } else {
    LogMsgW(QStringLiteral(" Unable to seek to last position(curdur: %1, MinDur: %2, IsRepeatOneFile: %3, "
                           "SeekLastPos: %4)")
                .arg(dur)
                .arg(minDur)
                .arg(BoolText(repeatOne), BoolText(seekLast)));
  }
}

void TPlayer::applyKeptPicture(TMediaSettings &ms) {
  TVideoPropsModel *model = host_.VideoModel();
  if (!model) return;
  const QString zoom = ms.Value(mediaKey_, "Zoom");
  if (!zoom.isEmpty()) {
    LogMsg(" Applying Zoom");
    const QPoint p = TSystemHelper::StrToPoint(zoom);
    model->SetZoom(p.x(), p.y());
  }
  const QString ar = ms.Value(mediaKey_, "AR");
  const qsizetype colon = ar.indexOf(u':');
  // "16:9" gives x = 16 and y = 9. An empty text has no colon (-1) and one that begins with it
  // gives 0; neither changes the picture, nor does a side that is not a number.
  if (colon > 0) {
    bool okX = false, okY = false;
    const int x = ar.left(colon).trimmed().toInt(&okX);
    const int y = ar.mid(colon + 1).trimmed().toInt(&okY);
    if (okX && okY) {
      LogMsg(" Applying Aspect Ratio");
      SetAspectRatioMode(model, host_.VideoPropsServices(), x, y);
    }
  }
}

void TPlayer::applyKeptSound(TMediaSettings &ms, const TStands &stands) {
  if (stands.delay) {
    LogMsg(" The sound delay was changed since the open: the kept one is not applied");
  } else {
    const QString delay = NormalizeValueText(ms.Value(mediaKey_, "SoundDelay"));
    TAudioParams params = video_->AudioParams();
    // An empty text converts to 0, so a file without a kept delay gets none rather than that of
    // the file before.
    params.ShiftMs = delay.toInt();
    // SetAudioParams only passes a copy to the library, so the engine's own record has to be
    // changed here as well.
    video_->AudioParams().ShiftMs = params.ShiftMs;
    video_->SetAudioParams(params);
  }
  if (stands.sound) {
    LogMsg(" A sound track was chosen since the open: the kept one is not applied");
    return;
  }
  // The external file is loaded before the stream number is applied, because that number may have
  // been saved with the file's stream among the others. A failed load is swallowed and the number
  // is still tried.
  const QString soundEx = ms.Value(mediaKey_, "SoundStreamEx");
  if (!soundEx.isEmpty()) {
    LogMsgW(QStringLiteral(" Set SoundStreamEx - \"%1\"").arg(soundEx));
    try {
      video_->LoadExternalAudio(soundEx);
    } catch (...) {
    }
  }
  bool okStream = false;
  const int stream = ms.Value(mediaKey_, "SoundStream").toInt(&okStream);
  // The -1 that SaveMediaSettings writes for "no current stream" stops here, as does an empty
  // text, and the open's own choice remains.
  if (okStream && stream >= 0) {
    LogMsgW(QStringLiteral(" Set SoundStream - %1").arg(stream));
    video_->SetAudioStream(stream);
  }
}

void TPlayer::applyKeptSubtitles(TMediaSettings &ms, CXMLPrefs &prefs) {
  // The kept subtitle comes back only as far as the loading switches allow: a kept file with the
  // files beside the media, a kept stream with the streams inside it, neither with "load no
  // subtitles".
  const QString subs = ms.Value(mediaKey_, "SubsStream");
  // A kept file that does not answer (its share stopped) is left for this open.
  const qx::platform::TUserFileLook look =
      subs.isEmpty() ? qx::platform::TUserFileLook{} : qx::platform::LookAtUserFile(subs);
  if (!subs.isEmpty() && look.answer == qx::platform::FileAnswer::NotAnswering) {
    LogMsgW(QStringLiteral("!The file does not answer: ") + subs);
    return;
  }
  // The kept text is either a path or a stream number; whether a regular file of that name exists
  // decides which way it is read.
  const bool keptFile = look.isFile;
  const bool subsLoaded = S::Subtitles_Loading_Idx.get(&prefs) != 1;
  if (subs.isEmpty() || !subsLoaded ||
      !(keptFile ? S::Subtitles_Loading_External.get(&prefs) : S::Subtitles_Loading_Embedded.get(&prefs)))
    return;
  try {
    if (keptFile) {
      // Only the file name is compared, without regard to case, so "/a/Film.srt" is recognised in
      // a loaded "film.SRT" and is not loaded a second time.
      const QString wanted = QFileInfo(subs).fileName().toLower();
      const int count = video_->GetSubsStreamsCount();
      int found = -1;
      for (int i = 0; i < count && found < 0; ++i)
        if (QFileInfo(video_->GetSubsStreamName(i, true)).fileName().toLower() == wanted) found = i;
      if (found >= 0) {
        // Only noted here; UseSwitchedSubsStream makes the switch.
        SwitchedSubsStream = found;
      } else {
        LogMsgW(QStringLiteral(" Use External Sub - ") + subs);
        // The file just loaded is taken to be the last stream: with 3 streams after the load, it
        // is number 2.
        if (video_->LoadExternalSubs(subs)) SwitchedSubsStream = video_->GetSubsStreamsCount() - 1;
      }
    } else {
      bool ok = false;
      const int index = subs.toInt(&ok);
      // The number is checked against the streams present now, and unlike the file's stream it is
      // set at once.
      if (ok && index >= 0 && index < video_->GetSubsStreamsCount()) {
        LogMsgW(QStringLiteral(" Use Embedded Sub - %1").arg(index));
        video_->SetSubsStream(index);
      }
    }
  } catch (...) {
  }
}
// Writes under mediaKey_ what applyKept reads back, so a file whose key never came stores nothing.
// It must run while the file is still open in the engine, which is asked for the position and
// streams.
void TPlayer::SaveMediaSettings() {
  LogMsg("+TPlayer.SaveMediaSettings");
  TMediaSettings *ms = host_.MediaSettings();
  if (mediaKey_.isEmpty() || !ms) {
    LogMsg(" FileHask64K is null");
    return;
  }
  // Resumed 5 s before where it stopped, never before the start.
  const std::int64_t playPos = std::max<std::int64_t>(0, GetPosition() - 5000);
  LogMsgW(QStringLiteral(" PlayPos = %1").arg(playPos));
  ms->SetPlayPos(mediaKey_, playPos);

  if (!fileName_.isEmpty()) {
    LogMsg(" GetBCS");
    // The same neutral values that applyKept resets to. Other colours are written in the order it
    // reads them, such as "10,120,150".
    const bool neutral = VideoBrightness == 0 && VideoContrast == 100 && VideoSaturation == 150;
    ms->SetBCS(mediaKey_, neutral ? QString()
                                  : TSystemHelper::JoinInts(u',', {VideoBrightness, VideoContrast,
                                                                   VideoSaturation}));
  }
  if (TVideoPropsModel *model = host_.VideoModel()) {
    LogMsg(" Zoom & AR");
    ms->SetZoom(mediaKey_, model->ZoomX == 100 && model->ZoomY == 100
                               ? QString()
                               : TSystemHelper::PointToStr(QPoint(model->ZoomX, model->ZoomY)));
    ms->SetAR(mediaKey_, model->AspectX == 0 && model->AspectY == 0
                             ? QString()
                             : QStringLiteral("%1:%2").arg(model->AspectX).arg(model->AspectY));
  }
  if (video_) {
    LogMsg(" SoundStream & SubsStream");
    try {
      // With fewer than two streams there is nothing to choose between, and the stored number is
      // left untouched.
      if (video_->GetAudioStreamsCount() >= 2) {
        const int index = video_->GetAudioStreamIndex();
        LogMsgW(QStringLiteral("  ->Audio Stream Index: %1").arg(index));
        ms->SetSoundStream(mediaKey_, QString::number(index < 0 ? -1 : index));
      }
      // A file that does not answer now is kept as the user chose it.
      if (!ExternalAudioFile.isEmpty() && keptAsFile(ExternalAudioFile)) {
        LogMsgW(QStringLiteral("  ->External Audio Stream: ") + ExternalAudioFile);
        ms->SetSoundStreamEx(mediaKey_, ExternalAudioFile);
        // Cleared once written, so that a later save does not put it under another file's key.
        ExternalAudioFile.clear();
      }
      // The delay is kept for every file, whatever its number of audio streams.
      const int shift = video_->GetAudioShift();
      // A delay of 0 is written as an empty text, which applyKeptSound reads back as 0.
      ms->SetSoundDelay(mediaKey_, shift != 0 ? QString::number(shift) : QString());

      const QString subsFile = video_->GetExternalSubsFileName();
      const int subsCount = video_->GetSubsStreamsCount();
      // A subtitle file goes before a stream number, since the number alone could not bring the
      // file back at the next open.
      if (!subsFile.isEmpty() && keptAsFile(subsFile) && subsCount > 0) {
        LogMsgW(QStringLiteral("  ->subs_t: ") + subsFile);
        ms->SetSubsStream(mediaKey_, subsFile);
      } else if (subsCount == 0) {
        LogMsg(" Nothing to save to SubsStream");
        ms->SetSubsStream(mediaKey_, QString());
      } else {
        const int current = video_->GetSubsStreamIndex();
        // Stream 2 is kept as "2". Number 0 and negative ones become an empty text, which
        // applyKeptSubtitles passes over, leaving the open's own choice.
        ms->SetSubsStream(mediaKey_, current > 0 ? QString::number(current) : QString());
      }
    } catch (...) {
      LogMsg(" SoundStream & SubsStream -- FAIL");
    }
  }
  LogMsg("-TPlayer.SaveMediaSettings");
}

