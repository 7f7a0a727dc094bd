#include "services/attachments/range_media_device.h"

#include <QDeadlineTimer>
#include <QMutexLocker>
#include <QThread>
#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/network/network_module_loader.h"

namespace {

// What the reply itself may hold before the network pauses (our own buffer comes on top).
constexpr qint64 kRangeReplyBufferBytes = 256 * 1024;
// Bytes kept behind the read position: demuxers step back a little and should not cost a request.
constexpr qint64 kRangeMediaHistory = 256 * 1024;
// How long a reader on another thread waits for the next part before it gives up.
constexpr int kRangeReadWaitMs = 30000;

// "bytes <first>-<last>/<total>" gives first and total.
std::optional<std::pair<qint64, qint64>> parseContentRange(const QByteArray& header) {
  const QByteArray value = header.trimmed();
  if (!value.startsWith("bytes ")) return std::nullopt;
  const qsizetype dash = value.indexOf('-');
  const qsizetype slash = value.indexOf('/');
  if (dash < 0 || slash < dash) return std::nullopt;
  bool firstOk = false;
  bool totalOk = false;
  const qint64 first = value.mid(6, dash - 6).trimmed().toLongLong(&firstOk);
  const qint64 total = value.mid(slash + 1).trimmed().toLongLong(&totalOk);
  if (!firstOk || !totalOk || first < 0 || total < 0) return std::nullopt;
  return std::make_pair(first, total);
}

}  // namespace

RangeMediaDevice::RangeMediaDevice(MediaRequest request, QObject* parent)
    : QIODevice(parent), _mediaRequest(std::move(request)) {}

RangeMediaDevice::~RangeMediaDevice() {
  _reply.reset();
  QMutexLocker lock(&_mutex);
  _failure = QStringLiteral("closed");
  _arrived.wakeAll();
}

void RangeMediaDevice::start() {
  if (!isOpen()) QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
  int generation = 0;
  {
    QMutexLocker lock(&_mutex);
    generation = _generation;
  }
  _request(0, generation);
}

void RangeMediaDevice::interrupt() {
  QMutexLocker lock(&_mutex);
  _interrupted = true;
  if (_failure.isEmpty()) _failure = QStringLiteral("interrupted");
  _arrived.wakeAll();
}

int RangeMediaDevice::requestCount() const {
  QMutexLocker lock(&_mutex);
  return _requests;
}

qint64 RangeMediaDevice::size() const {
  QMutexLocker lock(&_mutex);
  return std::max<qint64>(_size, 0);
}

bool RangeMediaDevice::atEnd() const {
  QMutexLocker lock(&_mutex);
  return _size >= 0 && _position >= _size;
}

qint64 RangeMediaDevice::bytesAvailable() const {
  QMutexLocker lock(&_mutex);
  return std::max<qint64>(_bufferStart + _buffer.size() - _position, 0);
}

void RangeMediaDevice::_dropReply() { _reply.reset(); }

void RangeMediaDevice::close() {
  _dropReply();
  {
    QMutexLocker lock(&_mutex);
    _failure = QStringLiteral("closed");
    _arrived.wakeAll();
  }
  QIODevice::close();
}

bool RangeMediaDevice::seek(qint64 pos) {
  if (pos < 0) return false;
  bool needRequest = false;
  int generation = 0;
  {
    QMutexLocker lock(&_mutex);
    if (_interrupted) return false;
    const qint64 end = _bufferStart + _buffer.size();
    const bool buffered =
        _failure.isEmpty() && pos >= _bufferStart && (pos < end || (pos == end && !_ended));
    _position = pos;
    if (!buffered) {
      // The part before the position is of no use; the answer from there replaces it.
      _bufferStart = pos;
      _buffer.clear();
      _skip = 0;
      _ended = false;
      _headSeen = false;
      _failure.clear();
      generation = ++_generation;
      needRequest = true;
    }
  }
  QIODevice::seek(pos);
  if (needRequest) {
    if (QThread::currentThread() == thread()) {
      _request(pos, generation);
    } else {
      QMetaObject::invokeMethod(
          this, [this, pos, generation] { _request(pos, generation); }, Qt::QueuedConnection);
    }
  }
  return true;
}

void RangeMediaDevice::_request(qint64 from, int generation) {
  {
    QMutexLocker lock(&_mutex);
    if (generation != _generation) return;  // a later seek asks for its own part
    ++_requests;
  }
  _dropReply();
  net::Request request;
  request.url = _mediaRequest.url;
  for (const auto& [name, value] : _mediaRequest.headers) request.headers.append({name, value});
  request.headers.append({"Range", "bytes=" + QByteArray::number(from) + '-'});
  // A redirect is not followed: the header must not reach another address.
  request.followRedirects = false;
  request.readBufferSize = kRangeReplyBufferBytes;
  try {
    if (!_network) _network = networkModule().createNetwork();
  } catch (const std::exception& error) {
    _fail(QString::fromUtf8(error.what()));
    return;
  }
  // The events name the reply they belong to: a later request's reply replaces it.
  auto reply = std::make_shared<net::Reply*>(nullptr);
  net::Reply::Events events;
  events.metaData = [this, reply] { _onHead(*reply); };
  events.readyRead = [this] { _pull(); };
  events.finished = [this, reply] { _onFinished(*reply); };
  _reply = _network->send(std::move(request), std::move(events));
  *reply = _reply.get();
  _replyGeneration = generation;
}

