// The host's network as a guest and an abuser meet it, on 127.0.0.1 and a
// port the system picks: a guest is seated by the link's token and gets the
// picture, the tones and the closing lines; its keys reach the game's gate;
// every kind of abuse is refused and leaves the game's keys untouched.
#include "platform/net/host_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "platform/base/framebuffer.h"
#include "platform/net/guest_client.h"
#include "platform/net/token.h"
#include "tools/relay/relay.h"

namespace quorvalent::net {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

// Only a safety net: every wait ends on its condition.
constexpr auto kPatience = 20s;

// The game's side: what the guests' keys give through a gate.
class KeyLog final : public InputSink {
 public:
  void keyPressed(PcKey key) override { keys.push_back(key); }
  void breakPressed() override { ++breaks; }
  std::vector<PcKey> keys;
  int breaks = 0;
};

class HostServerTest : public testing::Test {
 protected:
  void SetUp() override {
    keys_.setWaker([this] {
      std::lock_guard lock(mutex_);
      woken_ = true;
      wake_.notify_all();
    });
    std::string error;
    HostSettings settings;
    settings.address = "127.0.0.1";
    host_ = startHost(settings, share_, keys_, error);
    ASSERT_NE(host_, nullptr) << error;
    const std::string link = host_->joinLink();
    const std::string prefix = "http://127.0.0.1:" + std::to_string(host_->port()) + "/#join=";
    ASSERT_EQ(link.substr(0, prefix.size()), prefix);
    seat_ = parseToken(link.substr(prefix.size())).value();
    const std::string watchLink = host_->watchLink();
    const std::string watchPrefix =
        "http://127.0.0.1:" + std::to_string(host_->port()) + "/#watch=";
    ASSERT_EQ(watchLink.substr(0, watchPrefix.size()), watchPrefix);
    watch_ = parseToken(watchLink.substr(watchPrefix.size())).value();
    fb_.clear();
    fb_.setColor(kLightBlue);
    fb_.line(0, 100, 639, 100);
    share_.publishFrame(fb_);
    share_.publishScreen(ScreenKind::kMenu);
  }

  // The keys the game has got so far, taken as its waits would.
  std::vector<PcKey> gameKeys() {
    keys_.deliver(gate_, game_);
    return game_.keys;
  }
  // Waits until the game has got count keys (or the patience ends).
  std::vector<PcKey> waitForKeys(std::size_t count) {
    const auto end = std::chrono::steady_clock::now() + kPatience;
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        wake_.wait_until(lock, std::min(end, std::chrono::steady_clock::now() + 200ms),
                         [&] { return woken_; });
        woken_ = false;
      }
      if (gameKeys().size() >= count || std::chrono::steady_clock::now() > end) return game_.keys;
    }
  }

  HostShare share_;
  GuestKeys keys_;
  std::unique_ptr<GuestHost> host_;
  Token seat_{};
  Token watch_{};
  FrameBuffer fb_;
  KeyGate gate_;
  KeyLog game_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool woken_ = false;
};

// A guest's end of the line, blocking, each read bounded by a timer.
class Guest {
 public:
  explicit Guest(uint16_t port, const std::string& target = "/") : ws_(io_) {
    beast::get_lowest_layer(ws_).connect({asio::ip::make_address("127.0.0.1"), port});
    beast::get_lowest_layer(ws_).expires_after(kPatience);
    ws_.handshake("127.0.0.1", target);
    ws_.binary(true);
  }
  void send(const Bytes& bytes) {
    beast::get_lowest_layer(ws_).expires_after(kPatience);
    ws_.write(asio::buffer(bytes));
  }
  void send(const GuestMessage& message) { send(encode(message)); }
  // The next message, or nothing once the host has closed the line.
  std::optional<HostMessage> read() {
    beast::flat_buffer buffer;
    // Asynchronous, so that the stream's time limit holds (a blocking read
    // would wait for ever on a host that says nothing).
    beast::error_code ec = asio::error::timed_out;
    beast::get_lowest_layer(ws_).expires_after(kPatience);
    ws_.async_read(buffer, [&](beast::error_code e, std::size_t) { ec = e; });
    io_.restart();
    io_.run();
    if (ec) {
      closedBy_ = ec;
      return std::nullopt;
    }
    const auto data = buffer.cdata();
    auto message = decodeHostMessage({static_cast<const uint8_t*>(data.data()), data.size()});
    EXPECT_TRUE(message.has_value()) << "a message the guest cannot read";
    return message;
  }
  // Reads until a message of type T comes; nothing if the line closes first.
  template <typename T>
  std::optional<T> readUntil() {
    while (auto message = read()) {
      if (auto* wanted = std::get_if<T>(&*message)) return std::move(*wanted);
    }
    return std::nullopt;
  }
  // Reads until the host closes the line; the reason it gave.
  std::string readToClose() {
    while (read()) {
    }
    const auto& reason = ws_.reason().reason;
    return std::string(reason.data(), reason.size());
  }
  bool closed() const { return static_cast<bool>(closedBy_); }

