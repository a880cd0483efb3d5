// SPDX-License-Identifier: GPL-2.0-or-later
// The English catalogue against its Italian texts, message by message: each
// one translated, in characters CP437 has, and fitting where the Italian
// stands (no wider; a text padded to its field as wide as it; a help page
// line for line within 80 columns).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/Cp437.hpp"

namespace {

struct Message {
  std::string context, id, translation, references;
  bool fuzzy = false;
  int line = 0;
};

// The C escapes a PO string may hold.
std::string unescaped(const std::string& quoted) {
  std::string out;
  for (std::size_t i = 1; i + 1 < quoted.size(); ++i) {
    if (quoted[i] != '\\') {
      out += quoted[i];
      continue;
    }
    const char c = quoted[++i];
    out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
  }
  return out;
}

std::vector<Message> readCatalogue(const std::string& path) {
  std::ifstream in(path);
  EXPECT_TRUE(in) << "cannot read " << path;
  std::vector<Message> messages;
  Message m;
  std::string* field = nullptr;
  auto finish = [&] {
    if (!m.id.empty()) messages.push_back(m);
    m = Message{};
    field = nullptr;
  };
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    if (line.empty()) {
      finish();
    } else if (line.rfind("#,", 0) == 0) {
      m.fuzzy = m.fuzzy || line.find("fuzzy") != std::string::npos;
    } else if (line.rfind("#:", 0) == 0) {
      m.references += line.substr(2);
    } else if (line[0] == '#') {
      continue;
    } else if (line.rfind("msgctxt ", 0) == 0) {
      field = &m.context;
      *field = unescaped(line.substr(8));
    } else if (line.rfind("msgid ", 0) == 0) {
      field = &m.id;
      *field = unescaped(line.substr(6));
      m.line = number;
    } else if (line.rfind("msgstr ", 0) == 0) {
      field = &m.translation;
      *field = unescaped(line.substr(7));
    } else if (line[0] == '"' && field) {
      *field += unescaped(line);
    }
  }
  finish();
  return messages;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// Cells on screen: one a character, and every character one CP437 has.
std::size_t cells(const std::string& utf8) { return talverno::console::cp437(utf8).size(); }
bool allInCp437(const std::string& utf8) {
  const std::string cp437 = talverno::console::cp437(utf8);
  return std::count(utf8.begin(), utf8.end(), '?') == std::count(cp437.begin(), cp437.end(), '?');
}

const std::string kCatalogue = TALVERNO_SOURCE_DIR "/po/en.po";

TEST(Catalogue, EveryMessageIsTranslatedAndFitsWhereTheItalianStands) {
  const std::vector<Message> messages = readCatalogue(kCatalogue);
  ASSERT_GT(messages.size(), 100u);
  for (const Message& m : messages) {
    SCOPED_TRACE("en.po:" + std::to_string(m.line) + " \"" + m.id.substr(0, 60) + "\"");
    EXPECT_FALSE(m.fuzzy);
    ASSERT_FALSE(m.translation.empty());
    EXPECT_TRUE(talverno::console::validUtf8(m.translation));
    EXPECT_TRUE(allInCp437(m.translation));
    if (m.references.find("src/screens/help/") != std::string::npos) {
      // A help page: the same rows, each within the screen's 80 columns.
      const auto italian = linesOf(m.id), english = linesOf(m.translation);
      EXPECT_EQ(english.size(), italian.size());
      for (std::size_t i = 0; i < english.size(); ++i) EXPECT_LE(cells(english[i]), 80u) << "line " << i + 1;
      continue;
    }
    EXPECT_EQ(m.translation.find('\n'), std::string::npos);
    if (!m.context.empty()) {
      EXPECT_EQ(cells(m.translation), 1u);  // an answer letter
      continue;
    }
    EXPECT_LE(cells(m.translation), cells(m.id));
    // A text padded to its field keeps the field's width; one that ends in a
    // blank before what follows keeps the blank.
    if (m.id.size() >= 2 && m.id.compare(m.id.size() - 2, 2, "  ") == 0) {
      EXPECT_EQ(cells(m.translation), cells(m.id)) << "a padded text keeps its width";
    } else if (m.id.back() == ' ') {
      EXPECT_EQ(m.translation.back(), ' ') << "the blank before what follows";
    }
  }
}

// Every text the sources and help pages mark is in the catalogue, and the
// catalogue holds no text they no longer have: the template is made anew
// and compared.
TEST(Catalogue, HoldsEveryMarkedTextAndNoOther) {
  const std::string pot = TALVERNO_BINARY_DIR "/generated/check/talverno.pot";
  const std::string make = "cmake -DSOURCE='" TALVERNO_SOURCE_DIR "' -DOUT='" + pot +
                           "' -DWORK='" TALVERNO_BINARY_DIR "/generated/check' -P '" TALVERNO_SOURCE_DIR
                           "/cmake/MakePot.cmake'";
  ASSERT_EQ(std::system(make.c_str()), 0) << make;
  auto key = [](const Message& m) { return m.context + "\004" + m.id; };
  std::vector<std::string> marked, translated;
  for (const Message& m : readCatalogue(pot)) marked.push_back(key(m));
  for (const Message& m : readCatalogue(kCatalogue)) translated.push_back(key(m));
  std::sort(marked.begin(), marked.end());
  std::sort(translated.begin(), translated.end());
  std::vector<std::string> missing, stale;
  std::set_difference(marked.begin(), marked.end(), translated.begin(), translated.end(), std::back_inserter(missing));
  std::set_difference(translated.begin(), translated.end(), marked.begin(), marked.end(), std::back_inserter(stale));
  for (const std::string& m : missing) ADD_FAILURE() << "not in po/en.po: \"" << m.substr(m.find('\004') + 1) << "\"";
  for (const std::string& m : stale)
    ADD_FAILURE() << "no longer in the sources: \"" << m.substr(m.find('\004') + 1) << "\"";
}

}  // namespace
