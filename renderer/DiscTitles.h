#pragma once
// Discs kept as folders or images: a DVD's titles (libdvdread) and a Blu-ray disc's playlists
// (libbluray), with their chapters, durations and angles. mpv plays one title at a time
// ("dvd://N", "bd://N" with the disc's folder as its device); the lists here let the player
// count, name and choose titles that mpv does not list.
#include <cstdint>
#include <string>
#include <vector>

namespace km {

struct DiscTitle {
  int64_t durationMs = 0;
  std::vector<int64_t> chapterStartsMs;
  int angles = 1;
  int playlist = -1;  // Blu-ray playlist number (its "NNNNN.mpls" file); -1 on DVDs
};

struct Disc {
  enum Kind { None, Dvd, Bluray };
  Kind kind = None;
  std::string root;        // the folder (or image) mpv takes as its disc device
  int namedPlaylist = -1;  // the playlist number a ".mpls" path names, else -1
  std::vector<DiscTitle> titles;

  // The title to start with: the one a ".mpls" path names, else the longest; 0 when none is
  // known.
  int startTitle() const;
  // mpv's address of title `index` ("dvd://2", "bd://0").
  std::string url(int index) const;
  // "NNNNN.mpls" and the duration as H:MM:SS; empty outside the list.
  std::string playlistName(int index) const;
};

// Recognises the index files of a disc folder: "VIDEO_TS.IFO" (DVD), "index.bdmv" and
// "BDMV/PLAYLIST/NNNNN.mpls" (Blu-ray), letter case ignored. Kind None for anything else. The
// root is the folder above "VIDEO_TS" or "BDMV" when the index file lies in one, else the
// index file's own folder.
Disc discOf(const std::string &mediaPath);

// Reads the titles of a recognised disc in a child process; false (titles left empty) when the
// disc cannot be read or its tables crash the disc library. Damaged tables never index outside
// what the disc declares.
bool readDiscTitles(Disc &disc);

}  // namespace km
