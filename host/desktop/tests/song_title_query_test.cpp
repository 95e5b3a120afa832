/*
 * Checks the query without a bus or player: first the cleaning of raw text, then the life of the
 * texts it hands out. Updates go in through SongTitleQuery while answers are read through the
 * HostQuery interface, as a plug-in would read them.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/song_title_query.h"

namespace {

using engine::SongTitle;
using engine::SongTitleQuery;

TEST(SongTitleQuery, CleansWhatPlayersSend) {
  struct Case {
    std::string text, expected;
  };
  // Each control character becomes one space, even the two-byte C2 85, and each byte of a
  // malformed sequence becomes its own EF BF BD: two for the cut note, three for the surrogate.
  // The literal is split after \x7F because the e of "end" would count as a hex digit. The nul
  // case passes its length, 3 + 1 + 6 = 10, or the string would end at the nul.
  const Case cases[] = {
      {"Plain title", "Plain title"},
      {"Caf\xC3\xA9 \xE2\x99\xAB \xF0\x9F\x8E\xB5", "Caf\xC3\xA9 \xE2\x99\xAB \xF0\x9F\x8E\xB5"},
      {"line\nbreak\ttab\x7F" "end", "line break tab end"},
      {"C1 \xC2\x85 control", "C1   control"},
      {"bad \xFF byte", "bad \xEF\xBF\xBD byte"},
      {"cut \xE2\x99", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
      {"overlong \xC0\xAF", "overlong \xEF\xBF\xBD\xEF\xBF\xBD"},
      {"surrogate \xED\xA0\x80", "surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {std::string("nul\0inside", 10), "nul inside"},
  };
  for (const Case& c : cases) EXPECT_EQ(SongTitleQuery::clean(c.text), c.expected) << c.text;

  // Huge texts are cut at a character boundary.
  std::string huge;
  for (int i = 0; i < 5000; ++i) huge += "\xE2\x99\xAB";  // three bytes each
  const std::string cut = SongTitleQuery::clean(huge);
  // Integer division rounds down to whole characters: a limit of 100 bytes would give 99.
  EXPECT_EQ(cut.size(), SongTitleQuery::MaxTextBytes / 3 * 3);
  EXPECT_EQ(cut.substr(cut.size() - 3), "\xE2\x99\xAB");
}

TEST(SongTitleQuery, HandsOutCopiesUntilReleased) {
  SongTitleQuery query;
  HostQuery& host = query;
  EXPECT_EQ(host.getText("currentsongtitle"), nullptr) << "no song yet";

  query.update(SongTitle{"Blue", "Ann / Bo"});
  const char* title = host.getText("currentsongtitle");
  const char* author = host.getText("currentsongauthor");
  ASSERT_NE(title, nullptr);
  ASSERT_NE(author, nullptr);
  EXPECT_STREQ(title, "Blue");
  EXPECT_STREQ(author, "Ann / Bo");
  EXPECT_EQ(host.getText("currentsongyear"), nullptr);
  EXPECT_EQ(host.getText(nullptr), nullptr);

  query.update(SongTitle{"Green", ""});
  EXPECT_STREQ(title, "Blue") << "a text stays valid until it is released";
  EXPECT_EQ(host.getText("currentsongauthor"), nullptr) << "an empty text is no text";
  host.releaseText(title);
  host.releaseText(title);  // a second release is ignored
  host.releaseText("not ours");
  host.releaseText(author);

  query.update(std::nullopt);
  EXPECT_EQ(host.getText("currentsongtitle"), nullptr);
  // One text left unreleased is freed with the query (LeakSanitizer watches).
  query.update(SongTitle{"Kept", "x"});
  EXPECT_STREQ(host.getText("currentsongtitle"), "Kept");
}

}  // namespace
