/*
 * Drives the printer settings card through its visible fields and buttons, with a fake preference
 * store and a fake Bluetooth channel behind it. A click goes from the card to the provider and
 * from there to the store, and the tests check the result at each end: labels and snack bar,
 * provider getters, stored values. Saving is asynchronous, so most checks wait for a condition
 * first. The fakes can hold or refuse their work, which lets a test look at the card halfway
 * through a save or a search.
 */
#include "widgets/settings/settings_printer_card.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/bluetooth/fake_bluetooth_printer_channel.h"
#include "platform/preferences/fake_preference_store.h"
#include "providers/printer_settings_provider.h"
#include "support/run_task.h"
#include "support/wait_until.h"
#include "widgets/common/modal_overlay.h"
#include "widgets/common/snack_bar.h"

using testing_support::runTask;
using testing_support::waitFor;

namespace {

class SettingsPrinterCardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(700, 600);
    // The layout installs itself on the window; `makeCard` relies on it through `window.layout()`.
    new QVBoxLayout(&window);
    // Settings are loaded before a card is built, so its fields start from the provider's loaded
    // values.
    runTask(provider.ensureLoaded());
  }

  // The window is the card's parent and so owns it; a test deletes the card itself only to close
  // it early.
  SettingsPrinterCard* makeCard() {
    auto* card = new SettingsPrinterCard(QStringLiteral("Tiskárny"), &provider, channel, &window);
    window.layout()->addWidget(card);
    window.show();
    QApplication::processEvents();
    return card;
  }

  // `isVisibleTo` leaves out labels that are hidden within `root`, so a text counts only if the
  // user could see it.
  static QStringList texts(QWidget* root) {
    QStringList out;
    for (QLabel* label : root->findChildren<QLabel*>()) {
      if (label->isVisibleTo(root)) out << label->text();
    }
    return out;
  }
  static QToolButton* tool(QWidget* root, const QString& tooltip) {
    for (QToolButton* b : root->findChildren<QToolButton*>()) {
      if (b->toolTip() == tooltip) return b;
    }
    return nullptr;
  }
  static QPushButton* button(QWidget* root, const QString& text) {
    for (QPushButton* b : root->findChildren<QPushButton*>()) {
      if (b->text() == text) return b;
    }
    return nullptr;
  }
  // An empty string means no snack bar is up, which the tests use to check that nothing has been
  // said.
  QString snackText() {
    SnackBar* bar = SnackBarHost::of(&window)->current();
    return bar ? bar->text() : QString();
  }

  QWidget window;
  // Shared with the provider, so a test can hold or fail its writes and read what was stored. It
  // is declared before the provider, which is initialised from it.
  std::shared_ptr<FakePreferenceStore> store = std::make_shared<FakePreferenceStore>();
  PrinterSettingsProvider provider{store};
  std::shared_ptr<FakeBluetoothPrinterChannel> channel =
      std::make_shared<FakeBluetoothPrinterChannel>();
};

TEST_F(SettingsPrinterCardTest, SavingTheLabelPrinter) {
  SettingsPrinterCard* card = makeCard();
  EXPECT_TRUE(texts(card).contains(QStringLiteral("Tiskárny")));
  // Neither printer is configured at first, so the text stands there twice.
  EXPECT_EQ(texts(card).count(QStringLiteral("Nepřipojeno")), 2);
  auto fields = card->findChildren<QLineEdit*>();
  ASSERT_EQ(fields.size(), 2);
  EXPECT_EQ(fields[1]->text(), QStringLiteral("9100"));

  // The spaces around the address are to be trimmed, and the empty port falls back to 9100.
  fields[0]->setText(QStringLiteral("  10.0.0.7 "));
  fields[1]->setText(QString());
  button(card, QStringLiteral("Uložit"))->click();
  ASSERT_TRUE(waitFor([&] { return provider.labelPrinterHost() == QStringLiteral("10.0.0.7"); }));
  EXPECT_EQ(provider.labelPrinterPort(), 9100);
  EXPECT_EQ(snackText(), QStringLiteral("Nastavení štítkové tiskárny uloženo"));
  ASSERT_TRUE(waitFor([&] { return texts(card).contains(QStringLiteral("10.0.0.7:9100")); }));

  // Enter in the port field saves too; an empty address unconfigures the printer.
  fields[0]->setText(QString());
  fields[1]->setText(QStringLiteral("6101"));
  QTest::keyClick(fields[1], Qt::Key_Return);
  // 6101 differs from the port saved before, so seeing it proves that this second save went
  // through.
  ASSERT_TRUE(waitFor([&] { return provider.labelPrinterPort() == 6101; }));
  EXPECT_EQ(provider.labelPrinterHost(), QString());
  // The port is kept without an address, yet the printer counts as not connected: the address
  // alone decides.
  ASSERT_TRUE(waitFor([&] { return texts(card).count(QStringLiteral("Nepřipojeno")) == 2; }));

  // The type is stored by the click itself, with no press of the save button.
  button(card, QStringLiteral("Zebra (ZPL)"))->click();
  ASSERT_TRUE(waitFor([&] { return provider.labelPrinterType() == LabelPrinterType::zebra; }));
  EXPECT_EQ(store->values().value("printer_label_type"), QStringLiteral("zebra"));
}

