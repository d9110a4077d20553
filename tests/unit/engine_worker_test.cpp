#include <gtest/gtest.h>

#include "pdf/engine_worker.h"
#include "support/harness.h"
#include "support/pdf_writer.h"
#include "support/recording_printer.h"

using namespace testing_support;

namespace {
// A printer device that records its deletion.
struct WatchedDevice : RecordingPrinter {
  explicit WatchedDevice(std::shared_ptr<bool> deleted)
      : RecordingPrinter(std::make_shared<PrinterCalls>(), 100, 100, 72), deleted(std::move(deleted)) {}
  ~WatchedDevice() override { *deleted = true; }
  std::shared_ptr<bool> deleted;
};
}  // namespace

TEST(EngineWorkerLoop, LatestSerialPerRenderKey) {
  std::vector<EngineCommand> batch;
  batch.push_back(cmd::RenderPage{RenderKind::Page, 0, 0, 100, 1, 3});
  batch.push_back(cmd::RenderPage{RenderKind::Page, 0, 0, 100, 1, 5});
  batch.push_back(cmd::RenderPage{RenderKind::Page, 1, 0, 100, 1, 3});
  batch.push_back(cmd::RenderPage{RenderKind::Thumbnail, 0, 0, 50, 1, 0});
  batch.push_back(cmd::RenderPage{RenderKind::Page, 0, 0, 100, 2, 1});
  batch.push_back(cmd::Close{1});
  RenderSerials serials = latest_render_serials(batch);
  EXPECT_EQ(serials.size(), 4u);
  EXPECT_EQ((serials.at({1, 0, RenderKind::Page})), 5u);
  EXPECT_EQ((serials.at({1, 1, RenderKind::Page})), 3u);
  EXPECT_EQ((serials.at({1, 0, RenderKind::Thumbnail})), 0u);
  EXPECT_EQ((serials.at({2, 0, RenderKind::Page})), 1u);
}

TEST(EngineWorkerLoop, BatchTakesEverythingWaitingInOrder) {
  auto [tx, rx] = make_channel<EngineCommand>();
  for (DocId doc = 1; doc <= 3; ++doc) tx.send(cmd::Close{doc});
  std::vector<EngineCommand> batch = collect_command_batch(rx);
  ASSERT_EQ(batch.size(), 3u);
  EXPECT_EQ(std::get<cmd::Close>(batch[2]).doc, 3u);
  tx.close();
  EXPECT_TRUE(collect_command_batch(rx).empty()) << "a closed channel ends the loop";
}

TEST(EngineWorkerLoop, UnknownDocumentAnswersOnlySaveSetFormFieldAndPrint) {
  Worker worker;
  worker.client.cancel_print->store(true);
  auto deleted = std::make_shared<bool>(false);
  PrintJob job{9, PrinterDc(std::make_unique<WatchedDevice>(deleted)), {0, 1}, "report.pdf"};

  worker.send(cmd::Search{false, 9, "word"});
  worker.send(cmd::PageText{0, 9});
  worker.send(cmd::Snapshot{0, 0, 9, {0, 0, 1, 1}});
  worker.send(cmd::DeleteMark{0, 9, 0});
  worker.send(cmd::ListAllMarks{9});
  worker.send(cmd::Save{true, 9, "/some/where.pdf"});
  worker.send(cmd::SetFormField{4, 9, 2, EditToggle{}});
  worker.send(cmd::Print{std::move(job)});
  EXPECT_FALSE(worker.client.cancel_print->load()) << "a Print send clears a leftover cancel";

  auto saved = worker.expect<reply::Saved>();
  EXPECT_EQ(saved.error, "document closed");
  EXPECT_EQ(saved.path, "/some/where.pdf");
  EXPECT_TRUE(saved.in_place);
  auto set = worker.expect<reply::FormFieldSet>();
  EXPECT_EQ(set.error, "document closed");
  EXPECT_EQ(set.page, 4);
  auto finished = worker.expect<reply::PrintFinished>();
  auto* failed = std::get_if<reply::PrintFailed>(&finished.outcome);
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->error, "document closed");
  EXPECT_FALSE(failed->cancelled);
  EXPECT_TRUE(*deleted) << "the worker deletes the device context it was handed";
  EXPECT_TRUE(worker.quiet_for());
  EXPECT_EQ(*worker.repaints, 3) << "every reply, and only a reply, asks for a repaint";
}

TEST(EngineWorkerLoop, CloseThenRenderInOneGoRendersNothing) {
  Worker worker;
  const std::string path = testpdf::write(worker.dir.file("a.pdf"), testpdf::numbered_pages(2));
  worker.open(1, path);
  worker.send(cmd::Close{1});
  worker.send(cmd::RenderPage{RenderKind::Page, 0, 0, 200, 1, 1});
  worker.send(cmd::PageText{0, 1});
  EXPECT_TRUE(worker.quiet_for());
  worker.send(cmd::Save{false, 1, worker.dir.file("copy.pdf")});
  EXPECT_EQ(worker.expect<reply::Saved>().error, "document closed");
}

TEST(EngineWorkerLoop, DroppingTheClientEndsTheWorkerAfterClosingDocuments) {
  TempDir dir;
  ScopedEnv local("LOCALAPPDATA", dir.file("local"));
  const std::string path = testpdf::write(dir.file("a.pdf"), testpdf::numbered_pages(1));
  auto client = start_engine_worker({});
  ASSERT_TRUE(client);
  client->send_engine_command(cmd::Open{1, std::nullopt, path});
  Receiver<EngineReply> replies = std::move(client->replies);
  ASSERT_TRUE(replies.recv_timeout(std::chrono::seconds(20)).value);
  { EngineClient gone = std::move(*client); }  // the command channel closes
  auto last = replies.recv_timeout(std::chrono::seconds(20));
  EXPECT_FALSE(last.value);
  EXPECT_TRUE(last.disconnected);
}
