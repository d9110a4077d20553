// The language is the program's for its whole run. The suites share one
// process when run together, and a test that stops half-way must not leave
// the next one in Indonesian: each test starts in English, as a fresh
// program does.
#include <gtest/gtest.h>

#include "text.h"

namespace {

class FreshProgramState : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override { set_language(Language::English); }
};

const bool kRegistered = [] {
  testing::UnitTest::GetInstance()->listeners().Append(new FreshProgramState);
  return true;
}();

}  // namespace