 private:
  asio::io_context io_;
  websocket::stream<beast::tcp_stream> ws_;
  beast::error_code closedBy_;
};

// A TCP connection that says nothing: true once the host has ended it,
// false if it has not within the patience.
bool endedByHost(asio::io_context& io, tcp::socket& socket) {
  char byte;
  beast::error_code ec = asio::error::timed_out;
  socket.async_read_some(asio::buffer(&byte, 1), [&](beast::error_code e, std::size_t) { ec = e; });
  io.restart();
  if (io.run_for(kPatience) == 0) socket.cancel();
  io.run();
  return ec == asio::error::eof || ec == asio::error::connection_reset;
}

TEST_F(HostServerTest, ASeatedGuestSeesTheScreenAndPlays) {
  Guest guest(host_->port());
  guest.send(Hello{seat_});
  const auto welcome = guest.readUntil<Welcome>();
  ASSERT_TRUE(welcome.has_value());
  EXPECT_EQ(welcome->role, Role::kPlayer);
  EXPECT_FALSE(sameToken(welcome->reconnect, seat_));

  // The picture, whole at first, then only what changes.
  std::vector<uint8_t> screen(640 * 480, 99);
  auto tiles = guest.readUntil<Tiles>();
  ASSERT_TRUE(tiles.has_value());
  EXPECT_EQ(tiles->tiles.size(), std::size_t(kTileCount));
  for (const Tile& tile : tiles->tiles) drawTile(tile, screen.data());
  EXPECT_TRUE(std::equal(screen.begin(), screen.end(), fb_.data()));
  fb_.setColor(kRed);
  fb_.line(20, 300, 40, 300);
  share_.publishFrame(fb_);
  share_.publishTone(5000);
  tiles = guest.readUntil<Tiles>();
  ASSERT_TRUE(tiles.has_value());
  EXPECT_EQ(tiles->tiles.size(), 2u);  // x 20 .. 40 of row 300: two tiles
  for (const Tile& tile : tiles->tiles) drawTile(tile, screen.data());
  EXPECT_TRUE(std::equal(screen.begin(), screen.end(), fb_.data()));
  const auto tone = guest.readUntil<Tone>();
  ASSERT_TRUE(tone.has_value());
  EXPECT_EQ(tone->freq_hz, 5000);

  guest.send(Ping{77});
  EXPECT_EQ(guest.readUntil<Pong>(), Pong{77});

  // The racket keys as they are held and let go, a special key, and Ctrl+Q
  // (which a guest does not have) between them.
  guest.send(KeyDown{characterKey('s'), false, characterKey('q')});
  guest.send(KeyDown{characterKey('s'), true, characterKey('q')});
  guest.send(KeyDown{characterKey(kCtrlQKey), false, std::nullopt});
  guest.send(KeyUp{characterKey('s')});
  guest.send(KeyDown{specialKey(72), false, std::nullopt});
  const std::vector<PcKey> want = {characterKey('s'), characterKey('s'), characterKey('q'),
                                   specialKey(72)};
  EXPECT_EQ(waitForKeys(want.size()), want);
}

TEST_F(HostServerTest, AGuestWhoLeavesLetsGoOfWhatItHeld) {
  {
    Guest guest(host_->port());
    guest.send(Hello{seat_});
    ASSERT_TRUE(guest.readUntil<Welcome>().has_value());
    guest.send(KeyDown{characterKey('f'), false, characterKey('q')});
    guest.send(KeyDown{characterKey('e'), false, std::nullopt});
    ASSERT_EQ(waitForKeys(2).size(), 2u);
  }  // the line drops with both held
  const std::vector<PcKey> want = {characterKey('f'), characterKey('e'), characterKey('q')};
  EXPECT_EQ(waitForKeys(want.size()), want);
}

