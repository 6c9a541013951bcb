#pragma once
// The player's MPRIS names on the session bus, named once for every piece that serves or
// calls them.
namespace qx::mpris {
inline constexpr char Service[] = "org.mpris.MediaPlayer2.qx";
inline constexpr char ObjectPath[] = "/org/mpris/MediaPlayer2";
inline constexpr char RootInterface[] = "org.mpris.MediaPlayer2";
inline constexpr char PlayerInterface[] = "org.mpris.MediaPlayer2.Player";
}  // namespace qx::mpris
