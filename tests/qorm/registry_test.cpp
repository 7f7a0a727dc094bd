// Type registry: stored type ids, registration rules and messages, and how values find their
// adapter.

#include <gtest/gtest.h>

#include "binary_test_util.h"
#include "qorm/registry/type_registry_impl.h"
#include "qorm/util/qorm_error.h"

namespace {

using namespace qorm;
using qorm_test::decode;
using qorm_test::encode;
using qorm_test::hex;
using qorm_test::LogCapture;
using qorm_test::toHex;

// Animal with its two subtypes lets the tests tell an exact type match from a match through a base
// class.
struct Animal : Storable {
  std::string name;
};
struct Dog : Animal {};
struct Cat : Animal {};
struct Plain {  // not a Storable
  std::int64_t n = 0;
};

// Writes the record's fields as the adapter contract lays them out: count, then index and value.
template <class T, int Id>
class NamedAdapter : public TypeAdapter<T> {
 public:
  int typeId() const override { return Id; }
  std::shared_ptr<T> read(BinaryReader& reader) const override {
    auto record = std::make_shared<T>();
    const int fields = reader.readByte();
    for (int i = 0; i < fields; ++i) {
      const int index = reader.readByte();
      // The value is read even when its index is unknown, since skipping it would leave the reader
      // in the middle of the record.
      Value value = reader.read();
      if (index == 0) record->name = value.as<std::string>();
    }
    return record;
  }
  void write(BinaryWriter& writer, const T& value) const override {
    writer.writeByte(1);
    writer.writeByte(0);
    writer.write(value.name);
  }
};

// Takes its id at run time, so one class can be registered under several ids. It writes a bare
// number with no field count, which keeps the expected bytes short.
class PlainAdapter : public TypeAdapter<Plain> {
 public:
  explicit PlainAdapter(int id = 0) : _id(id) {}
  int typeId() const override { return _id; }
  std::shared_ptr<Plain> read(BinaryReader& reader) const override {
    return std::make_shared<Plain>(Plain{reader.readInt()});
  }
  void write(BinaryWriter& writer, const Plain& value) const override { writer.writeInt(value.n); }

