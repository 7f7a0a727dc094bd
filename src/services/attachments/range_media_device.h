#pragma once
// A seekable, read-only device over one media file of the server, read through HTTP byte ranges.
// A player that cannot send request headers itself takes it as its source device, so the bearer
// token travels as a header (buildMediaRequest: only to the current server) and never in the URL.
//
// start() opens the device and asks for "bytes=0-"; `ready` follows once the answer's head gives
// the file's size, `failed` (with a text to show) for a failed request, an error status or an
// answer without a size. Signals rather than a wait, so that an owner destroyed meanwhile is simply
// never called. After `ready`:
// - reads are served from a buffer that the network fills on this object's thread. A read on this
//   thread never waits: it gives 0 bytes while the next part is on its way, and readyRead follows
//   when it arrives. A read from another thread (a player's demuxer) waits for the data.
// - a seek outside the buffered part drops the buffer and asks for "bytes=<pos>-". A server that
//   answers 200 (the whole file) instead of 206 is read on and skipped up to the position.
// - the buffer holds about kRangeMediaBufferLimit bytes; the network pauses while it is full.
// Reads and seeks may come from another thread; requests are made only on this object's thread.

#include <QByteArray>
#include <QIODevice>
#include <QMutex>
#include <QPointer>
#include <QWaitCondition>
#include <memory>

#include "config/media_request.h"

namespace net {
class Network;
class Reply;
}  // namespace net

inline constexpr qint64 kRangeMediaBufferLimit = 4 * 1024 * 1024;

class RangeMediaDevice : public QIODevice {
  Q_OBJECT
 public:
  explicit RangeMediaDevice(MediaRequest request, QObject* parent = nullptr);
  ~RangeMediaDevice() override;

  void start();

  bool isSequential() const override { return false; }
  qint64 size() const override;
  bool seek(qint64 pos) override;
  bool atEnd() const override;
  qint64 bytesAvailable() const override;
  void close() override;

  // Ends every read, waiting or later, with an error. A player whose thread may be waiting in a
  // read for data that only this thread can deliver is stopped after this, not before.
  void interrupt();

  // Requests made so far.
  int requestCount() const;

 signals:
  void ready();
  void failed(const QString& error);

 protected:
  qint64 readData(char* data, qint64 maxSize) override;
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  void _request(qint64 from, int generation);
  bool _current(const net::Reply* reply) const;
  void _onHead(net::Reply* reply);
  void _pull();
  void _schedulePull();
  void _onFinished(net::Reply* reply);
  // Drops the current request: no event of it comes after.
  void _dropReply();
  void _fail(const QString& text);

  MediaRequest _mediaRequest;
  std::unique_ptr<net::Network> _network;  // made at the first request
  std::unique_ptr<net::Reply> _reply;      // this thread only
  int _replyGeneration = -1;               // the seek generation _reply was asked for

  mutable QMutex _mutex;  // guards everything below
  QWaitCondition _arrived;
  qint64 _size = -1;
  qint64 _position = 0;     // where the next read starts
  qint64 _bufferStart = 0;  // file position of _buffer's first byte
  QByteArray _buffer;
  qint64 _skip = 0;         // bytes of a whole-file answer still to drop before _bufferStart
  bool _headSeen = false;   // the current answer's head has been read
  bool _ended = false;      // the current answer has delivered its last byte
  bool _announced = false;  // ready or failed has been emitted
  int _generation = 0;      // bumped by each seek that needs a new request
  QString _failure;
  int _requests = 0;
  bool _pullQueued = false;
  bool _interrupted = false;
};
