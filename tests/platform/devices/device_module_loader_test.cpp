// The devices module is opened from a file at its first use: the real module from the build tree,
// and the errors of a module that is missing or is no module.

#include "platform/devices/device_module_loader.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/audio/audio_player.h"
#include "platform/audio/audio_recorder.h"
#include "platform/audio/wav_player.h"
#include "platform/bluetooth/bluetooth_printer_channel.h"
#include "platform/devices/device_module.h"
#include "platform/devices/module/qt_device_module.h"
#include "support/run_task.h"

using testing_support::runTask;

namespace {

TEST(DeviceModuleLoader, OpensTheBuiltModuleFromTheFoldersInOrder) {
  QTemporaryDir empty;
  DeviceModuleLoader loader(deviceModuleFileName(),
                            {empty.path(), QStringLiteral(ORVIK_DEVICE_MODULE_BUILD_DIR)});
  DeviceModule& module = loader.module();
  // The file's own implementation, not the one this test binary links.
  EXPECT_NE(&module, &qtDeviceModule());
  EXPECT_EQ(&loader.module(), &module);
  const std::shared_ptr<BluetoothPrinterChannel> channel = module.createBluetoothChannel();
  ASSERT_NE(channel, nullptr);
  EXPECT_EQ(channel->connectedAddress(), std::nullopt);
  // Machines differ in what they decode and play out; the calls only have to work, and without
  // any decoder no player is made (Qt's GStreamer back-end would crash making it).
  if (!module.canDecodeMedia()) {
    EXPECT_THROW(module.createPlayback({}, {}), std::runtime_error);
  }
  module.wavPlayer().hasOutputDevice();
}

TEST(DeviceModuleLoader, AModuleThatCannotBeOpenedFailsWithItsReasonEveryTime) {
  struct Case {
    const char* name;
    // What is put under the module's name; none: nothing.
    std::optional<QString> copyOf;
    QByteArray bytes;
    QString reason;
  };
  const Case cases[] = {
      {"missing", std::nullopt, {}, QStringLiteral("soubor chybí")},
      {"not a library", std::nullopt, "not an ELF file", QStringLiteral("liborvik_devices")},
      {"a library without the entry",
       QStringLiteral("/lib/x86_64-linux-gnu/libz.so.1"),
       {},
       QStringLiteral("nemá vstupní funkci orvikDeviceModule")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(deviceModuleFileName());
    if (c.copyOf) {
      if (!QFile::exists(*c.copyOf)) GTEST_SKIP() << "no " << c.copyOf->toStdString();
      ASSERT_TRUE(QFile::copy(*c.copyOf, path));
    } else if (!c.bytes.isEmpty()) {
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(c.bytes);
    }
    DeviceModuleLoader loader(deviceModuleFileName(), {folder.path()});
    QString first;
    try {
      loader.module();
      ADD_FAILURE() << "the module loaded";
    } catch (const DeviceModuleUnavailable& error) {
      first = QString::fromUtf8(error.what());
    }
    EXPECT_TRUE(first.startsWith(QStringLiteral("Modul zvuku, videa a Bluetooth (") +
                                 deviceModuleFileName() + QStringLiteral(") nejde načíst: ")))
        << first.toStdString();
    EXPECT_TRUE(first.contains(c.reason)) << first.toStdString();
    // Kept: the second call fails alike without trying again.
    EXPECT_THROW(loader.module(), DeviceModuleUnavailable);
  }
}

// This test binary has no module beside it, so every device of the process goes without: each
// says so, and the user is told once.
TEST(DeviceFactoriesWithoutTheModule, EveryDeviceFailsWithTheLoadersText) {
  ASSERT_FALSE(
      QFile::exists(QDir(QCoreApplication::applicationDirPath()).filePath(deviceModuleFileName())));
  QStringList shown;
  setModuleFailureHandler([&shown](const QString& text) { shown << text; });

  QString loaderText;
  try {
    deviceModule();
  } catch (const DeviceModuleUnavailable& error) {
    loaderText = QString::fromUtf8(error.what());
  }
  ASSERT_TRUE(loaderText.contains(deviceModuleFileName())) << loaderText.toStdString();

  const std::shared_ptr<BluetoothPrinterChannel> channel =
      BluetoothPrinterChannel::createSystemChannel();
  try {
    runTask(channel->connect(QStringLiteral("00:11:22:33:44:55")));
    ADD_FAILURE() << "the printer connected";
  } catch (const BluetoothUnavailable& error) {
    EXPECT_EQ(QString::fromUtf8(error.what()), loaderText);
  }
  EXPECT_EQ(channel->connectedAddress(), std::nullopt);

  // The player says that no sound plays here at all, not that this one sound failed.
  std::unique_ptr<AudioPlayer> player = createSystemAudioPlayer();
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      runTask(player->play(QStringLiteral("/tmp/sound.m4a"), std::nullopt));
      ADD_FAILURE() << "the sound played";
    } catch (const SoundUnavailableHere& error) {
      EXPECT_EQ(QString::fromUtf8(error.what()), loaderText);
    }
  }

  std::unique_ptr<AudioRecorder> recorder = createSystemAudioRecorder();
  EXPECT_FALSE(recorder->hasPermission());
  EXPECT_THROW(recorder->start(QDir::temp().filePath(QStringLiteral("never.m4a"))),
               DeviceModuleUnavailable);
  EXPECT_FALSE(recorder->isRecording());

  EXPECT_FALSE(WavPlayer::instance().hasOutputDevice());

  QCoreApplication::processEvents();
  EXPECT_EQ(shown, QStringList{loaderText});
  setModuleFailureHandler(nullptr);
}

}  // namespace
