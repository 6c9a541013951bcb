#include "platform/AddressPasswords.h"

#include <gtest/gtest.h>

namespace {

TEST(AddressPasswords, ThePasswordOfEachAddressIsLeftOut) {
  const struct {
    const char *text, *shown;
  } cases[] = {
      {"http://user:secret@host/film.mkv", "http://user@host/film.mkv"},
      {"+TPlayer.PlayFile(https://u:p@127.0.0.1:8080/a?b=c@d)", "+TPlayer.PlayFile(https://u@127.0.0.1:8080/a?b=c@d)"},
      {"ftp://me:p@ss@host", "ftp://me@host"},                        // the last "@" ends the user part
      {"rtsp://:only@host/x", "rtsp://@host/x"},                      // a password without a user
      {"cannot open http://a:1@h/x and http://b:2@h/y", "cannot open http://a@h/x and http://b@h/y"},
      {"http://user@host/x", "http://user@host/x"},                  // no password
      {"http://host:8080/mail@box", "http://host:8080/mail@box"},    // an "@" in the path
      {"http://host:8080 then user:x@y", "http://host:8080 then user:x@y"},  // a blank ends the address
      {"/films/a:b@c.mkv", "/films/a:b@c.mkv"},                      // a file, not an address
      {"http://\xc3\xa9:\xc3\xa9@h/\xc3\xa9", "http://\xc3\xa9@h/\xc3\xa9"},  // UTF-8 kept whole
      {"://:@", "://@"},
      {"", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(qx::platform::withoutPasswords(std::string(c.text)), c.shown);
    EXPECT_EQ(qx::platform::withoutPasswords(QString::fromUtf8(c.text)), QString::fromUtf8(c.shown));
  }
}

}  // namespace
