#include "renderer/DiscTitles.h"

#include "platform/TerminationSignals.h"

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#include <dvdread/ifo_types.h>
#include <libbluray/bluray.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>

namespace km {
namespace fs = std::filesystem;

namespace {

std::string lowerName(std::string s) {
  for (char &c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The folder above `dir` when `dir` is named `name` (letter case ignored), else `dir`.
fs::path aboveIf(const fs::path &dir, const char *name) {
  return lowerName(dir.filename().string()) == name ? dir.parent_path() : dir;
}

// ---- DVD ----------------------------------------------------------------------------------

int bcd(uint8_t v) { return (v >> 4) * 10 + (v & 0x0F); }

// A DVD time stamp in milliseconds: BCD hours, minutes, seconds and frames, the frame rate in
// the two high bits of the frame byte (1 = 25, 3 = 29.97).
int64_t dvdTimeMs(const dvd_time_t &t) {
  int64_t ms = (int64_t(bcd(t.hour)) * 3600 + bcd(t.minute) * 60 + bcd(t.second)) * 1000;
  const int rate = (t.frame_u >> 6) & 3;
  const int frames = bcd(t.frame_u & 0x3F);
  if (rate == 1) ms += frames * 1000 / 25;
  else if (rate == 3) ms += frames * 1001 / 30;
  return ms;
}

// Start of each cell of a program chain, counting an angle block once (its first cell).
std::vector<int64_t> cellStarts(const pgc_t &pgc) {
  std::vector<int64_t> starts;
  int64_t at = 0;
  for (int c = 0; c < pgc.nr_of_cells && pgc.cell_playback; ++c) {
    starts.push_back(at);
    const cell_playback_t &cell = pgc.cell_playback[c];
    const bool laterAngle =
        cell.block_type == BLOCK_TYPE_ANGLE_BLOCK && cell.block_mode != BLOCK_MODE_FIRST_CELL;
    if (!laterAngle) at += dvdTimeMs(cell.playback_time);
  }
  return starts;
}

struct IfoClose {
  void operator()(ifo_handle_t *h) const { ifoClose(h); }
};
using Ifo = std::unique_ptr<ifo_handle_t, IfoClose>;

// The title's chapters: each chapter names a program of a program chain; its start is the
// start of that program's first cell, after the program chains the title played before.
DiscTitle dvdTitle(const title_info_t &info, ifo_handle_t *vts) {
  DiscTitle t;
  t.angles = std::max<int>(1, info.nr_of_angles);
  if (!vts || !vts->vts_ptt_srpt || !vts->vts_pgcit) return t;
  const vts_ptt_srpt_t &ptts = *vts->vts_ptt_srpt;
  if (info.vts_ttn < 1 || info.vts_ttn > ptts.nr_of_srpts || !ptts.title) return t;
  const ttu_t &ttu = ptts.title[info.vts_ttn - 1];
  const pgcit_t &pgcit = *vts->vts_pgcit;
  int64_t base = 0;
  int lastPgcn = -1;
  const pgc_t *lastPgc = nullptr;
  std::vector<int64_t> starts;  // cell starts of lastPgc
  for (int j = 0; j < ttu.nr_of_ptts && ttu.ptt; ++j) {
    const int pgcn = ttu.ptt[j].pgcn, pgn = ttu.ptt[j].pgn;
    if (pgcn < 1 || pgcn > pgcit.nr_of_pgci_srp || !pgcit.pgci_srp) break;
    const pgc_t *pgc = pgcit.pgci_srp[pgcn - 1].pgc;
    if (!pgc) break;
    if (pgcn != lastPgcn) {
      if (lastPgc) base += dvdTimeMs(lastPgc->playback_time);
      lastPgcn = pgcn;
      lastPgc = pgc;
      starts = cellStarts(*pgc);
    }
    if (pgn < 1 || pgn > pgc->nr_of_programs || !pgc->program_map) break;
    const int cell = pgc->program_map[pgn - 1];
    if (cell < 1 || cell > int(starts.size())) break;
    t.chapterStartsMs.push_back(base + starts[size_t(cell - 1)]);
  }
  if (lastPgc) t.durationMs = base + dvdTimeMs(lastPgc->playback_time);
  return t;
}

bool readDvd(Disc &disc) {
  // libdvdread prints its complaints on stderr; the player logs its own.
  dvd_reader_t *dvd = DVDOpen(disc.root.c_str());
  if (!dvd) return false;
  bool ok = false;
  {
    Ifo vmg(ifoOpen(dvd, 0));
    if (vmg && vmg->tt_srpt && vmg->tt_srpt->title) {
      std::map<int, Ifo> sets;
      const tt_srpt_t &tt = *vmg->tt_srpt;
      for (int i = 0; i < tt.nr_of_srpts; ++i) {
        const title_info_t &info = tt.title[i];
        auto it = sets.find(info.title_set_nr);
        if (it == sets.end()) it = sets.emplace(info.title_set_nr, Ifo(ifoOpen(dvd, info.title_set_nr))).first;
        disc.titles.push_back(dvdTitle(info, it->second.get()));
      }
      ok = true;
    }
  }
  DVDClose(dvd);
  return ok;
}

// ---- Blu-ray ------------------------------------------------------------------------------

int64_t ticksToMs(uint64_t ticks90k) { return int64_t(ticks90k / 90); }

bool readBluray(Disc &disc) {
  BLURAY *bd = bd_open(disc.root.c_str(), nullptr);
  if (!bd) return false;
  // The same selection mpv numbers its "bd://N" titles by.
  const uint32_t count = bd_get_titles(bd, TITLES_RELEVANT, 0);
  for (uint32_t i = 0; i < count; ++i) {
    DiscTitle t;
    if (BLURAY_TITLE_INFO *info = bd_get_title_info(bd, i, 0)) {
      t.playlist = int(info->playlist);
      t.durationMs = ticksToMs(info->duration);
      t.angles = std::max<int>(1, info->angle_count);
      for (uint32_t c = 0; c < info->chapter_count && info->chapters; ++c)
        t.chapterStartsMs.push_back(ticksToMs(info->chapters[c].start));
      bd_free_title_info(info);
    }
    disc.titles.push_back(std::move(t));
  }
  bd_close(bd);
  return true;
}

}  // namespace

int Disc::startTitle() const {
  int best = 0;
  for (size_t i = 0; i < titles.size(); ++i) {
    if (namedPlaylist >= 0 && titles[i].playlist == namedPlaylist) return int(i);
    if (titles[i].durationMs > titles[size_t(best)].durationMs) best = int(i);
  }
  return best;
}

std::string Disc::url(int index) const {
  return (kind == Bluray ? "bd://" : "dvd://") + std::to_string(std::max(index, 0));
}

std::string Disc::playlistName(int index) const {
  if (index < 0 || index >= int(titles.size())) return std::string();
  const DiscTitle &t = titles[size_t(index)];
  const int64_t s = t.durationMs / 1000;
  char text[64];
  std::snprintf(text, sizeof text, "%05d.mpls (%d:%02d:%02d)", std::max(t.playlist, 0), int(s / 3600),
                int(s / 60 % 60), int(s % 60));
  return text;
}

Disc discOf(const std::string &mediaPath) {
  Disc d;
  const fs::path p(mediaPath);
  const std::string name = lowerName(p.filename().string());
  const fs::path dir = p.parent_path();
  if (name == "video_ts.ifo") {
    d.kind = Disc::Dvd;
    d.root = aboveIf(dir, "video_ts").string();
  } else if (name == "index.bdmv") {
    d.kind = Disc::Bluray;
    d.root = aboveIf(dir, "bdmv").string();
  } else if (name.size() == 10 && name.compare(5, 5, ".mpls") == 0 &&
             std::all_of(name.begin(), name.begin() + 5, [](char c) { return c >= '0' && c <= '9'; }) &&
             lowerName(dir.filename().string()) == "playlist") {
    d.kind = Disc::Bluray;
    d.root = aboveIf(dir.parent_path(), "bdmv").string();
    d.namedPlaylist = std::stoi(name.substr(0, 5));
  }
  if (d.kind != Disc::None && d.root.empty()) d.root = ".";
  return d;
}

namespace {

bool readHere(Disc &disc) {
  switch (disc.kind) {
    case Disc::Dvd:
      return readDvd(disc);
    case Disc::Bluray:
      return readBluray(disc);
    case Disc::None:
      break;
  }
  return false;
}

// The title table as numbers: count, then per title duration, angles, playlist, chapter count
// and the chapter starts.
std::vector<int64_t> flatten(const Disc &disc) {
  std::vector<int64_t> v{int64_t(disc.titles.size())};
  for (const DiscTitle &t : disc.titles) {
    v.insert(v.end(), {t.durationMs, t.angles, t.playlist, int64_t(t.chapterStartsMs.size())});
    v.insert(v.end(), t.chapterStartsMs.begin(), t.chapterStartsMs.end());
  }
  return v;
}

bool unflatten(const std::vector<int64_t> &v, Disc &disc) {
  size_t at = 0;
  auto next = [&](int64_t &out) {
    if (at >= v.size()) return false;
    out = v[at++];
    return true;
  };
  int64_t titles = 0;
  if (!next(titles) || titles < 0 || titles > 100000) return false;
  for (int64_t i = 0; i < titles; ++i) {
    DiscTitle t;
    int64_t angles = 0, playlist = 0, chapters = 0;
    if (!next(t.durationMs) || !next(angles) || !next(playlist) || !next(chapters)) return false;
    if (chapters < 0 || chapters > int64_t(v.size() - at)) return false;
    t.angles = int(angles);
    t.playlist = int(playlist);
    t.chapterStartsMs.assign(v.begin() + long(at), v.begin() + long(at + size_t(chapters)));
    at += size_t(chapters);
    disc.titles.push_back(std::move(t));
  }
  return at == v.size();
}

}  // namespace

// The disc libraries crash on some damaged tables (and mpv would crash the same way on them):
// the titles are read in a child process, and a disc whose reading does not end well is not
// readable.
bool readDiscTitles(Disc &disc) {
  disc.titles.clear();
  if (disc.kind == Disc::None) return false;
  int fds[2];
  if (pipe(fds) != 0) return false;
  const pid_t child = fork();
  if (child < 0) {
    close(fds[0]);
    close(fds[1]);
    return false;
  }
  if (child == 0) {
    // A request to end the child ends it (the player's own handler and hold are not its).
    qx::platform::OpenTerminationSignalsInChild();
    close(fds[0]);
    // The libraries print their complaints on stderr; the player logs its own.
    if (FILE *null = std::freopen("/dev/null", "w", stderr)) (void)null;
    Disc read = disc;
    if (!readHere(read)) _exit(2);
    const std::vector<int64_t> v = flatten(read);
    const char *p = reinterpret_cast<const char *>(v.data());
    size_t left = v.size() * sizeof(int64_t);
    while (left > 0) {
      const ssize_t n = write(fds[1], p, left);
      if (n <= 0) _exit(3);
      p += n;
      left -= size_t(n);
    }
    _exit(0);
  }
  close(fds[1]);
  std::string bytes;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n > 0) bytes.append(buffer, size_t(n));
    else if (n == 0 || errno != EINTR) break;
  }
  close(fds[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || bytes.size() % sizeof(int64_t)) return false;
  std::vector<int64_t> v(bytes.size() / sizeof(int64_t));
  std::memcpy(v.data(), bytes.data(), bytes.size());
  if (!unflatten(v, disc)) {
    disc.titles.clear();
    return false;
  }
  return true;
}

}  // namespace km
