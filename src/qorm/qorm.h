// The box database engine, as the application uses it: the store object Qorm(), typed boxes,
// stored objects and lists, type adapters with the value reader and writer, and the errors.
//
//   qorm::Qorm().init(directory);
//   qorm::Qorm().registerAdapter(CamperAdapter());
//   auto campers = qorm::Qorm().openBox<Camper>("campers");   // returns once the file is loaded
//   campers->put(7, camper);                                   // returns once written, or throws
//   std::shared_ptr<Camper> c = campers->get(7);
//   auto meta = qorm::Qorm().openBox<qorm::Value>("metadata"); // untyped
//
// Everything runs on one thread. Change events (Box::watch) are delivered after the operation
// that caused them returns; an event loop can take over their delivery through
// DeferredQueue::instance().setScheduler.
#pragma once

#include "qorm/binary/binary_reader.h"
#include "qorm/binary/binary_writer.h"
#include "qorm/binary/builtin_types.h"
#include "qorm/binary/key.h"
#include "qorm/binary/value.h"
#include "qorm/box/box.h"
#include "qorm/box/change_notifier.h"
#include "qorm/box/deferred_queue.h"
#include "qorm/box/qorm_impl.h"
#include "qorm/io/file_system.h"
#include "qorm/object/qorm_list.h"
#include "qorm/object/qorm_object.h"
#include "qorm/registry/type_adapter.h"
#include "qorm/registry/type_registry_impl.h"
#include "qorm/util/logger.h"
#include "qorm/util/qorm_error.h"
