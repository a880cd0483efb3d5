// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "console/KeyInput.hpp"
#include "support/FakeConsole.hpp"

namespace talverno::console {
namespace {

using testing::FakeConsole;

// Checks how KeyInput turns keystrokes into single keys, choices, numbers and text. Each test
// queues its keys first, then makes the call that consumes them, and reads the outcome from the
// return value, the screen rows, the keys left over or the virtual clock. Trap keys end a call
// with a TrapFired exception when they are enabled.
struct Input : ::testing::Test {
  FakeConsole f;
  // Must stay below f: members are built in the order they are declared, and this one is given
  // f.console.
  KeyInput keys{f.console};
  std::string row(int r) const { return f.row(r); }
};

TEST_F(Input, PollsDeliverKeysOldestFirst) {
  EXPECT_EQ(keys.poll(), "");
  f.console.feedKey("a");
  f.console.feedKey("b");
  EXPECT_EQ(keys.poll(), "a");
  EXPECT_EQ(keys.poll(), "b");
  EXPECT_EQ(keys.poll(), "");
}

TEST_F(Input, ChoiceIgnoresOtherKeysAndTakesBothCases) {
  f.type("xqs");
  // x and q are thrown away, and the typed s comes back as the "S" of the list, not as typed.
  EXPECT_EQ(keys.waitChoice({"S", "N"}), "S");
  EXPECT_TRUE(f.frontEnd.keys.empty());
}

TEST_F(Input, PauseEndsEarlyAndLeavesTheKey) {
  keys.pause(3);  // no key: three virtual seconds pass
  EXPECT_NEAR(f.console.now(), 3.0, 0.001);
  f.type("k");
  keys.pause(10);
  // The clock stood at 3.0 after the first pause, so a ten-second pause that ends before 3.1 was
  // cut short by the key.
  EXPECT_LT(f.console.now(), 3.1);
  EXPECT_EQ(keys.poll(), "k");
}

TEST_F(Input, LineEntryReadsNumbersAndRefusesTheRest) {
  struct Case {
    const char* typed;
    double value;
  } ok[] = {{"12", 12}, {"", 0}, {" -2.5 ", -2.5}, {"1E3", 1000}, {".5", 0.5}};
  for (const auto& c : ok) {
    f.type(std::string(c.typed) + "\r");
    EXPECT_DOUBLE_EQ(keys.inputDouble("N? ", EntryForm::Plain), c.value) << c.typed;
  }
  // The cases above left prompts on the screen. Clearing it makes row 1 the first prompt, as the
  // row checks below expect.
  f.console.text.setWindow();
  f.console.text.clear();
  f.type("abc\r7\r");
  EXPECT_EQ(keys.inputInteger("Quanti", EntryForm::QuestionMark), 7);
  EXPECT_EQ(row(1).substr(0, 11), "Quanti? abc");
  EXPECT_EQ(row(2).substr(0, 16), "Redo from start ");
  EXPECT_EQ(row(3).substr(0, 9), "Quanti? 7");
  f.console.text.clear();
  // 40000 is over the 16-bit limit of 32767, so it adds an Overflow row before the usual request
  // to retype. The second prompt therefore lands on row 4, not row 3.
  f.type("40000\r-5\r");
  EXPECT_EQ(keys.inputInteger("Q", EntryForm::QuestionMark), -5);
  EXPECT_EQ(row(2).substr(0, 9), "Overflow ");
  EXPECT_EQ(row(3).substr(0, 15), "Redo from start");
  EXPECT_EQ(row(4).substr(0, 5), "Q? -5");
}

TEST_F(Input, TextEntryTakesQuotesAndRefusesMoreItems) {
  f.type("  prova  \r");
  EXPECT_EQ(keys.inputText("Nome", EntryForm::QuestionMark), "prova");
  // Inside quotes the comma belongs to the text. Without them, as in the next case, it separates
  // items and the whole line is asked for again.
  f.type("\"a, b\"\r");
  EXPECT_EQ(keys.inputText("Nome", EntryForm::QuestionMark), "a, b");
  f.type("a,b\rok\r");
  EXPECT_EQ(keys.inputText("Nome", EntryForm::QuestionMark), "ok");
}

TEST_F(Input, BackspaceDeletesTheLastCharacter) {
  f.console.text.moveTo(1, 1);
  f.type("12");
  f.press(keys::kBackspace);
  f.type("5\r");
  // 12 loses its 2 and gains a 5, which gives 15. The blank checked in the third column shows that
  // nothing is left behind on the row.
  EXPECT_EQ(keys.inputInteger("", EntryForm::Plain), 15);
  EXPECT_EQ(row(1).substr(0, 3), "15 ");
}

TEST_F(Input, SameRowFormKeepsTheCursorOnTheRow) {
  f.console.text.moveTo(4, 1);
  f.type("x\r");
  keys.inputText("Nome", EntryForm::SameRow);
  EXPECT_EQ(f.console.text.row(), 4);
}

TEST_F(Input, ATrapTypedDuringALineFiresAtEnter) {
  f.console.traps.enable(TrapKey::F10);
  f.type("12");
  f.press(keys::kF10);
  f.type("3\r");
  // EXPECT_THROW would not give access to the exception, and the key it carries is checked too.
  try {
    keys.inputInteger("", EntryForm::Plain);
    FAIL() << "the trap did not fire";
  } catch (const TrapFired& t) {
    EXPECT_EQ(t.key, TrapKey::F10);
  }
  EXPECT_TRUE(f.frontEnd.keys.empty());      // the whole line was typed first
  EXPECT_EQ(f.row(1).substr(0, 4), "123 ");  // F10 was taken out of the line
}

TEST_F(Input, ADisabledTrapKeyIsAnOrdinaryKey) {
  f.press(keys::kF10);
  keys.waitAnyKey();  // F10 disabled: it is the awaited key
  EXPECT_TRUE(f.frontEnd.keys.empty());
  f.console.traps.enable(TrapKey::F10);
  f.press(keys::kF10);
  EXPECT_THROW(keys.waitAnyKey(), TrapFired);
  f.console.traps.disable(TrapKey::F10);
}

}  // namespace
}  // namespace talverno::console
