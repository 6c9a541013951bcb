#pragma once
// The player's MPRIS names on the session bus, named once for every piece that serves or
// calls them.
namespace qx::mpris {
inline constexpr char Service[] = "org.mpris.MediaPlayer2.qx";
inline constexpr char ObjectPath[] = "/org/mpris/MediaPlayer2";
inline constexpr char RootInterface[] = "org.mpris.MediaPlayer2";
inline constexpr char PlayerInterface[] = "org.mpris.MediaPlayer2.Player";
// The track id while nothing is loaded, and the stem of each played entry's own id (a number
// follows). Players keep out of /org/mpris for their own paths.
inline constexpr char NoTrack[] = "/org/mpris/MediaPlayer2/TrackList/NoTrack";
inline constexpr char TrackPathStem[] = "/org/qx/Track/";
}  // namespace qx::mpris
