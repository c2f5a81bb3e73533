// What one relay carries on its one thread: ROOMS pairs of a host's line and
// a guest, each host sending a frame's tiles as fast as the relay takes
// them, for SECONDS. Prints the messages the relay forwarded per second.
//
//   bench/relay_bench [ROOMS [SECONDS]]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "platform/net/protocol.h"
#include "platform/net/token.h"
#include "tools/relay/relay.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using namespace quorvalent;

namespace {

using Ws = websocket::stream<beast::tcp_stream>;

std::unique_ptr<Ws> open(asio::io_context& io, uint16_t port, const std::string& target) {
  auto ws = std::make_unique<Ws>(io);
  beast::get_lowest_layer(*ws).connect({asio::ip::make_address("127.0.0.1"), port});
  ws->handshake("127.0.0.1", target);
  ws->binary(true);
  return ws;
}

struct Pair {
  std::unique_ptr<Ws> host, guest;
  beast::flat_buffer guestIn;
  net::Bytes frame;
};

std::atomic<bool> running{true};
std::atomic<uint64_t> received{0};

// The host's side sends frames as fast as the relay takes them; the guest's
// reads them. (A guest's own messages are few and capped: the host's
// pictures are what a relay carries.)
void send(Pair& pair) {
  if (!running) return;
  pair.host->async_write(asio::buffer(pair.frame), [&pair](beast::error_code ec, std::size_t) {
    if (!ec) send(pair);
  });
}

void take(Pair& pair) {
  pair.guest->async_read(pair.guestIn, [&pair](beast::error_code ec, std::size_t) {
    if (ec) return;
    pair.guestIn.clear();
    ++received;
    take(pair);
  });
}

}  // namespace

int main(int argc, char** argv) {
  const int rooms = argc > 1 ? std::atoi(argv[1]) : 100;
  const double seconds = argc > 2 ? std::atof(argv[2]) : 3;
  relay::RelaySettings settings;
  settings.address = "127.0.0.1";
  settings.mostRooms = rooms;
  std::string error;
  const auto relay = relay::startRelay(settings, error);
  if (!relay) {
    std::fprintf(stderr, "relay_bench: %s\n", error.c_str());
    return 1;
  }
  asio::io_context io;
  std::vector<std::unique_ptr<Pair>> pairs;
  for (int i = 0; i < rooms; ++i) {
    net::Token room{};
    net::randomToken(room);
    auto pair = std::make_unique<Pair>();
    pair->host = open(io, relay->port(), "/host/" + net::tokenText(room));
    // The host's line waits in its room before its guest comes (the rooms
    // paired before have left the list of those waiting).
    while (relay->rooms() < 1 || relay->pairs() < static_cast<uint64_t>(i)) {
      std::this_thread::yield();
    }
    pair->guest = open(io, relay->port(), "/room/" + net::tokenText(room));
    pairs.push_back(std::move(pair));
  }
  // A frame of a game with the ball in play, as the host sends it: a few tiles.
  std::vector<uint8_t> screen(640 * 480, 2);
  for (int x = 300; x < 340; ++x) screen[200 * 640 + x] = 15;
  const std::vector<uint16_t> tiles = {12 * 40 + 18, 12 * 40 + 19, 12 * 40 + 20, 12 * 40 + 21};
  for (auto& pair : pairs) {
    net::encodeTiles(screen.data(), tiles, pair->frame);
    send(*pair);
    take(*pair);
  }
  // The clients on a thread of their own, beside the relay's.
  std::thread clients([&io] { io.run(); });
  const auto start = Clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));  // the measurement's length
  const uint64_t done = received;
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  running = false;
  io.stop();
  clients.join();
  std::printf("relay_bench: %d rooms, %.0f messages/s of %zu bytes forwarded\n", rooms,
              done / elapsed, pairs.empty() ? std::size_t{0} : pairs[0]->frame.size());
  return 0;
}
