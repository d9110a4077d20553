/*
 * Links the user-interface side to the engine worker with one channel for commands, one for
 * replies and a shared flag for cancelling a print. start_engine_worker moves the worker's half
 * into a detached thread and returns the client's half.
 */
#include "pdf/engine_client.h"

#include <pthread.h>

#include <system_error>
#include <thread>

#include "pdf/engine_worker.h"

void EngineClient::send_engine_command(EngineCommand command) {
  // A cancel left over from an earlier job must not stop the new one.
  if (std::holds_alternative<cmd::Print>(command)) cancel_print->exchange(false, std::memory_order_seq_cst);
  commands.send(std::move(command));
}

std::pair<EngineClient, EngineWorkerStart> make_engine_link(RepaintRequest repaint) {
  auto [command_tx, command_rx] = make_channel<EngineCommand>();
  auto [reply_tx, reply_rx] = make_channel<EngineReply>();
  EngineClient client{std::move(command_tx), std::move(reply_rx)};
  // Copies the shared pointer, so both halves see the same flag. This has to happen before client
  // is moved away in the return.
  EngineWorkerStart start{std::move(command_rx), std::move(reply_tx), std::move(repaint), client.cancel_print};
  return {std::move(client), std::move(start)};
}

Result<EngineClient> start_engine_worker(RepaintRequest repaint) {
  auto [client, start] = make_engine_link(std::move(repaint));
  try {
    std::thread thread([start = std::move(start)]() mutable {
      pthread_setname_np(pthread_self(), "pdfium");
      run_engine_worker(std::move(start));
    });
    thread.detach();
  } catch (const std::system_error& e) {
    return fail(e.what());
  }
  return std::move(client);
}
