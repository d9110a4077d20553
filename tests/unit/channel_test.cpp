/*
 * Covers error chains, texts in two languages and the channel that carries values between threads.
 * The first channel test works both ends from one thread to fix the order and the closing rules.
 * The second lets another thread close the sender while the receiver may be blocked.
 */
#include <gtest/gtest.h>

#include <thread>

#include "channel.h"
#include "error.h"
#include "text.h"

TEST(Error, ChainPrintsOutermostFirst) {
  Error error = Error("No such file or directory").context("membuat folder Quillora").context("starting");
  EXPECT_EQ(error.to_string(), "starting: membuat folder Quillora: No such file or directory");
  EXPECT_EQ(Error("cause").to_string(), "cause");
}

TEST(Text, PicksMemberByLanguageAndFillsPlaceholders) {
  const Text greeting{"Page {} of {}", "Halaman {} dari {}"};
  set_language(Language::English);
  EXPECT_EQ(format_text(greeting, 2, 9), "Page 2 of 9");
  set_language(Language::Indonesian);
  EXPECT_EQ(format_text(greeting, 2, 9), "Halaman 2 dari 9");
  set_language(Language::English);
}

TEST(Channel, DeliversInOrderAndReportsClosedEnds) {
  auto [tx, rx] = make_channel<int>();
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(tx.send(i));
  EXPECT_EQ(rx.recv(), 0);
  EXPECT_EQ(rx.try_recv().value, 1);
  EXPECT_EQ(rx.recv_timeout(std::chrono::milliseconds(10)).value, 2);
  // Empty is not the same as closed: there is no value, but a sender is still open.
  TryRecv<int> empty = rx.try_recv();
  EXPECT_FALSE(empty.value);
  EXPECT_FALSE(empty.disconnected);

  // A copy keeps the channel open until the last sender goes.
  Sender<int> copy = tx;
  tx.close();
  EXPECT_FALSE(rx.try_recv().disconnected);
  copy.send(7);
  copy.close();
  EXPECT_EQ(rx.recv(), 7);  // queued values survive the senders
  EXPECT_TRUE(rx.try_recv().disconnected);
  EXPECT_EQ(rx.recv(), std::nullopt);
}

TEST(Channel, SendAfterReceiverGoneIsDroppedAndBlockingRecvWakesOnClose) {
  auto [tx, rx] = make_channel<int>();
  // The only sender moves into the thread, so closing it there must end the recv below. The pause
  // makes it likely that recv is already waiting.
  std::thread closer([tx = std::move(tx)]() mutable {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    tx.close();
  });
  EXPECT_EQ(rx.recv(), std::nullopt);
  closer.join();

  auto [tx2, rx2] = make_channel<int>();
  rx2.close();
  EXPECT_FALSE(tx2.send(1));
  EXPECT_FALSE(tx2.receiver_alive());
}
