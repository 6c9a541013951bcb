/* The floor of the start-up row: a bare program that links the system's libmpv and shows the
 * first frame of a file in an X window (libmpv's own software X11 output, no sound), then plays
 * on until it is ended. What the player does before its first picture beyond this is its own.
 *
 * Usage: mpv_floor FILE */
#include <mpv/client.h>
#include <stdio.h>

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: mpv_floor FILE\n");
    return 2;
  }
  mpv_handle *mpv = mpv_create();
  if (!mpv) return 1;
  mpv_set_option_string(mpv, "config", "no");
  mpv_set_option_string(mpv, "vo", "x11");
  mpv_set_option_string(mpv, "ao", "null");
  mpv_set_option_string(mpv, "keep-open", "yes");
  if (mpv_initialize(mpv) < 0) return 1;
  const char *cmd[] = {"loadfile", argv[1], NULL};
  if (mpv_command(mpv, cmd) < 0) return 1;
  for (;;) {
    mpv_event *e = mpv_wait_event(mpv, -1);
    if (e->event_id == MPV_EVENT_SHUTDOWN) break;
  }
  mpv_terminate_destroy(mpv);
  return 0;
}
