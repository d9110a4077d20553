/*
 * Checks how queued engine commands are gathered, ordered, thinned out and answered. Some tests
 * call the loop's helper functions on hand-built batches; others hand a batch to an InlineWorker
 * and take its replies, or send commands to a Worker and await each reply by type. Because replies
 * are matched by position or by the order in which they are awaited, the order of the sends is
 * part of what each test states. The last test runs in a forked child, so that its memory limit
 * does not touch the test process.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "pdf/engine_worker.h"
#include "support/harness.h"
#include "support/pdf_writer.h"
#include "support/recording_printer.h"

using namespace testing_support;

namespace {
// Gives the empty string on success, so comparing the result with a non-empty text checks both
// that the call failed and what it said.
template <class T>
std::string error_of(const std::expected<T, std::string>& value) {
  return value ? std::string() : value.error();
}
// A printer device that records its deletion.
struct WatchedDevice : RecordingPrinter {
  // The parameter hides the member of the same name, so the initialiser moves the parameter into
  // the member. The recorded calls go to a fresh PrinterCalls that the tests here do not read.
  explicit WatchedDevice(std::shared_ptr<bool> deleted)
      : RecordingPrinter(std::make_shared<PrinterCalls>(), 100, 100, 72), deleted(std::move(deleted)) {}
  // Writes through the shared flag, which must not be null. The test holds a second reference, so
  // it can read the flag after the device is gone.
  ~WatchedDevice() override { *deleted = true; }
  std::shared_ptr<bool> deleted;
};
}  // namespace

TEST(EngineWorkerLoop, LatestSerialPerRenderKey) {
  std::vector<EngineCommand> batch;
  // The values are kind, page, rotation, width, document and serial, in that order.
  batch.push_back(cmd::RenderPage{RenderKind::Page, 0, 0, 100, 1, 3});
  batch.push_back(cmd::RenderPage{RenderKind::Page, 0, 0, 100, 1, 5});
  batch.push_back(cmd::RenderPage{RenderKind::Page, 1, 0, 100, 1, 3});
  batch.push_back(cmd::RenderPage{RenderKind::Thumbnail, 0, 0, 50, 1, 0});
  batch.push_back(cmd::RenderPage{RenderKind::Page, 0, 0, 100, 2, 1});
  batch.push_back(cmd::Close{1});
  // The key is document, page and kind, without width or rotation. The five renders give four keys
  // because the first two share one, where serial 5 replaces 3. Close adds no entry.
  RenderSerials serials = latest_render_serials(batch);
  EXPECT_EQ(serials.size(), 4u);
  EXPECT_EQ((serials.at({1, 0, RenderKind::Page})), 5u);
  EXPECT_EQ((serials.at({1, 1, RenderKind::Page})), 3u);
  // A serial of 0 is still an entry: at() would throw if the thumbnail had been left out of the
  // map.
  EXPECT_EQ((serials.at({1, 0, RenderKind::Thumbnail})), 0u);
  EXPECT_EQ((serials.at({2, 0, RenderKind::Page})), 1u);
}

TEST(EngineWorkerLoop, BatchTakesEverythingWaitingInOrder) {
  auto [tx, rx] = make_channel<EngineCommand>();
  for (DocId doc = 1; doc <= 3; ++doc) tx.send(cmd::Close{doc});
  std::vector<EngineCommand> batch = collect_command_batch(rx);
  ASSERT_EQ(batch.size(), 3u);
  EXPECT_EQ(std::get<cmd::Close>(batch[2]).doc, 3u);
  // The queue is already drained here, so the empty batch that follows comes from the close alone.
  tx.close();
  EXPECT_TRUE(collect_command_batch(rx).empty()) << "a closed channel ends the loop";
}

TEST(EngineWorkerLoop, ThumbnailsWaitForTheRestOfTheirBatch) {
  InlineWorker engine;
  const std::string path = testpdf::write(engine.dir.file("a.pdf"), testpdf::numbered_pages(3));
  std::vector<EngineCommand> open;
  open.push_back(cmd::Open{1, std::nullopt, path});
  // The document is opened in a batch of its own and that reply is taken, so the replies checked
  // below count from zero.
  engine.run_batch(std::move(open));
  ASSERT_EQ(engine.take_replies().size(), 1u);

  // As one frame sends them: the side panel's thumbnails before the page.
  std::vector<EngineCommand> batch;
  batch.push_back(cmd::RenderPage{RenderKind::Thumbnail, 0, 0, 100, 1, 0});
  batch.push_back(cmd::RenderPage{RenderKind::Thumbnail, 1, 0, 100, 1, 0});
  batch.push_back(cmd::RenderPage{RenderKind::Page, 0, 0, 300, 1, 1});
  batch.push_back(cmd::PageText{0, 1});
  // Asked for again by the next frame: the same image once; another size is another.
  batch.push_back(cmd::RenderPage{RenderKind::Thumbnail, 0, 0, 100, 1, 0});
  batch.push_back(cmd::RenderPage{RenderKind::Thumbnail, 0, 0, 120, 1, 0});
  engine.run_batch(std::move(batch));
  const std::vector<EngineReply> replies = engine.take_replies();
  // Six commands give five replies: the page image, the page text, then the thumbnails. The second
  // request for page 0 at width 100 repeats the first and adds none, while the one at width 120
  // does.
  ASSERT_EQ(replies.size(), 5u);
  const auto* page = std::get_if<reply::Rendered>(&replies[0]);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->kind, RenderKind::Page);
  EXPECT_TRUE(std::holds_alternative<reply::PageText>(replies[1]));
  const std::pair<std::uint16_t, std::uint32_t> thumbnails[] = {{0, 100}, {1, 100}, {0, 120}};
  // The offset of 2 skips the page image and the text, which came last among the sends but are
  // answered first.
  for (std::size_t i = 0; i < std::size(thumbnails); ++i) {
    const auto* thumbnail = std::get_if<reply::Rendered>(&replies[i + 2]);
    ASSERT_NE(thumbnail, nullptr);
    EXPECT_EQ(thumbnail->kind, RenderKind::Thumbnail);
    EXPECT_EQ(thumbnail->page, thumbnails[i].first) << "thumbnails keep their own order";
    EXPECT_EQ(thumbnail->width, thumbnails[i].second);
  }
}

// The side panel asks for its thumbnails in every frame until the first one
// comes: the requests that came while it was drawn are the same image, unless
// the page may have changed before them.
TEST(EngineWorkerLoop, AThumbnailAskedForWhileItWasDrawnIsDrawnOnce) {
  using K = RenderKind;
  // Stands for the thumbnail that has just been finished: page 2, unrotated, 100 wide, document 1.
  const cmd::RenderPage drawn{K::Thumbnail, 2, 0, 100, 1, 0};
  // Pushes the commands one by one, in argument order, through a fold over the comma operator. A
  // vector built from an initialiser list would have to copy them.
  auto batch_of = [](auto... commands) {
    std::vector<EngineCommand> batch;
    (batch.push_back(std::move(commands)), ...);
    return batch;
  };
  // `kept` is the batch size expected after the drop. In "after a note" the request before the
  // note goes, while the note and the request behind it stay, which makes 2.
  const struct {
    const char* name;
    std::function<std::vector<EngineCommand>()> batch;
    std::size_t kept;
  } cases[] = {
      {"again", [&] { return batch_of(drawn, drawn, cmd::PageText{2, 1}); }, 1},
      {"other size, page, document, rotation",
       [&] {
         return batch_of(cmd::RenderPage{K::Thumbnail, 2, 0, 120, 1, 0},
                         cmd::RenderPage{K::Thumbnail, 3, 0, 100, 1, 0},
                         cmd::RenderPage{K::Thumbnail, 2, 0, 100, 2, 0},
                         cmd::RenderPage{K::Thumbnail, 2, 90, 100, 1, 0});
       },
       4},
      {"the page image", [&] { return batch_of(cmd::RenderPage{K::Page, 2, 0, 100, 1, 0}); }, 1},
      {"after a note", [&] { return batch_of(drawn, cmd::AddNote{2, 10, 10, 1, "x"}, drawn); }, 2},
      {"after a field", [&] { return batch_of(cmd::SetFormField{}, drawn); }, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<EngineCommand> batch = c.batch();
    // Edits the batch in place. The commands that are not thumbnails have to survive, as the page
    // text does in the first case.
    drop_thumbnails_drawn_meanwhile(batch, drawn);
    EXPECT_EQ(batch.size(), c.kept);
  }
}

TEST(EngineWorkerLoop, UnknownDocumentAnswersOnlySaveSetFormFieldAndPrint) {
  Worker worker;
  // Sets the cancel flag beforehand, so that the check after the sends can tell a cleared flag
  // from one that was never set.
  worker.client.cancel_print->store(true);
  auto deleted = std::make_shared<bool>(false);
  // No Open is sent in this test, so document 9 is unknown to the worker in every command below.
  PrintJob job{9, PrinterDc(std::make_unique<WatchedDevice>(deleted)), {0, 1}, "report.pdf"};

  // These first five commands get no reply. They go ahead of the three that are answered, so a
  // stray answer would arrive first.
  worker.send(cmd::Search{false, 9, "word"});
  worker.send(cmd::PageText{0, 9});
  worker.send(cmd::Snapshot{0, 0, 9, {0, 0, 1, 1}});
  worker.send(cmd::DeleteMark{0, 9, 0});
  worker.send(cmd::ListAllMarks{9});
  worker.send(cmd::Save{true, 9, "/some/where.pdf"});
  worker.send(cmd::SetFormField{4, 9, 2, EditToggle{}});
  worker.send(cmd::Print{std::move(job)});
  // Read without waiting for any reply, so the flag has to be clear by the time send returns.
  EXPECT_FALSE(worker.client.cancel_print->load()) << "a Print send clears a leftover cancel";

  auto saved = worker.expect<reply::Saved>();
  EXPECT_EQ(saved.error, kDocumentClosed);
  EXPECT_EQ(saved.path, "/some/where.pdf");
  EXPECT_TRUE(saved.in_place);
  auto set = worker.expect<reply::FormFieldSet>();
  EXPECT_EQ(set.error, kDocumentClosed);
  EXPECT_EQ(set.page, 4);
  auto finished = worker.expect<reply::PrintFinished>();
  auto* failed = std::get_if<reply::PrintFailed>(&finished.outcome);
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->error, kDocumentClosed);
  EXPECT_FALSE(failed->cancelled);
  EXPECT_TRUE(*deleted) << "the worker deletes the device context it was handed";
  EXPECT_TRUE(worker.answers_nothing_before_a_follow_up());
  EXPECT_TRUE(worker.repainted(4));
  // The three replies awaited above and the one to the follow-up make four; the five silent
  // commands must not add to the count.
  EXPECT_EQ(*worker.repaints, 4) << "every reply, and only a reply, asks for a repaint";
}

TEST(EngineWorkerLoop, CloseThenRenderInOneGoRendersNothing) {
  Worker worker;
  const std::string path = testpdf::write(worker.dir.file("a.pdf"), testpdf::numbered_pages(2));
  worker.open(1, path);
  // Nothing is awaited between the close and the two requests, so the worker may find them all in
  // one batch. The close still has to take effect before the render and the text.
  worker.send(cmd::Close{1});
  worker.send(cmd::RenderPage{RenderKind::Page, 0, 0, 200, 1, 1});
  worker.send(cmd::PageText{0, 1});
  EXPECT_TRUE(worker.answers_nothing_before_a_follow_up());
  // Save does answer for a closed document, which shows that the worker is still running and that
  // the silence above was not a stopped thread.
  worker.send(cmd::Save{false, 1, worker.dir.file("copy.pdf")});
  EXPECT_EQ(worker.expect<reply::Saved>().error, kDocumentClosed);
}

TEST(EngineWorkerLoop, DroppingTheClientEndsTheWorkerAfterClosingDocuments) {
  TempDir dir;
  // Declared after the temporary directory, so the environment variable is restored before the
  // directory it points into goes away.
  ScopedEnv local("LOCALAPPDATA", dir.file("local"));
  const std::string path = testpdf::write(dir.file("a.pdf"), testpdf::numbered_pages(1));
  auto client = start_engine_worker({});
  ASSERT_TRUE(client);
  client->send_engine_command(cmd::Open{1, std::nullopt, path});
  // The receiver is moved out first, because it must outlive the client to see how the worker's
  // side of the channel ends.
  Receiver<EngineReply> replies = std::move(client->replies);
  // Takes the reply to Open before the client is dropped, so that a later value would be an
  // unexpected one.
  ASSERT_TRUE(replies.recv_timeout(std::chrono::seconds(20)).value);
  { EngineClient gone = std::move(*client); }  // the command channel closes
  auto last = replies.recv_timeout(std::chrono::seconds(20));
  EXPECT_FALSE(last.value);
  // A missing value could also mean that the 20 seconds ran out; this flag tells a finished worker
  // from a silent one.
  EXPECT_TRUE(last.disconnected);
}

// A handler that throws fails its own command the way that kind fails: the
// kinds whose reply carries an error answer with the text, the rest with an
// empty answer, Close and RenderPage with nothing.
TEST(EngineWorkerLoop, AThrowingHandlerFailsTheWayItsKindFails) {
  const std::string error = "not enough memory";
  // Works in two steps: the command yields a reply maker, and the error text given to that yields
  // an optional reply. The command is taken by value so that a print job can be moved in.
  auto answer = [&](EngineCommand command) { return failure_reply_for(command)(error); };

  EXPECT_FALSE(answer(cmd::RenderPage{RenderKind::Page, 0, 0, 100, 1, 3}));
  EXPECT_FALSE(answer(cmd::Close{1}));

  auto opened = answer(cmd::Open{4, std::nullopt, "/a.pdf"});
  // Stops the test on a mismatch, since the lines below dereference the optional and std::get
  // would throw on another kind of reply.
  ASSERT_TRUE(opened && std::holds_alternative<reply::OpenFailed>(*opened));
  EXPECT_EQ(std::get<reply::OpenFailed>(*opened).message, error);
  EXPECT_EQ(std::get<reply::OpenFailed>(*opened).doc, 4u);

  auto saved = answer(cmd::Save{true, 4, "/a.pdf"});
  ASSERT_TRUE(saved && std::holds_alternative<reply::Saved>(*saved));
  EXPECT_EQ(std::get<reply::Saved>(*saved).error, error);
  EXPECT_EQ(std::get<reply::Saved>(*saved).path, "/a.pdf");
  EXPECT_TRUE(std::get<reply::Saved>(*saved).in_place);

  auto snapshot = answer(cmd::Snapshot{2, 0, 4, {0, 0, 1, 1}});
  ASSERT_TRUE(snapshot && std::holds_alternative<reply::Snapshot>(*snapshot));
  EXPECT_EQ(error_of(std::get<reply::Snapshot>(*snapshot).result), error);
  EXPECT_EQ(std::get<reply::Snapshot>(*snapshot).doc, 4u);

  auto set = answer(cmd::SetFormField{3, 4, 1, EditToggle{}});
  ASSERT_TRUE(set && std::holds_alternative<reply::FormFieldSet>(*set));
  EXPECT_EQ(std::get<reply::FormFieldSet>(*set).error, error);
  EXPECT_EQ(std::get<reply::FormFieldSet>(*set).page, 3);

  auto printed = answer(cmd::Print{PrintJob{4, PrinterDc(), {0}, "job"}});
  ASSERT_TRUE(printed && std::holds_alternative<reply::PrintFinished>(*printed));
  const auto& outcome = std::get<reply::PrintFinished>(*printed).outcome;
  ASSERT_TRUE(std::holds_alternative<reply::PrintFailed>(outcome));
  EXPECT_EQ(std::get<reply::PrintFailed>(outcome).error, error);
  // A failure must not pass for a cancelled print, so the flag stays false beside the error text.
  EXPECT_FALSE(std::get<reply::PrintFailed>(outcome).cancelled);

  std::vector<EngineCommand> changes;
  // Page 5 and document 4 differ so that swapping them would show. AddNote has its two coordinates
  // between page and document, unlike the other three.
  changes.push_back(cmd::AddMark{{1, 2, 3}, MarkKind::Highlight, 5, 4, {}});
  changes.push_back(cmd::DeleteMark{5, 4, 0});
  changes.push_back(cmd::AddNote{5, 1, 1, 4, "x"});
  changes.push_back(cmd::EditNote{5, 4, 0, "x"});
  for (EngineCommand& change : changes) {
    auto marks = answer(std::move(change));
    ASSERT_TRUE(marks && std::holds_alternative<reply::MarksChanged>(*marks));
    EXPECT_EQ(error_of(std::get<reply::MarksChanged>(*marks).outcome), error);
    EXPECT_EQ(std::get<reply::MarksChanged>(*marks).page, 5);
    EXPECT_EQ(std::get<reply::MarksChanged>(*marks).doc, 4u);
  }

  // Kinds whose answer carries no error still answer, so nothing waits for ever.
  auto results = answer(cmd::Search{false, 4, " word "});
  ASSERT_TRUE(results && std::holds_alternative<reply::SearchResults>(*results));
  // The query comes back with its surrounding spaces, exactly as it was sent.
  EXPECT_EQ(std::get<reply::SearchResults>(*results).query, " word ");
  EXPECT_TRUE(std::get<reply::SearchResults>(*results).hits.empty());
  auto text = answer(cmd::PageText{6, 4});
  ASSERT_TRUE(text && std::holds_alternative<reply::PageText>(*text));
  EXPECT_EQ(std::get<reply::PageText>(*text).page, 6);
  std::vector<EngineCommand> listings;
  listings.push_back(cmd::PageChars{6, 4});
  listings.push_back(cmd::ListPageMarks{6, 4});
  listings.push_back(cmd::ListAllMarks{4});
  listings.push_back(cmd::ListFormFields{6, 4});
  // These are positions in the EngineReply variant, paired by index with the listings above.
  // Adding or moving an alternative ahead of them shifts the numbers, and this list has to follow.
  const std::vector<std::size_t> kinds{6, 12, 13, 15};  // PageChars, PageMarks, AllMarks, FormFields
  for (std::size_t i = 0; i < listings.size(); ++i) {
    auto listed = answer(std::move(listings[i]));
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->index(), kinds[i]);
  }
}

namespace {
// The process's address space in bytes.
std::size_t address_space() {
  // The first number in statm is the total program size in pages. If the file cannot be read, the
  // result is 0.
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  statm >> pages;
  return pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}
}  // namespace

// A page image that cannot be allocated throws std::bad_alloc in the
// handler. Run in a child process whose address space is capped just above
// what it uses: the render fails silently, the snapshot answers the error,
// and the worker goes on with the next commands.
TEST(EngineWorkerLoop, AnImageThatCannotBeAllocatedFailsOnlyItsCommand) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's allocator ends the process when memory runs out instead of throwing";
#endif
  TempDir dir;
  testpdf::Document doc;
  doc.pages.push_back({612, 792, testpdf::text_at(72, 700, 24, "still here")});
  doc.pages.push_back({2400, 3200, ""});  // its snapshot takes the whole 36-million-pixel budget
  const std::string path = testpdf::write(dir.file("a.pdf"), doc);

  // The limit set below applies to the child alone. The child leaves through _exit, which skips
  // destructors and exit handlers, so objects duplicated by the fork are not torn down twice.
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // As on the worker thread, an exception that escapes ends the process.
    [&]() noexcept {
      InlineWorker engine;
      std::vector<EngineCommand> open;
      open.push_back(cmd::Open{1, std::nullopt, path});
      engine.run_batch(std::move(open));
      if (engine.take_replies().size() != 1) ::_exit(10);

      // 96 MB to spare: a 144 MB page image cannot be had.
      struct rlimit cap {address_space() + (96u << 20), RLIM_INFINITY};
      // The size is measured after the document was opened, so the memory spent on that does not
      // eat into the spare 96 MB. The soft limit is the one enforced.
      if (::setrlimit(RLIMIT_AS, &cap) != 0) ::_exit(11);
      std::vector<EngineCommand> batch;
      batch.push_back(cmd::RenderPage{RenderKind::Page, 0, 0, 8000, 1, 1});
      // Page index 1 is the large empty page. Its 36 million pixels at four bytes each make the
      // 144 MB that do not fit.
      batch.push_back(cmd::Snapshot{1, 0, 1, {0, 0, 1, 1}});
      batch.push_back(cmd::PageText{0, 1});
      batch.push_back(cmd::RenderPage{RenderKind::Thumbnail, 0, 0, 100, 1, 0});
      engine.run_batch(std::move(batch));

      std::vector<EngineReply> replies = engine.take_replies();
      // Four commands leave three replies, as the failed render sends none. The thumbnail comes
      // last, after the snapshot's error and the text.
      if (replies.size() != 3) ::_exit(12);
      auto* snapshot = std::get_if<reply::Snapshot>(&replies[0]);
      if (snapshot == nullptr || error_of(snapshot->result) != "not enough memory") ::_exit(13);
      auto* text = std::get_if<reply::PageText>(&replies[1]);
      if (text == nullptr || text->text != "still here") ::_exit(14);
      auto* thumbnail = std::get_if<reply::Rendered>(&replies[2]);
      if (thumbnail == nullptr || thumbnail->width != 100) ::_exit(15);
      ::_exit(0);
    }();
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // An exception leaving the noexcept lambda ends the child by a signal, not an exit code.
  // WTERMSIG has a meaning in just that case, and the message is built only when the assertion
  // fails.
  ASSERT_TRUE(WIFEXITED(status)) << "the worker died of signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10 open, 11 limit, 12 reply count, 13 snapshot, 14 text, 15 thumbnail";
}
