// The live chat end to end on loopback, in this process: another user writes messages into a room
// through the stand-in server; they come in over the chat socket, through the chat holder and the
// message model into a painted list view. Prints messages per second with 100 and with 10,000
// messages already in the room, and the second as a share of the first (the aim: at least 0.8).
//
// The data folder, settings and secure storage live in a throwaway folder and in memory.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWebSocket>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "config/api_config.h"
#include "devserver/chat_hub.h"
#include "devserver/dev_server.h"
#include "models/chat/chat_frames.h"
#include "platform/preferences/fake_preference_store.h"
#include "platform/secure_store/fake_secure_store.h"
#include "providers/chat_provider.h"
#include "services/api/api_service.h"
#include "services/auth/auth_service.h"
#include "services/diagnostics/device_info_service.h"
#include "services/storage/database_service.h"
#include "widgets/chat/chat_bubble_delegate.h"
#include "widgets/chat/chat_message_model.h"
#include "widgets/common/growing_list_view.h"

namespace {

constexpr int kBatch = 200;

template <class T>
T runChatTask(QCoro::Task<T> task) {
  bool done = false;
  std::optional<T> value;
  auto wrap = [&]() -> QCoro::Task<void> {
    value = co_await std::move(task);
    done = true;
  };
  auto running = wrap();
  while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return std::move(*value);
}

void runChatTask(QCoro::Task<void> task) {
  bool done = false;
  auto wrap = [&]() -> QCoro::Task<void> {
    co_await std::move(task);
    done = true;
  };
  auto running = wrap();
  while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

bool waitChat(const std::function<bool()>& condition, int ms = 60000) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// A signed-in reader with the room open in a shown list, and a writer's raw socket.
class ChatBench {
 public:
  explicit ChatBench(int history) {
    SecureStore::install(&_secure);
    PreferenceStore::setInstance(_preferences);
    if (!_server.start()) throw std::runtime_error("the stand-in server cannot listen");
    for (qint64 id = 1; id <= 2; ++id) {
      devserver::DevUser user;
      user.id = id;
      user.username = id == 1 ? QStringLiteral("reader") : QStringLiteral("writer");
      _server.store().addUser(user, QStringLiteral("heslo"), 1);
    }
    devserver::ChatHub& hub = devserver::ChatHub::of(_server);
    const devserver::DevUser* writer = _server.store().user(2);
    for (int i = 0; i < history; ++i) {
      hub.post(*hub.room(QStringLiteral("general")), *writer, QStringLiteral("old %1").arg(i), {});
    }
    ApiConfig::setCurrentBaseUrl(_server.url().toString());
    runChatTask(_deviceInfo.init());
    runChatTask(_database.init());
    const devserver::DevSession reader = _server.store().openSession(1);
    _secure.values().insert(QStringLiteral("access_token"), reader.accessToken);
    _secure.values().insert(QStringLiteral("user_id"), QStringLiteral("1"));
    _secure.values().insert(QStringLiteral("user_name"), QStringLiteral("reader"));
    _api = std::make_unique<ApiService>(&_auth, &_deviceInfo, _server.url().toString());
    _socket = std::make_unique<ChatSocketService>(&_auth, _api.get());
    _chat = std::make_unique<ChatProvider>(_api.get(), &_auth, _socket.get());
    runChatTask(_chat->connect());
    if (!waitChat([&] { return _chat->status() == ChatSocketStatus::connected; }))
      throw std::runtime_error("the chat does not connect");
    _view.resize(480, 800);
    // As the conversation screen sets its list up.
    _view.setRolesKeepingHeight({ChatMessageModel::CheckmarkRole});
    _model = std::make_unique<ChatMessageModel>(_chat.get(), QStringLiteral("general"));
    _view.setModel(_model.get());
    _view.setItemDelegate(new ChatBubbleDelegate(&_view));
    _view.show();
    _chat->openRoom(QStringLiteral("general"));
    if (!waitChat([&] { return _model->rowCount() == history; }))
      throw std::runtime_error("the history does not arrive");
    const devserver::DevSession session = _server.store().openSession(2);
    _writer.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/?token=%2")
                          .arg(_server.port())
                          .arg(session.accessToken)));
    waitChat([&] { return _writer.state() == QAbstractSocket::ConnectedState; });
    _writer.sendTextMessage(QString::fromUtf8(chatJoinFrame(QStringLiteral("general"))));
    waitChat([&] { return devserver::ChatHub::of(_server).frames().size() >= 2; });
    // The room as a reader first sees it, laid out and painted at its end: the timed batches
    // measure what each new message costs, not the opening.
    _view.scrollToBottom();
    _view.viewport()->repaint();
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 200) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  ~ChatBench() {
    _chat->disconnect();
    _view.setModel(nullptr);
    SecureStore::install(nullptr);
  }

  // Writes a batch and waits until every message is a painted row.
  void batch() {
    const int target = _model->rowCount() + kBatch;
    for (int i = 0; i < kBatch; ++i) {
      _writer.sendTextMessage(
          QString::fromUtf8(chatMessageFrame(QStringLiteral("new %1").arg(i), {})));
    }
    waitChat([&] { return _model->rowCount() >= target; });
    _view.scrollToBottom();
    _view.viewport()->repaint();
  }

 private:
  QTemporaryDir _home;
  FakeSecureStore _secure;
  std::shared_ptr<FakePreferenceStore> _preferences = std::make_shared<FakePreferenceStore>();
  devserver::DevServer _server;
  AuthService _auth{&_secure};
  DeviceInfoService _deviceInfo;
  DatabaseService _database;
  std::unique_ptr<ApiService> _api;
  std::unique_ptr<ChatSocketService> _socket;
  std::unique_ptr<ChatProvider> _chat;
  std::unique_ptr<ChatMessageModel> _model;
  GrowingListView _view;
  QWebSocket _writer;
};

double g_rateAt100 = 0;

void runChatBench(benchmark::State& state, int history) {
  ChatBench bench(history);
  QElapsedTimer timer;
  qint64 messages = 0;
  timer.start();
  for (auto _ : state) {
    bench.batch();
    messages += kBatch;
  }
  const double rate = messages / (timer.nsecsElapsed() / 1e9);
  state.counters["messages_per_s"] = rate;
  if (history == 100) g_rateAt100 = rate;
  if (history == 10000 && g_rateAt100 > 0) {
    std::printf("chat: %.0f messages/s at 100 in the room, %.0f at 10,000: %.2f of the first\n",
                g_rateAt100, rate, rate / g_rateAt100);
  }
}

void BM_ChatAt100(benchmark::State& state) { runChatBench(state, 100); }
void BM_ChatAt10000(benchmark::State& state) { runChatBench(state, 10000); }
BENCHMARK(BM_ChatAt100)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChatAt10000)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir home;
  qputenv("HOME", home.path().toUtf8());
  qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
  QStandardPaths::setTestModeEnabled(true);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
