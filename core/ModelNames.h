#pragma once
// The models that skin controls bind to by name and the command each stands for: one table
// that the application logic reads for the models that post their command, and the skin
// engine for the language key of a button's hint ("Hint.Command.N" or "Command.N", with the
// command's key chord). Constant data: usable from any thread.
#include <QString>

#include <span>

// Which language key of the command a skin button bound to the model shows as its hint.
enum class TModelHint : unsigned char {
  None,     // no hint
  Name,     // the command's name, "Command.N"
  Hint,     // the command's hint, "Hint.Command.N"
};

struct TModelRow {
  const char *name;  // the model's name as skins spell it (compared without regard to case)
  int command;       // the command it stands for
  TModelHint hint;
  bool posts;        // firing the model posts the command (else the logic gives it its own handler)
};

// The state models: integer models that skin buttons show latched and that the window and the
// commands write (1 on, 0 off).
namespace Model {
inline constexpr char Play[] = "Playback.Play";
inline constexpr char Stop[] = "Playback.Stop";
inline constexpr char SuperPlay[] = "App.SuperPlay";
inline constexpr char SpeedPlay[] = "Player.SpeedPlay";
inline constexpr char FullScreen[] = "Window.FullScreen";
inline constexpr char PlayList[] = "Window.PlayList";
inline constexpr char Maximize[] = "App.Maximize";
inline constexpr char StayOnTop[] = "App.StayOnTop";
inline constexpr char Mute[] = "Audio.Mute";
inline constexpr char Repeat[] = "PList.Repeat";
inline constexpr char ShowMarks[] = "PList.ShowMarks";
inline constexpr char Shuffle[] = "PList.Shuffle";
inline constexpr char Scheduler[] = "Application.Scheduler";
inline constexpr char ShowSubtitles[] = "Subtitles.Show";
}  // namespace Model

// Every row, in no particular order; names are unique.
std::span<const TModelRow> ModelTable();
// The row named `name` (letter case ignored); nullptr when none.
const TModelRow *FindModelRow(const QString &name);
// The language key of the hint of a skin button bound to `name`; empty when it has none.
QString ModelHintKey(const QString &name);
