// The engine started before the window: the application object takes it
// over with the command-line files already being opened, once each.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "app/engine_head_start.h"
#include "support/app_harness.h"
#include "support/pdf_writer.h"

using namespace testing_support;

TEST(EngineHeadStart, TheApplicationTakesTheRunningEngineAndOpensEachFileOnce) {
  AppHarness h;
  const std::string a = testpdf::write(h.dir.file("a.pdf"), testpdf::numbered_pages(1));
  const std::string b = testpdf::write(h.dir.file("b.pdf"), testpdf::numbered_pages(2));
  const std::vector<Path> files = {a, b, a};
  EngineHeadStart head = start_engine_ahead(files);
  ASSERT_TRUE(head.engine);

  auto repaints = std::make_shared<std::atomic<int>>(0);
  h.app = AppState::create(CreationContext{[repaints] { ++*repaints; }, &head}, files);
  EXPECT_TRUE(head.taken);
  ASSERT_EQ(h.app->tabs.size(), 2u);
  EXPECT_EQ(h.app->tabs[0].doc_id, 1u);
  EXPECT_EQ(h.app->tabs[1].doc_id, 2u);
  EXPECT_TRUE(h.app->opens_sent_ahead.empty());

  // The worker answers in order: a second Open of either file would answer
  // before the page text asked for after them.
  h.app->engine.send_engine_command(cmd::PageText{0, 2});
  const reply::Opened first = h.expect<reply::Opened>();
  EXPECT_EQ(first.doc, 1u);
  EXPECT_EQ(first.page_sizes.size(), 1u);
  const reply::Opened second = h.expect<reply::Opened>();
  EXPECT_EQ(second.doc, 2u);
  EXPECT_EQ(second.page_sizes.size(), 2u);
  EXPECT_EQ(h.expect<reply::PageText>().doc, 2u);

  // Replies after the take-over ask the window's own repaint.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (*repaints == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  EXPECT_GT(*repaints, 0);
}