TEST_F(HostServerTest, TheSeatTokenSeatsOnceAndTheReconnectTokenComesBack) {
  Guest first(host_->port());
  first.send(Hello{seat_});
  const auto welcome = first.readUntil<Welcome>();
  ASSERT_TRUE(welcome.has_value());

  Guest again(host_->port());
  again.send(Hello{seat_});
  EXPECT_EQ(again.readToClose(), "this link's token is wrong or has been used");

  // The player's own reconnect token seats it again, ending the old line,
  // and is spent by that: the new one is another.
  Guest back(host_->port());
  back.send(Hello{welcome->reconnect});
  const auto rewelcome = back.readUntil<Welcome>();
  ASSERT_TRUE(rewelcome.has_value());
  EXPECT_FALSE(sameToken(rewelcome->reconnect, welcome->reconnect));
  EXPECT_EQ(first.readToClose(), "the player joined again from elsewhere");
  Guest stale(host_->port());
  stale.send(Hello{welcome->reconnect});
  EXPECT_EQ(stale.readToClose(), "this link's token is wrong or has been used");
  EXPECT_TRUE(gameKeys().empty());
}

// Each abuse is refused, and the game gets none of its keys.
TEST_F(HostServerTest, AbuseIsRefused) {
  Token wrong = seat_;
  wrong[15] ^= 1;
  const struct {
    const char* name;
    std::vector<Bytes> sent;
    const char* reason;  // empty: the line is cut without one
  } cases[] = {
      {"a wrong token", {encode(Hello{wrong})}, "this link's token is wrong or has been used"},
      {"keys before the hello",
       {encode(KeyDown{characterKey('f'), false, std::nullopt})},
       "the first message must be a hello"},
      {"an oversize hello", {Bytes(kLargestGuestMessage + 1, 1)}, ""},
      {"a message of another version", {Bytes{2, 1}}, "the first message must be a hello"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Guest guest(host_->port());
    for (const Bytes& bytes : c.sent) guest.send(bytes);
    EXPECT_EQ(guest.readToClose(), c.reason);
    EXPECT_TRUE(guest.closed());
  }
  EXPECT_TRUE(gameKeys().empty());
  // The seat is still there for the friend the link was sent to.
  Guest friendly(host_->port());
  friendly.send(Hello{seat_});
  EXPECT_TRUE(friendly.readUntil<Welcome>().has_value());
}

TEST_F(HostServerTest, ASeatedGuestsOversizeMessageEndsIt) {
  Guest guest(host_->port());
  guest.send(Hello{seat_});
  ASSERT_TRUE(guest.readUntil<Welcome>().has_value());
  Bytes big = encode(KeyDown{characterKey('f'), false, std::nullopt});
  big.resize(4096, 0);
  guest.send(big);
  guest.readToClose();
  EXPECT_TRUE(guest.closed());
  EXPECT_TRUE(gameKeys().empty());
}

TEST_F(HostServerTest, AKeyFloodIsCappedAndCutOff) {
  Guest guest(host_->port());
  guest.send(Hello{seat_});
  ASSERT_TRUE(guest.readUntil<Welcome>().has_value());
  const auto start = std::chrono::steady_clock::now();
  beast::error_code ec;
  for (int i = 0; i < 2000; ++i) {
    try {
      guest.send(KeyDown{characterKey('6'), true, std::nullopt});
    } catch (const beast::system_error&) {
      break;  // cut off already
    }
  }
  EXPECT_EQ(guest.readToClose(), "too many messages");
  // The rate's refill over as long as the flood took (long, on a busy machine).
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const std::size_t got = gameKeys().size();
  EXPECT_GT(got, 0u);
  EXPECT_LE(got, std::size_t(GuestHands::kKeyBurst + GuestHands::kKeysPerSecond * (seconds + 1)));
  EXPECT_LT(got, 2000u / 10);
}

TEST_F(HostServerTest, SilentAndSurplusConnectionsEnd) {
  asio::io_context io;
  const tcp::endpoint host(asio::ip::make_address("127.0.0.1"), host_->port());
  std::vector<tcp::socket> idle;
  for (int i = 0; i < 20; ++i) {
    idle.emplace_back(io);
    idle.back().connect(host);
  }
  // Past the few that may wait, each is ended at once; those that wait end
  // at the handshake's time limit, having said nothing.
  const auto start = std::chrono::steady_clock::now();
  int ended = 0;
  for (auto& socket : idle) ended += endedByHost(io, socket) ? 1 : 0;
  EXPECT_EQ(ended, 20);
  EXPECT_LT(std::chrono::steady_clock::now() - start, kPatience);
  // And the seat is free for the friend after them.
  Guest friendly(host_->port());
  friendly.send(Hello{seat_});
  EXPECT_TRUE(friendly.readUntil<Welcome>().has_value());
  EXPECT_TRUE(gameKeys().empty());
}

// Watchers see what the player sees, up to a few at once, and press nothing.
TEST_F(HostServerTest, WatchersSeeButDoNotPlay) {
  EXPECT_FALSE(sameToken(watch_, seat_));
  std::vector<std::unique_ptr<Guest>> watchers;
  for (int i = 0; i < 8; ++i) {
    watchers.push_back(std::make_unique<Guest>(host_->port()));
    watchers.back()->send(Hello{watch_});
    const auto welcome = watchers.back()->readUntil<Welcome>();
    ASSERT_TRUE(welcome.has_value()) << "watcher " << i;
    EXPECT_EQ(welcome->role, Role::kWatcher);
    const auto tiles = watchers.back()->readUntil<Tiles>();
    ASSERT_TRUE(tiles.has_value());
    EXPECT_EQ(tiles->tiles.size(), std::size_t(kTileCount));
  }
  Guest oneTooMany(host_->port());
  oneTooMany.send(Hello{watch_});
  EXPECT_EQ(oneTooMany.readToClose(), "this link's token is wrong or has been used");
  watchers[0]->send(KeyDown{characterKey('f'), false, std::nullopt});
  watchers[0]->send(Ping{5});
  EXPECT_EQ(watchers[0]->readUntil<Pong>(), Pong{5});  // after the key, which it ignored
  EXPECT_TRUE(gameKeys().empty());
  // The watchers took nothing of the seat.
  Guest player(host_->port());
  player.send(Hello{seat_});
  const auto welcome = player.readUntil<Welcome>();
  ASSERT_TRUE(welcome.has_value());
  EXPECT_EQ(welcome->role, Role::kPlayer);
}

TEST_F(HostServerTest, ThePageIsServedAndNothingElse) {
  asio::io_context io;
  const struct {
    http::verb verb;
    const char* target;
    http::status status;
    const char* type;
  } cases[] = {
      {http::verb::get, "/", http::status::ok, "text/html; charset=utf-8"},
      {http::verb::get, "/guest.js", http::status::ok, "text/javascript; charset=utf-8"},
      {http::verb::get, "/../tennis.dat", http::status::not_found, ""},
      {http::verb::get, "/tennis.dat", http::status::not_found, ""},
      {http::verb::post, "/", http::status::method_not_allowed, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    beast::tcp_stream stream(io);
    stream.connect({asio::ip::make_address("127.0.0.1"), host_->port()});
    stream.expires_after(kPatience);
    http::request<http::empty_body> request(c.verb, c.target, 11);
    request.set(http::field::host, "127.0.0.1");
    http::write(stream, request);
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(stream, buffer, response);
    EXPECT_EQ(response.result(), c.status);
    if (c.status == http::status::ok) {
      EXPECT_EQ(response[http::field::content_type], c.type);
      EXPECT_FALSE(response.body().empty());
      EXPECT_NE(response["Content-Security-Policy"].find("connect-src 'self'"),
                std::string_view::npos);
    }
  }
}

TEST_F(HostServerTest, TheClosingLinesReachTheGuestAsTheHostEnds) {
  Guest guest(host_->port());
  guest.send(Hello{seat_});
  ASSERT_TRUE(guest.readUntil<Welcome>().has_value());
  ASSERT_TRUE(guest.readUntil<Tiles>().has_value());
  share_.publishClosing("В последней игре победил Ann\r\n");
  host_.reset();
  const auto closing = guest.readUntil<Closing>();
  ASSERT_TRUE(closing.has_value());
  EXPECT_EQ(closing->text, "В последней игре победил Ann\r\n");
  guest.readToClose();
  EXPECT_TRUE(guest.closed());
}

// A host that others cannot reach hosts through a relay: it listens on
// nothing, and its guests and watchers meet it there.
class RelayTest : public HostServerTest {
 protected:
  void SetUp() override {
    std::string error;
    relay::RelaySettings relaySettings;
    relaySettings.address = "127.0.0.1";
    relay_ = relay::startRelay(relaySettings, error);
    ASSERT_NE(relay_, nullptr) << error;
    keys_.setWaker([this] {
      std::lock_guard lock(mutex_);
      woken_ = true;
      wake_.notify_all();
    });
    HostSettings settings;
    settings.relayAddress = "127.0.0.1";
    settings.relayPort = relay_->port();
    host_ = startHost(settings, share_, keys_, error);
    ASSERT_NE(host_, nullptr) << error;
    ASSERT_TRUE(parseJoinLink(host_->joinLink(), join_, error)) << host_->joinLink();
    ASSERT_TRUE(parseJoinLink(host_->watchLink(), watch_, error)) << host_->watchLink();
    EXPECT_EQ(join_.port, relay_->port());
    EXPECT_NE(join_.target, "/");
    EXPECT_EQ(join_.target, watch_.target);
    share_.publishFrame(fb_);
  }
  void TearDown() override {
    host_.reset();
    relay_.reset();
  }

  std::unique_ptr<relay::Relay> relay_;
  JoinLink join_;
  JoinLink watch_;
};

TEST_F(RelayTest, GuestsAndWatchersMeetTheHostThroughTheRelay) {
  // A wrong token goes through the relay to the host, and its refusal back.
  {
    Token wrong = join_.token;
    wrong[0] ^= 1;
    Guest stranger(relay_->port(), join_.target);
    stranger.send(Hello{wrong});
    EXPECT_EQ(stranger.readToClose(), "this link's token is wrong or has been used");
  }
  // The host has opened another line meanwhile: the friend gets in.
  std::optional<Welcome> welcome;
  std::unique_ptr<Guest> guest;
  const auto end = std::chrono::steady_clock::now() + kPatience;
  while (!welcome && std::chrono::steady_clock::now() < end) {
    guest = std::make_unique<Guest>(relay_->port(), join_.target);
    guest->send(Hello{join_.token});
    welcome = guest->readUntil<Welcome>();
    if (!welcome) std::this_thread::sleep_for(100ms);  // the host's next line is on its way
  }
  ASSERT_TRUE(welcome.has_value());
  EXPECT_EQ(welcome->role, Role::kPlayer);
  const auto tiles = guest->readUntil<Tiles>();
  ASSERT_TRUE(tiles.has_value());
  EXPECT_EQ(tiles->tiles.size(), std::size_t(kTileCount));
  guest->send(KeyDown{characterKey('f'), false, std::nullopt});
  EXPECT_EQ(waitForKeys(1), std::vector<PcKey>{characterKey('f')});
  guest->send(Ping{9});
  EXPECT_EQ(guest->readUntil<Pong>(), Pong{9});

  std::optional<Welcome> watching;
  std::unique_ptr<Guest> watcher;
  while (!watching && std::chrono::steady_clock::now() < end) {
    watcher = std::make_unique<Guest>(relay_->port(), watch_.target);
    watcher->send(Hello{watch_.token});
    watching = watcher->readUntil<Welcome>();
    if (!watching) std::this_thread::sleep_for(100ms);
  }
  ASSERT_TRUE(watching.has_value());
  EXPECT_EQ(watching->role, Role::kWatcher);
  EXPECT_GE(relay_->pairs(), 3u);
}

TEST_F(RelayTest, ARoomNobodyHostsIsRefused) {
  Token elsewhere{};
  elsewhere[3] = 7;
  Guest lost(relay_->port(), "/room/" + tokenText(elsewhere));
  lost.send(Hello{join_.token});
  EXPECT_EQ(lost.readToClose(), "no such room, or its host has no line free");
  EXPECT_TRUE(gameKeys().empty());
}

}  // namespace
}  // namespace quorvalent::net