TEST_F(SettingsPrinterCardTest, SavedIsSaidOnlyOnceTheStoreHasTheValues) {
  SettingsPrinterCard* card = makeCard();
  auto fields = card->findChildren<QLineEdit*>();
  ASSERT_EQ(fields.size(), 2);

  store->holdWrites(true);
  fields[0]->setText(QStringLiteral("10.0.0.7"));
  fields[1]->setText(QStringLiteral("6101"));
  button(card, QStringLiteral("Uložit"))->click();
  QApplication::processEvents();
  // Address and port are two separate writes, both started and neither finished.
  EXPECT_EQ(store->pendingWrites(), 2);
  EXPECT_EQ(snackText(), QString()) << "nothing is stored yet";
  store->releaseWrites();
  ASSERT_TRUE(waitFor([&] { return !snackText().isEmpty(); }));
  EXPECT_EQ(snackText(), QStringLiteral("Nastavení štítkové tiskárny uloženo"));
  EXPECT_EQ(store->values().value("printer_label_host"), QStringLiteral("10.0.0.7"));
  EXPECT_EQ(store->values().value("printer_label_port").toLongLong(), 6101);

  // A store that refuses: the card says so, never "saved".
  SnackBarHost::of(&window)->hideCurrent();
  store->holdWrites(false);
  store->setFailWrites(true);
  fields[0]->setText(QStringLiteral("10.0.0.8"));
  button(card, QStringLiteral("Uložit"))->click();
  // The earlier message was hidden above, so any text found now belongs to the refused save.
  ASSERT_TRUE(waitFor([&] { return !snackText().isEmpty(); }));
  EXPECT_TRUE(
      snackText().startsWith(QStringLiteral("Nastavení štítkové tiskárny se nepodařilo uložit: ")))
      << snackText().toStdString();
  EXPECT_EQ(store->values().value("printer_label_host"), QStringLiteral("10.0.0.7"));
}

TEST_F(SettingsPrinterCardTest, ChoosingAndRemovingTheReceiptPrinter) {
  SettingsPrinterCard* card = makeCard();
  // With no receipt printer chosen there is nothing to remove, so the button is hidden.
  EXPECT_FALSE(tool(card, QStringLiteral("Odebrat tiskárnu"))->isVisible());

  // No paired device: a notice, nothing chosen.
  tool(card, QStringLiteral("Hledat BT tiskárny"))->click();
  ASSERT_TRUE(waitFor([&] { return !card->isSearching(); }));
  EXPECT_EQ(snackText(), QStringLiteral("Žádné spárované BT zařízení nenalezeno"));

  channel->devices = {{QStringLiteral("Pokladna"), QStringLiteral("AA:01")},
                      {QStringLiteral("Sklad"), QStringLiteral("BB:02")}};
  tool(card, QStringLiteral("Hledat BT tiskárny"))->click();
  ModalOverlay* dialog = nullptr;
  // The lambda also assigns `dialog`, so the pointer is set once the wait succeeds.
  ASSERT_TRUE(waitFor([&] { return (dialog = ModalOverlay::topmost(&window)) != nullptr; }));
  const QStringList shown = texts(dialog);
  EXPECT_TRUE(shown.contains(QStringLiteral("Vybrat tiskárnu")));
  EXPECT_LT(shown.indexOf(QStringLiteral("Pokladna")), shown.indexOf(QStringLiteral("Sklad")));
  auto entries = dialog->findChildren<QPushButton*>(QStringLiteral("printerEntry"));
  ASSERT_EQ(entries.size(), 2);
  // Entries follow the order of the paired devices, so index 1 is Sklad with BB:02.
  entries[1]->click();
  ASSERT_TRUE(waitFor([&] { return provider.receiptPrinterAddress() == QStringLiteral("BB:02"); }));
  ASSERT_TRUE(waitFor([&] { return !card->isSearching(); }));
  EXPECT_TRUE(texts(card).contains(QStringLiteral("BB:02")));
  // Choosing a printer only stores its address; no connection is opened.
  EXPECT_TRUE(channel->calls.filter(QStringLiteral("connect")).isEmpty());

  tool(card, QStringLiteral("Odebrat tiskárnu"))->click();
  ASSERT_TRUE(waitFor([&] { return !provider.isReceiptConfigured(); }));
  // Removal deletes the key instead of storing an empty address.
  EXPECT_FALSE(store->values().contains("printer_receipt_bt_address"));

  // The channel now fails the listing itself, and the exception's text ends up after the card's
  // own prefix in the snack bar.
  channel->pairedDevicesError =
      std::make_exception_ptr(BluetoothUnavailable("Bluetooth není k dispozici"));
  tool(card, QStringLiteral("Hledat BT tiskárny"))->click();
  ASSERT_TRUE(waitFor([&] { return !card->isSearching(); }));
  EXPECT_EQ(snackText(), QStringLiteral("Chyba BT skenování: Bluetooth není k dispozici"));
}

TEST_F(SettingsPrinterCardTest, ClosedDuringTheSearchTouchesNothing) {
  QPointer<SettingsPrinterCard> card = makeCard();
  // Keeps the device listing unanswered, so the card is still searching when it is deleted.
  channel->hold = true;
  channel->devices = {{QStringLiteral("Pokladna"), QStringLiteral("AA:01")}};
  tool(card, QStringLiteral("Hledat BT tiskárny"))->click();
  ASSERT_TRUE(waitFor([&] { return card->isSearching(); }));
  delete card.data();
  channel->release();
  // Gives the released search time to resume. With one device paired it would otherwise open the
  // selection dialog, so finding none shows that it stopped once the card was gone.
  QTest::qWait(50);
  EXPECT_EQ(ModalOverlay::topmost(&window), nullptr);
  EXPECT_EQ(provider.receiptPrinterAddress(), std::nullopt);
  EXPECT_EQ(snackText(), QString());
}

}  // namespace
