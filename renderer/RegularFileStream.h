#pragma once
// Files found beside the media (subtitle files, sound tracks of the same name) that the engine
// opens itself. mpv opens a file with a plain blocking open(): a FIFO or a device put in the
// place of a checked file (or behind a link) would hold its core, and with it every later call
// of the player, for good. Files handed to mpv by name therefore go through a stream protocol
// of this library ("qxfile://<path>"), whose open refuses anything but a regular file without
// blocking, at the moment mpv opens it. Stateless but for the protocol's registration on the
// one mpv instance; safe from any thread.
#include <mpv/client.h>

#include <string>

namespace km {

// Registers the protocol on `mpv` (once, after mpv_initialize). False when mpv refuses it.
bool registerRegularFileProtocol(mpv_handle *mpv);
// The name to hand mpv for the local file `path`: the protocol's URL for a path of the local
// file system, `path` itself for a URL of another protocol.
std::string regularFileUrl(const std::string &path);
// The local path of a name given by regularFileUrl (as mpv reports it back, e.g. as a track's
// external file name); any other name unchanged.
std::string pathOfRegularFileUrl(const std::string &name);
// The first line of the regular file `path` (without its line end), read without blocking;
// false when the file is not a regular file or is empty.
bool readFirstLine(const std::string &path, std::string &line);
// Whether mpv's own search for files of the media's name (a sound track "<name>.<ext>" in the
// media's folder) could meet something that blocks its open: an entry of that name which is
// not a regular file nor a folder (a FIFO, a device, a link to one) or a file of the kernel's
// pseudo file systems. `which` gets the first such name.
bool blockingCompanionBeside(const std::string &mediaPath, std::string *which = nullptr);

}  // namespace km
