/*
 * Checks how printer settings pass between a preference store and the provider that holds them in
 * memory. Loading reads the stored values one after another and falls back to defaults, and a
 * reader that needs the real values awaits ensureLoaded first. Setters change the memory at once,
 * then write to the store, and notify only when the write has succeeded. Two stores with delayed
 * reads stretch the load, so the tests can look at the provider, or set values, while it is still
 * under way.
 */
#include "providers/printer_settings_provider.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroSignal>

#include "platform/preferences/fake_preference_store.h"
#include "support/run_task.h"
#include "support/wait_until.h"

using testing_support::runTask;
using testing_support::waitUntil;

namespace {

class PrinterSettingsProviderTest : public ::testing::Test {
 protected:
  // The counter is connected before the load and shared by all providers made here, so a test sets
  // it to 0 before it counts the notifications of a setter.
  std::unique_ptr<PrinterSettingsProvider> makeProvider() {
    auto provider = std::make_unique<PrinterSettingsProvider>(store);
    QObject::connect(provider.get(), &ChangeNotifier::changed, [this] { ++notifications; });
    runTask(provider->ensureLoaded());
    return provider;
  }

  // Every provider made by the helper reads this same store, so values placed here are seen by the
  // next one made.
  std::shared_ptr<FakePreferenceStore> store = std::make_shared<FakePreferenceStore>();
  int notifications = 0;
};

TEST_F(PrinterSettingsProviderTest, LoadsStoredValuesAndDefaults) {
  auto fresh = makeProvider();
  EXPECT_EQ(fresh->receiptPrinterAddress(), std::nullopt);
  EXPECT_EQ(fresh->labelPrinterType(), LabelPrinterType::datamax);
  EXPECT_EQ(fresh->labelPrinterHost(), QString());
  // The port has a default but the host has none, so a default port alone does not make the label
  // printer configured.
  EXPECT_EQ(fresh->labelPrinterPort(), 9100);
  EXPECT_FALSE(fresh->isReceiptConfigured());
  EXPECT_FALSE(fresh->isLabelConfigured());

  struct TypeCase {
    const char* stored;
    LabelPrinterType type;
  };
  // The stored name is matched exactly: "Zebra" with a capital is not recognised and gives the
  // default, datamax.
  for (const TypeCase& c :
       {TypeCase{"zebra", LabelPrinterType::zebra}, TypeCase{"Zebra", LabelPrinterType::datamax},
        TypeCase{"datamax", LabelPrinterType::datamax}}) {
    store->values()["printer_label_type"] = QString::fromUtf8(c.stored);
    EXPECT_EQ(makeProvider()->labelPrinterType(), c.type) << c.stored;
  }

  store->values()["printer_receipt_bt_address"] = QStringLiteral("AA:BB");
  store->values()["printer_label_host"] = QStringLiteral("10.0.0.5");
  // The port is stored as an integer, not as text, because it is read through getInt.
  store->values()["printer_label_port"] = qint64(6101);
  auto stored = makeProvider();
  EXPECT_EQ(stored->receiptPrinterAddress(), QStringLiteral("AA:BB"));
  EXPECT_EQ(stored->labelPrinterHost(), QStringLiteral("10.0.0.5"));
  EXPECT_EQ(stored->labelPrinterPort(), 6101);
  EXPECT_TRUE(stored->isReceiptConfigured());
  EXPECT_TRUE(stored->isLabelConfigured());
}

// What a first reader waits on (the print actions' own waits are tested with their screens).
TEST_F(PrinterSettingsProviderTest, EnsureLoadedEndsOnceTheStoredValuesAreIn) {
  // A store that answers later: the load is still under way when the first reader looks.
  class SlowStore : public FakePreferenceStore {
   public:
    // Waits first and reads afterwards. Only text reads are delayed; the port, read through
    // getInt, answers without a release.
    QCoro::Task<std::optional<QString>> getString(QString key) override {
      co_await qCoro(this, &FakePreferenceStore::writesReleased);
      co_return co_await FakePreferenceStore::getString(key);
    }
  };
  auto slow = std::make_shared<SlowStore>();
  slow->values()["printer_label_host"] = QStringLiteral("10.0.0.5");
  PrinterSettingsProvider provider(slow);
  EXPECT_FALSE(provider.isLoaded());
  // The host is in the store already, yet the printer counts as not configured: whoever asks
  // without waiting for the load gets the unset state.
  EXPECT_FALSE(provider.isLabelConfigured());
  bool checked = false;
  bool configured = false;
  // A coroutine lambda reaches its captures through the lambda object, so it is kept in a named
  // variable that outlives the running task.
  auto firstReader = [&]() -> QCoro::Task<void> {
    co_await provider.ensureLoaded();
    configured = provider.isLabelConfigured();
    checked = true;
  };
  QCoro::Task<void> reading = firstReader();
  // The reads come one after another, each waiting for a release: release until the reader is done.
  ASSERT_TRUE(waitUntil([&] {
    slow->releaseWrites();
    return checked;
  }));
  EXPECT_TRUE(configured);
}

TEST_F(PrinterSettingsProviderTest, ValuesSetDuringTheLoadWin) {
  // Each read takes the stored value when asked and answers only when released, so what the load
  // reads is older than what a setter stores meanwhile.
  class StaleReadStore : public FakePreferenceStore {
   public:
    // The value is taken before the wait. With the two lines swapped, the load would read what the
    // setters had stored, and the test would pass even if the load overwrote newer values.
    QCoro::Task<std::optional<QString>> getString(QString key) override {
      std::optional<QString> value = co_await FakePreferenceStore::getString(key);
      co_await qCoro(this, &FakePreferenceStore::writesReleased);
      co_return value;
    }
    QCoro::Task<std::optional<qint64>> getInt(QString key) override {
      std::optional<qint64> value = co_await FakePreferenceStore::getInt(key);
      co_await qCoro(this, &FakePreferenceStore::writesReleased);
      co_return value;
    }
  };
  auto stale = std::make_shared<StaleReadStore>();
  stale->values()["printer_receipt_bt_address"] = QStringLiteral("AA:BB");
  stale->values()["printer_label_type"] = QStringLiteral("zebra");
  stale->values()["printer_label_host"] = QStringLiteral("10.0.0.5");
  stale->values()["printer_label_port"] = qint64(6101);
  PrinterSettingsProvider provider(stale);

  // The setters finish without a release, because this store delays only its reads.
  runTask(provider.setReceiptPrinterAddress(std::nullopt));
  runTask(provider.setLabelPrinterHost(QStringLiteral("192.168.1.50")));
  runTask(provider.setLabelPrinterPort(9200));
  // Makes sure the setters really ran during the load; with the load already over, the checks
  // below would prove nothing.
  ASSERT_FALSE(provider.isLoaded());
  ASSERT_TRUE(waitUntil([&] {
    stale->releaseWrites();
    return provider.isLoaded();
  }));

  // Setting no address is a set value too, so the older "AA:BB" from the load must not come back.
  EXPECT_EQ(provider.receiptPrinterAddress(), std::nullopt);
  EXPECT_EQ(provider.labelPrinterHost(), QStringLiteral("192.168.1.50"));
  EXPECT_EQ(provider.labelPrinterPort(), 9200);
  // What nobody set comes from the store.
  EXPECT_EQ(provider.labelPrinterType(), LabelPrinterType::zebra);
  // The load must not write its older values back to the store either.
  EXPECT_FALSE(stale->values().contains("printer_receipt_bt_address"));
  EXPECT_EQ(stale->values().value("printer_label_host"), QStringLiteral("192.168.1.50"));
  EXPECT_EQ(stale->values().value("printer_label_port").toLongLong(), 9200);
}

TEST_F(PrinterSettingsProviderTest, SettersWriteThenNotify) {
  auto provider = makeProvider();
  store->holdWrites(true);
  notifications = 0;
  // The setter runs up to the held write and stops there. The task is kept so that it can go on
  // after the release.
  QCoro::Task<void> setting = provider->setLabelPrinterHost(QStringLiteral("192.168.1.50"));
  // In memory at once, notified only after the store has the value.
  EXPECT_EQ(provider->labelPrinterHost(), QStringLiteral("192.168.1.50"));
  EXPECT_EQ(notifications, 0);
  EXPECT_FALSE(store->values().contains("printer_label_host"));
  store->releaseWrites();
  ASSERT_TRUE(waitUntil([&] { return notifications == 1; }));
  EXPECT_EQ(store->values().value("printer_label_host"), QStringLiteral("192.168.1.50"));
  // Writes must pass at once again, since nothing releases them for the setters run to their end
  // below.
  store->holdWrites(false);

  runTask(provider->setLabelPrinterPort(9200));
  runTask(provider->setLabelPrinterType(LabelPrinterType::zebra));
  runTask(provider->setReceiptPrinterAddress(QStringLiteral("11:22")));
  EXPECT_EQ(store->values().value("printer_label_port").toLongLong(), 9200);
  EXPECT_EQ(store->values().value("printer_label_type"), QStringLiteral("zebra"));
  EXPECT_EQ(store->values().value("printer_receipt_bt_address"), QStringLiteral("11:22"));
  // One notification from the host and one from each of the three setters after it: 1 + 3 = 4.
  EXPECT_EQ(notifications, 4);

  // No address removes the key instead of storing an empty text.
  for (const std::optional<QString>& none : {std::optional<QString>(), std::optional(QString())}) {
    // An address is stored again in each round, so both the missing and the empty value have a key
    // to remove.
    runTask(provider->setReceiptPrinterAddress(QStringLiteral("11:22")));
    runTask(provider->setReceiptPrinterAddress(none));
    EXPECT_FALSE(store->values().contains("printer_receipt_bt_address"));
    EXPECT_FALSE(provider->isReceiptConfigured());
  }

  // A failed write reaches the caller; the value in memory has changed, nobody is notified.
  store->setFailWrites(true);
  notifications = 0;
  EXPECT_THROW(runTask(provider->setLabelPrinterPort(1234)), PreferenceWriteError);
  // The memory is not rolled back: after the failure it holds 1234 while the store does not, so
  // the caller has to deal with the exception.
  EXPECT_EQ(provider->labelPrinterPort(), 1234);
  EXPECT_EQ(notifications, 0);
}

}  // namespace
