// Box files written for a fixed set of records, compared byte for byte with the files in golden/.
// QORM_WRITE_GOLDEN=1 rewrites them (after a deliberate change of the format).
#include <gtest/gtest.h>

#include <cstdlib>

#include "qorm_test_support.h"

namespace qorm::test {
namespace {

using Writer = std::function<void(QormImpl&)>;

// A record whose type id is past what one type byte holds, so its id is written escaped.
struct Tag {
  // The label is the whole payload, so a label passed to tag() is what labelOf must give back
  // after a round trip.
  std::string label;
};
// write emits one string and read takes one string, so the two have to change together; any change
// to them also changes the bytes of nested_records.
class TagAdapter : public TypeAdapter<Tag> {
 public:
  int typeId() const override { return 300; }  // stored as 332
  std::shared_ptr<Tag> read(BinaryReader& reader) const override {
    return std::make_shared<Tag>(Tag{reader.readString()});
  }
  void write(BinaryWriter& writer, const Tag& tag) const override { writer.writeString(tag.label); }
};

Value tag(std::string label) { return Value(std::make_shared<Tag>(Tag{std::move(label)})); }
// Reads back what tag() built, so the value passed in has to hold a Tag.
std::string labelOf(const Value& value) { return value.recordAs<Tag>()->label; }

struct Golden {
  // Serves as the box name, the name of the written file and the name of the file in golden/. It
  // must equal the name the writer passes to openBox, or the tests look for the wrong file.
  const char* name;
  Writer write;
};

// The table is built on the first call and shared by both tests. A new entry needs a rewriting run
// first, since both tests expect its file in golden/.
const std::vector<Golden>& goldens() {
  static const std::vector<Golden> all = {
      {"value_kinds",
       [](QormImpl& store) {
         // Keys 0 to 20 plus 4294967295, the largest unsigned 32-bit number, make the 22 entries
         // counted when the file is reopened.
         auto box = store.openBox<Value>("value_kinds");
         box->putAll({
             {0, Value()},
             {1, Value(5)},
             {2, Value(2.5)},
             {3, Value(true)},
             {4, Value("Tábor ☀")},
             {5, Value(Bytes{0, 1, 254, 255})},
             {6, Value(IntList{1, -2, 3})},
             {7, Value(DoubleList{0.5, -1.25})},
             {8, Value(BoolList{true, false})},
             {9, Value(StringList{"a", "bc"})},
             {10, Value(List{Value(1), Value("x"), Value()})},
             {11, Value(ValueMap{{Value(1), Value("one")}, {Value("k"), Value(List{})}})},
             {12, Value(store.createQormList("notes", {Key(std::int64_t{3}), Key("n")}))},
             {13, Value(IntSet{4, 5})},
             {14, Value(DoubleSet{1.5})},
             {15, Value(StringSet{"s", "t"})},
             {16, Value(ValueSet{Value(true), Value(false)})},
             {17, Value(DateTime::utc(1000))},
             {18, Value(DateTimeWithoutTZ(86400000000LL))},
             {19, Value(BigInt::parse("-123456789012345678901234567890"))},
             {20, Value(Duration{1500})},
             {4294967295, Value("largest key")},
         });
       }},
      {"deletions",
       [](QormImpl& store) {
         // Key 1 is written twice and then deleted, "a" is deleted, and key 2 is deleted while
         // still absent and only then put. What remains is key 2 alone.
         auto box = store.openBox<Value>("deletions");
         box->put(1, Value("first"));
         box->put("a", Value(1));
         box->put(1, Value("second"));
         box->deleteKey("a");
         box->deleteAll({1, 2});
         box->put(2, Value("kept"));
       }},
      {"typed_records",
       [](QormImpl& store) {
         // add picks the key itself: the first one gets 0, which the reading test relies on, and
         // text and automatic keys share one box.
         auto box = store.openBox<Note>("typed_records");
         box->put("text key", Note::make("Výlet", 12));
         box->add(Note::make("first automatic", -3));
         box->add(Note::make("", 0));
       }},
      {"nested_records",
       [](QormImpl& store) {
         // Registered before the first Tag is written. Each writer runs on its own store, so no
         // other entry sees this adapter.
         store.registerAdapter(TagAdapter());
         auto box = store.openBox<Value>("nested_records");
         box->putAll({
             {0, tag("escaped type id")},
             {1, Value(List{tag("in a list"), Value(2)})},
             {2, Value(ValueMap{{Value("k"), tag("in a map")}})},
             {"klíč ☀", Value("multi-byte text key")},
         });
       }},
  };
  return all;
}

std::string goldenPath(const char* name) {
  return std::string(QORM_GOLDEN_DIR) + "/" + name + ".qorm";
}

TEST(Golden, BoxFilesAreByteForByteTheSame) {
  const char* rewrite = std::getenv("QORM_WRITE_GOLDEN");
  for (const auto& golden : goldens()) {
    StoreFixture f;
    golden.write(*f.store);
    f.store.reset();  // closes every box
    auto written = readBytes(f.boxPath(golden.name));
    // Only the exact value "1" rewrites; with anything else, or with the variable unset, the files
    // are compared. A rewriting run compares nothing here, so its result says nothing about the
    // format.
    if (rewrite && std::string(rewrite) == "1") {
      std::filesystem::create_directories(QORM_GOLDEN_DIR);
      writeBytes(goldenPath(golden.name), written);
      continue;
    }
    // A file that does not exist ends the test at once, while differing bytes are reported and the
    // loop goes on to the next entry.
    ASSERT_TRUE(std::filesystem::exists(goldenPath(golden.name))) << golden.name;
    EXPECT_EQ(written, readBytes(goldenPath(golden.name))) << golden.name;
  }
}

TEST(Golden, FilesOpenWithTheirContents) {
  StoreFixture f;
  for (const auto& golden : goldens()) {
    // Copied before any box is opened, so openBox finds existing contents instead of starting
    // empty.
    std::filesystem::copy_file(goldenPath(golden.name), f.boxPath(golden.name));
  }
  // Set up before the first openBox, so that the final check covers what is logged while all four
  // files are read.
  LogCapture log;
  f.store->registerAdapter(TagAdapter());
  auto kinds = f.store->openBox<Value>("value_kinds");
  EXPECT_EQ(kinds->length(), 22u);
  EXPECT_EQ(*kinds->get(4), Value("Tábor ☀"));
  EXPECT_EQ(*kinds->get(19), Value(BigInt::parse("-123456789012345678901234567890")));
  EXPECT_EQ(*kinds->get(18), Value(DateTimeWithoutTZ(86400000000LL)));
  EXPECT_EQ(*kinds->get(16), Value(ValueSet{Value(true), Value(false)}));
  auto deletions = f.store->openBox<Value>("deletions");
  EXPECT_EQ(deletions->keys(), std::vector<Key>{Key(std::int64_t{2})});
  // The overwrite of key 1 and the deletions of "a" and 1 account for the three; deleting the
  // absent key 2 adds nothing.
  EXPECT_EQ(deletions->keystore().deletedEntries(), 3);
  auto notes = f.store->openBox<Note>("typed_records");
  EXPECT_EQ(notes->get("text key")->text, "Výlet");
  EXPECT_EQ(notes->get(0)->points, -3);
  EXPECT_EQ(notes->keys().size(), 3u);
  auto nested = f.store->openBox<Value>("nested_records");
  EXPECT_EQ(labelOf(*nested->get(0)), "escaped type id");
  // Tags inside a list and a map are checked too, since their escaped ids sit in the middle of
  // another value.
  EXPECT_EQ(labelOf(nested->get(1)->as<List>().at(0)), "in a list");
  EXPECT_EQ(labelOf(*nested->get(2)->as<ValueMap>().find(Value("k"))), "in a map");
  EXPECT_EQ(*nested->get("klíč ☀"), Value("multi-byte text key"));
  EXPECT_TRUE(log.lines().empty());
}

}  // namespace
}  // namespace qorm::test