 private:
  int _id;
};

// Behaves just like its base but is a distinct class, which the duplicate warning and the equality
// test depend on.
class OtherPlainAdapter : public PlainAdapter {
 public:
  using PlainAdapter::PlainAdapter;
};

class AnyValueAdapter : public TypeAdapter<Value> {
 public:
  int typeId() const override { return 9; }
  Value read(BinaryReader& reader) const override { return reader.read(); }
  // Ignores its argument and writes a null, so the output shows that this adapter was chosen and
  // not what it was given.
  void write(BinaryWriter& writer, const Value& value) const override { writer.write(Value()); }
};

TEST(Registry, StoredTypeIds) {
  struct Case {
    int typeId;
    bool internal;
    int stored;
  };
  // Application ids up to 223 move up by 32 and larger ones by 96, so 223 becomes 255 and 224
  // becomes 320. Internal ids below 32 stay as they are, while 32 moves up by 224 to 256.
  const Case cases[] = {{0, false, 32},        {223, false, 255}, {224, false, 320},
                        {65439, false, 65535}, {20, true, 20},    {32, true, 256}};
  for (const auto& c : cases) {
    EXPECT_EQ(TypeRegistryImpl::calculateTypeId(c.typeId, c.internal), c.stored) << c.typeId;
  }
  // The first values outside each end of the range: 65440 + 96 would be 65536, which no longer
  // fits in 16 bits.
  for (int bad : {65440, -1}) {
    try {
      TypeRegistryImpl::calculateTypeId(bad, false);
      ADD_FAILURE() << bad;
    } catch (const QormError& e) {
      EXPECT_EQ(e.message(), "TypeId " + std::to_string(bad) +
                                 " not allowed. Type ids must be in the range 0 <= typeId <= "
                                 "65439.");
    }
  }
}

TEST(Registry, InternalTypeIds) {
  // These are the edges of the two internal ranges, 0 to 31 and 256 to 319; the next line takes
  // their neighbours, which must fall outside.
  for (int id : {0, 31, 256, 319}) EXPECT_TRUE(TypeRegistryImpl::isInternalTypeId(id)) << id;
  for (int id : {32, 255, 320, -1}) EXPECT_FALSE(TypeRegistryImpl::isInternalTypeId(id)) << id;
}

TEST(Registry, ATypeIdCanBeRegisteredOnce) {
  TypeRegistryImpl registry;
  registry.registerAdapter(PlainAdapter(5));
  try {
    registry.registerAdapter(NamedAdapter<Dog, 5>());
    ADD_FAILURE();
  } catch (const QormError& e) {
    EXPECT_EQ(e.message(), "There is already a TypeAdapter for typeId 5.");
  }
  // The lookup takes the stored id, 5 + 32 = 37. The refused registration must leave the first
  // adapter in place and add nothing for Dog.
  EXPECT_EQ(registry.findAdapterForTypeId(37)->type(), std::type_index(typeid(Plain)));
  EXPECT_EQ(registry.findAdapterForType<Dog>(), nullptr);
}

TEST(Registry, ASecondAdapterForATypeWarnsAndBothIdsStayReadable) {
  TypeRegistryImpl registry;
  registry.registerAdapter(PlainAdapter(1));
  // Created after the first registration, so that only the second one's message is counted.
  LogCapture log;
  registry.registerAdapter(OtherPlainAdapter(2));
  ASSERT_EQ(log.messages.size(), 1u);
  EXPECT_EQ(log.messages[0],
            "WARNING: OtherPlainAdapter (typeId 2) registered for type Plain, which already has "
            "the adapter PlainAdapter (typeId 1); values of Plain keep being written with "
            "PlainAdapter (typeId 1). Pass the replace flag to use OtherPlainAdapter (typeId 2) "
            "instead.");

  const auto bytes = encode(std::make_shared<Plain>(Plain{7}), &registry);
  EXPECT_EQ(bytes[0], 33) << "written with the first adapter";
  // Writing uses stored id 33 only, so the first byte is patched to 34 to reach the second adapter
  // as well.
  for (int stored : {33, 34}) {
    auto copy = bytes;
    copy[0] = static_cast<std::uint8_t>(stored);
    EXPECT_EQ(decode(copy, &registry).recordAs<Plain>()->n, 7) << stored;
  }
}

TEST(Registry, CatchAllTypesWarnButRegister) {
  TypeRegistryImpl registry;
  LogCapture log;
  registry.registerAdapter(AnyValueAdapter());
  ASSERT_EQ(log.messages.size(), 1u);
  // A search from the end that may start only at position 0 is a prefix test.
  EXPECT_EQ(log.messages[0].rfind("Registering type adapters for dynamic type must be avoided", 0),
            0u);
  EXPECT_NE(log.messages[0].find("registerAdapter<MyType>(MyTypeAdapter())"), std::string::npos);
  // It now takes every value that needs an adapter.
  EXPECT_EQ(toHex(encode(Duration{5000}, &registry)), "29 00");
}

TEST(Registry, InternalRegistrationReplacesInPlaceWithoutMessage) {
  TypeRegistryImpl registry;
  registry.registerAdapter(PlainAdapter(3), true);
  registry.registerAdapter(NamedAdapter<Dog, 4>());
  LogCapture log;
  // Internal ids may be registered again: Cat takes over id 3, and the lookup for Plain must then
  // find nothing.
  registry.registerAdapter(NamedAdapter<Cat, 3>(), true);
  EXPECT_TRUE(log.messages.empty());
  EXPECT_EQ(registry.findAdapterForTypeId(3)->type(), std::type_index(typeid(Cat)));
  EXPECT_EQ(registry.findAdapterForType<Plain>(), nullptr);
}

TEST(Registry, AnExactTypeMatchBeatsAnEarlierSubtypeMatch) {
  TypeRegistryImpl registry;
  // Animal goes first on purpose: a Dog is an Animal too, so a search that stopped at the first
  // fitting adapter would pick the wrong one.
  registry.registerAdapter(NamedAdapter<Animal, 0>());
  registry.registerAdapter(NamedAdapter<Dog, 1>());

  auto dog = std::make_shared<Dog>();
  dog->name = "Rex";
  auto cat = std::make_shared<Cat>();
  cat->name = "Tom";
  // A Dog held through its base pointer still has Dog as its run-time type.
  std::shared_ptr<Animal> dogAsAnimal = dog;
  EXPECT_EQ(encode(Value(dogAsAnimal), &registry)[0], 33);
  EXPECT_EQ(encode(Value(dog), &registry)[0], 33);
  EXPECT_EQ(encode(Value(cat), &registry)[0], 32) << "no Cat adapter: written as an Animal";

  const Value back = decode(encode(Value(dog), &registry), &registry);
  ASSERT_TRUE(back.recordAs<Dog>());
  EXPECT_EQ(back.recordAs<Dog>()->name, "Rex");
  // A decoded record can be read as its own type or as a base of it, while the sibling type yields
  // null.
  EXPECT_EQ(back.recordAs<Animal>()->name, "Rex");
  EXPECT_EQ(back.recordAs<Cat>(), nullptr);
  // Stored id 33, one field, index 0, then the text: its type byte 04, its length 3 in four
  // little-endian bytes, and "Rex".
  EXPECT_EQ(toHex(encode(Value(dog), &registry)), "21 01 00 04 03 00 00 00 52 65 78");
}

TEST(Registry, ExtendedStoredIdsUseTheEscapeByte) {
  TypeRegistryImpl registry;
  registry.registerAdapter(PlainAdapter(76), true);  // internal 76 -> stored 300
  // An id above 255 does not fit the single type byte, so 15 comes first and the id follows as two
  // little-endian bytes: 300 is 0x012C, hence 2C 01. The last eight bytes are the number 1 as a
  // little-endian double.
  EXPECT_EQ(toHex(encode(std::make_shared<Plain>(Plain{1}), &registry)),
            "15 2C 01 00 00 00 00 00 00 F0 3F");
  TypeRegistryImpl application;
  application.registerAdapter(PlainAdapter(224));  // stored 320
  const auto bytes = encode(std::make_shared<Plain>(Plain{2}), &application);
  // 320 is 0x0140, hence 40 01, followed by 2 as a double.
  EXPECT_EQ(toHex(bytes), "15 40 01 00 00 00 00 00 00 00 40");
  EXPECT_EQ(decode(bytes, &application).recordAs<Plain>()->n, 2);
}

TEST(Registry, TheStoreMakesTheStoredObjectLists) {
  // Adds no behaviour; its type alone proves that decoding went through the store's
  // createQormList().
  struct MarkedList : UnresolvedQormList {
    using UnresolvedQormList::UnresolvedQormList;
  };
  class Store : public TypeRegistryImpl {
   public:
    QormListPtr createQormList(std::string name, std::vector<Key> keys) const override {
      return std::make_shared<MarkedList>(std::move(name), std::move(keys));
    }
  };
  Store store;
  // After the type byte come a count of 1, a name of length 1 (62 is "b"), and one integer key, 5,
  // behind its kind byte 00.
  const Value back = decode(hex("0C 01 00 00 00 01 62 00 05 00 00 00"), &store);
  EXPECT_NE(dynamic_cast<MarkedList*>(back.as<QormListPtr>().get()), nullptr);
  EXPECT_EQ(back.as<QormListPtr>()->keys(), (std::vector<Key>{5}));
}

TEST(Registry, AdaptersAreEqualByClassAndTypeId) {
  EXPECT_TRUE(PlainAdapter(1) == PlainAdapter(1));
  EXPECT_FALSE(PlainAdapter(1) == PlainAdapter(2));
  EXPECT_FALSE(PlainAdapter(1) == OtherPlainAdapter(1));
  // Equal hashes for unequal adapters are allowed: the hash does not tell the two classes apart,
  // so equality has to.
  EXPECT_EQ(PlainAdapter(1).hashCode(), OtherPlainAdapter(1).hashCode());
}

}  // namespace