bool RangeMediaDevice::_current(const net::Reply* reply) const {
  return reply && reply == _reply.get() && _replyGeneration == _generation;
}

void RangeMediaDevice::_onHead(net::Reply* reply) {
  if (!reply) return;
  const int status = reply->status();
  if (status == 0) return;  // no head yet
  QString failure;
  {
    QMutexLocker lock(&_mutex);
    if (!_current(reply) || _headSeen) return;
    _headSeen = true;
    const qint64 from = _bufferStart + _buffer.size();
    if (status == 206) {
      const auto range = parseContentRange(reply->header("Content-Range"));
      if (!range || range->first != from) {
        failure = QStringLiteral("unexpected Content-Range");
      } else {
        _size = range->second;
      }
    } else if (status == 200) {
      bool ok = false;
      const qint64 length = reply->header("Content-Length").trimmed().toLongLong(&ok);
      if (!ok || length < 0) {
        failure = QStringLiteral("no file size");
      } else {
        _size = length;
        _skip = from;  // the whole file: drop what comes before the position
      }
    } else if (status == 416 && _size >= 0 && from >= _size) {
      _ended = true;  // a seek to the end: nothing left to read
      _arrived.wakeAll();
    } else {
      failure = QStringLiteral("HTTP %1").arg(status);
    }
  }
  if (!failure.isEmpty()) {
    _fail(failure);
    return;
  }
  if (!_announced) {
    _announced = true;
    emit ready();
  }
}

void RangeMediaDevice::_pull() {
  net::Reply* reply = _reply.get();
  if (!reply) return;
  _onHead(reply);
  bool grew = false;
  {
    QMutexLocker lock(&_mutex);
    _pullQueued = false;
    if (!_current(reply) || !_headSeen || !_failure.isEmpty()) return;
    while (reply->bytesAvailable() > 0 && _buffer.size() < kRangeMediaBufferLimit) {
      const qint64 room = kRangeMediaBufferLimit - _buffer.size() + _skip;
      QByteArray chunk = reply->read(std::min(reply->bytesAvailable(), room));
      if (chunk.isEmpty()) break;
      if (_skip > 0) {
        const qint64 dropped = std::min<qint64>(_skip, chunk.size());
        chunk.remove(0, dropped);
        _skip -= dropped;
      }
      grew = grew || !chunk.isEmpty();
      _buffer.append(chunk);
    }
    if (reply->isFinished() && reply->bytesAvailable() == 0 &&
        reply->error() == net::ReplyError::none) {
      _ended = true;
    }
    if (grew || _ended) _arrived.wakeAll();
  }
  if (grew) emit readyRead();
}

void RangeMediaDevice::_schedulePull() {
  // Called with _mutex held; the reply is read on this object's thread only.
  if (_pullQueued || _ended || !_failure.isEmpty()) return;
  if (_buffer.size() > kRangeMediaBufferLimit / 2) return;
  _pullQueued = true;
  QMetaObject::invokeMethod(
      this, [this] { _pull(); }, Qt::QueuedConnection);
}

void RangeMediaDevice::_onFinished(net::Reply* reply) {
  {
    QMutexLocker lock(&_mutex);
    if (!_current(reply)) return;
  }
  _pull();
  bool headSeen = false;
  {
    QMutexLocker lock(&_mutex);
    // A reader may have closed the device or sought elsewhere while the last part was read.
    if (!_current(reply)) return;
    headSeen = _headSeen;
  }
  if (!headSeen) {
    _fail(reply->errorString());
  } else if (reply->error() != net::ReplyError::none && !reply->errorIsOfStatus()) {
    // The connection broke mid-file (an error status was already handled with the head).
    _fail(reply->errorString());
  }
}

void RangeMediaDevice::_fail(const QString& text) {
  {
    QMutexLocker lock(&_mutex);
    if (_failure.isEmpty()) _failure = text;
    _arrived.wakeAll();
  }
  setErrorString(text);
  if (!_announced) {
    _announced = true;
    emit failed(text);
  }
}

qint64 RangeMediaDevice::readData(char* data, qint64 maxSize) {
  const bool ownThread = QThread::currentThread() == thread();
  QDeadlineTimer deadline(kRangeReadWaitMs);
  QMutexLocker lock(&_mutex);
  for (;;) {
    if (_size >= 0 && _position >= _size) return 0;
    if (!_failure.isEmpty()) return -1;
    const qint64 offset = _position - _bufferStart;
    const qint64 available = _buffer.size() - offset;
    if (offset >= 0 && available > 0) {
      const qint64 count = std::min(maxSize, available);
      std::memcpy(data, _buffer.constData() + offset, size_t(count));
      _position += count;
      if (const qint64 behind = _position - _bufferStart; behind > kRangeMediaHistory) {
        _buffer.remove(0, behind - kRangeMediaHistory);
        _bufferStart += behind - kRangeMediaHistory;
      }
      _schedulePull();
      return count;
    }
    if (_ended) {
      _failure = QStringLiteral("the answer ended before the file did");
      return -1;
    }
    _schedulePull();
    // On this thread the data can only come after we return; elsewhere it is worth the wait.
    if (ownThread) return 0;
    if (!_arrived.wait(&_mutex, deadline)) {
      _failure = QStringLiteral("no data");
      return -1;
    }
  }
}
