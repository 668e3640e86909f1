/*
 * Checks the random generation of datasets in independent ways: the properties of the weights, a
 * slow model that must yield the same bytes, the structure of the lines, and stored sizes and
 * hashes. The helpers draw from the shared gen_engine; generate seeds it on each call, while the
 * weight tests seed it before they call make_weights. Since results are compared byte for byte,
 * the order and number of engine draws matter as much as the formulas.
 */
#include "generator/synthesis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "generator/dataset_size.h"
#include "generator/engine.h"
#include "tests/generator/one_thread_writer.h"

namespace {

using List = std::vector<tagListEntry>;

// Six classes with different numbers of entities; class 4 has none, and one entity names a class
// that does not exist.
const List kClasses = {{0, "everyday"}, {1, "breakfast"}, {2, "baking"},
                       {3, "barbecue"}, {4, "picnic"},    {5, "party"}};
// The entities of a class are scattered, so grouping has to gather them in list order: class 0
// gets bread, milk, eggs. That order counts, because entities are picked by their position in the
// group.
const List kEntities = {{0, "bread"},   {0, "milk"},      {1, "granola"},  {2, "flour"},
                        {1, "bagels"},  {2, "sugar"},     {2, "yeast"},    {3, "coal"},
                        {1, "jam"},     {3, "sausages"},  {5, "balloons"}, {5, "paper cups"},
                        {5, "napkins"}, {5, " candles "}, {7, "stray"},    {1, "honey"},
                        {0, "eggs"},    {2, "cocoa"},     {1, "bacon"},    {5, "crisps"}};

// Empty pieces are kept: "a," gives "a" and "". A stray separator at the end of a line or dataset
// therefore shows up as an extra piece.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  std::string::size_type start = 0;
  for (;;) {
    const std::string::size_type end = text.find(separator, start);
    // When no separator is left, end is npos and the length is far too large; substr cuts it at
    // the end of the text.
    pieces.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return pieces;
    start = end + 1;
  }
}

// Four classes, one of them with 300 entities: more than one machine word of marks.
List big_group_classes() { return {{0, "k0"}, {1, "k1"}, {2, "k2"}, {3, "k3"}}; }
List big_group_entities() {
  List entities = {{0, "e0"}, {0, "e1"}, {1, "f0"}, {1, "f1"}, {3, "g0"}};
  for (int e = 0; e < 300; ++e) entities.push_back({2, "big" + std::to_string(e)});
  return entities;
}

// 200 classes of which 5 hold entities, so the weights those need are selected, not sorted;
// one entity names no class.
List sparse_classes() {
  List classes;
  for (std::uint64_t c = 0; c < 200; ++c) classes.push_back({c, "c" + std::to_string(c)});
  return classes;
}
List sparse_entities() {
  List entities;
  for (std::uint64_t e = 0; e < 60; ++e) {
    // The class ids are 0, 37, 74, 111 and 148 with 12 entities each. The names hold a blank
    // inside and one at the end, which must reach the output unchanged.
    entities.push_back({(e % 5) * 37, "n " + std::to_string(e) + " "});
  }
  entities.push_back({999, "stray"});
  return entities;
}

// Ten classes of 40 entities each.
List wide_classes() {
  List classes;
  for (std::uint64_t c = 0; c < 10; ++c) classes.push_back({c, "class" + std::to_string(c)});
  return classes;
}
List wide_entities() {
  List entities;
  // Deals the entities out in turn, so class 3 gets entity3, entity13 and so on up to entity393.
  for (std::uint64_t e = 0; e < 400; ++e)
    entities.push_back({e % 10, "entity" + std::to_string(e)});
  return entities;
}

List read_example(const std::string& name) {
  List list;
  const tagStatus status = gen_read_list(std::string(LODE_EXAMPLES_DIR) + "/" + name, list);
  // An ASSERT cannot be used in a function that returns a value, so a failed read is reported here
  // and the test goes on with whatever the list holds.
  EXPECT_TRUE(status.ok) << status.message;
  return list;
}

// The product wraps modulo 2^64, as unsigned arithmetic does. The stored hashes below depend on
// both constants, so changing either one invalidates them all.
std::uint64_t fnv1a(const std::string& bytes) {
  std::uint64_t hash = 1469598103934665603u;
  for (const char c : bytes) {
    // The cast keeps bytes above 127 from being sign-extended where char is signed, which would
    // alter the hash from one platform to another.
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211u;
  }
  return hash;
}

// The weights of gen_make_weights drawn from the program-wide engine.
std::vector<double> make_weights(std::uint64_t m) {
  std::vector<double> weights;
  gen_make_weights(gen_engine, m, weights);
  return weights;
}

// The dataset of size transactions that the one-thread writer makes of the lists for seed:
// gen_make_transaction and gen_format_transaction are tested through it.
std::string generate(std::uint32_t seed, std::uint64_t size, const List& classes,
                     const List& entities) {
  // Seeding here makes the result depend on the arguments alone, not on which tests ran before.
  gen_engine = gen_make_engine(seed);
  std::ostringstream out;
  EXPECT_TRUE(gen_write_transactions(out, size, gen_group_lists(classes, entities)));
  return out.str();
}

// The generation told step by step over the raw lists with the standard engine and
// distributions: entity sets gathered anew for every attempt, classes found by their ids, and
// "already taken" decided by comparing names.
std::string generate_by_model(std::uint32_t seed, std::uint64_t size, const List& classes,
                              const List& entities) {
  std::mt19937 engine(seed);
  // Two classes of the list stay unused in each attempt. At least three are needed: with two, m
  // would be 0 and there would be no chosen[0] to lead the line.
  const std::uint64_t m = classes.size() - 2;
  std::string out;
  std::uint64_t remaining = size;
  while (remaining > 0) {
    std::vector<double> weights;
    double lower = 0.0;
    double upper = 1.0;
    // For m = 3, a first point of 0.4 gives weight 0.4 and the next range 0.4 to 0.4 + 0.6 / 2 =
    // 0.7. A second point of 0.5 gives weight 0.1, and the last weight is 1 - 0.5 = 0.5, so the
    // sum is 1.
    for (std::uint64_t i = 0; i < m; ++i) {
      const std::uint64_t still_to_come = m - 1 - i;
      // The last point is drawn although its value is not used: the generator consumes those
      // engine outputs too, and without them each later draw would shift.
      const double point = std::uniform_real_distribution<double>(lower, upper)(engine);
      if (still_to_come == 0) {
        weights.push_back(1.0 - lower);
        break;
      }
      weights.push_back(point - lower);
      upper = point + (1.0 - point) / static_cast<double>(still_to_come);
      lower = point;
    }
    // The largest weight must come first, because weights[0] belongs to chosen[0], the class that
    // leads the line.
    std::sort(weights.begin(), weights.end(), std::greater<>());
    std::vector<std::uint64_t> chosen;
    for (std::uint64_t i = 0; i < m; ++i) {
      std::uniform_int_distribution<std::uint64_t> position(0, classes.size() - 1);
      std::uint64_t id = classes[position(engine)].class_id;
      // Repeats are drawn again, which also uses up engine outputs, so another way to choose
      // distinct classes would change the bytes. The loop can end because m is two less than the
      // number of classes.
      while (std::count(chosen.begin(), chosen.end(), id) > 0) {
        id = classes[position(engine)].class_id;
      }
      chosen.push_back(id);
    }
    std::vector<std::string> transaction{classes[chosen[0]].name};
    const auto has = [&transaction](const std::string& name) {
      return std::count(transaction.begin(), transaction.end(), name) > 0;
    };
    for (std::size_t a = 0; a < m; ++a) {
      std::vector<std::string> members;
      for (const tagListEntry& e : entities) {
        if (e.class_id == chosen[a]) members.push_back(e.name);
      }
      // Rounding up gives a class with entities at least one pick for any positive weight: 5
      // entities at weight 0.3 give ceil(1.5) = 2. No entities give 0, so the bound members.size()
      // - 1 below is never computed for an empty list. A weight is at most 1, so k does not exceed
      // the number of members and the search for an unused name can end.
      const double k = std::ceil(static_cast<double>(members.size()) * weights[a]);
      for (double pick = 0; pick < k; ++pick) {
        std::uniform_int_distribution<std::size_t> position(0, members.size() - 1);
        std::string name = members[position(engine)];
        while (has(name)) name = members[position(engine)];
        transaction.push_back(name);
      }
    }
    // Class 0 is found by its id, wherever it stands in the list, and it has to exist because the
    // result is dereferenced. Its name closes the line unless it already leads it.
    const auto class0 = std::find_if(classes.begin(), classes.end(),
                                     [](const tagListEntry& c) { return c.class_id == 0; });
    if (!has(class0->name)) transaction.push_back(class0->name);
    // A dropped attempt leaves remaining as it is but has moved the engine on, so the next attempt
    // starts from the outputs after it.
    if (transaction.size() < 3) continue;
    --remaining;
    for (std::size_t i = 0; i < transaction.size(); ++i) {
      out += transaction[i];
      if (i + 1 < transaction.size()) out += ',';
    }
    // The count has already been lowered for this line, so 0 marks the last one, which gets no
    // line end.
    if (remaining > 0) out += '\n';
  }
  return out;
}

TEST(GenMakeWeights, SplitOneIntoNonNegativePartsTheLastTakingTheRest) {
  gen_engine = gen_make_engine(7);
  // The edges: no weight at all for 0, and for 1 exactly 1.0, since the only weight is also the
  // last and takes everything.
  EXPECT_TRUE(make_weights(0).empty());
  EXPECT_EQ(make_weights(1), std::vector<double>{1.0});
  for (const std::uint64_t m : {2u, 3u, 8u, 40u}) {
    SCOPED_TRACE(m);
    for (int round = 0; round < 200; ++round) {
      const std::vector<double> weights = make_weights(m);
      ASSERT_EQ(weights.size(), m);
      double taken = 0.0;
      // For m = 3 and a first weight of 0.4, the second may be at most (1 - 0.4) / (3 - 1) = 0.3.
      // These bounds hold in the order of drawing, so gen_make_weights must return its weights
      // unsorted.
      for (std::size_t i = 0; i + 1 < m; ++i) {
        EXPECT_GE(weights[i], 0.0);
        // Every weight but the first stays within an equal share of what is left of 1.
        EXPECT_LE(weights[i], (1.0 - taken) / static_cast<double>(i == 0 ? 1 : m - i) + 1e-12);
        taken += weights[i];
      }
      EXPECT_NEAR(weights.back(), 1.0 - taken, 1e-12);
      EXPECT_NEAR(std::accumulate(weights.begin(), weights.end(), 0.0), 1.0, 1e-12);
    }
  }
}

TEST(GenMakeWeights, FirstWeightIsMadeOfTwoEngineOutputs) {
  for (const std::uint32_t seed : {1u, 5489u, 4000000000u}) {
    SCOPED_TRACE(seed);
    // A standard engine with the same seed runs beside gen_engine and supplies the outputs from
    // which the expected weight is built.
    std::mt19937 copy(seed);
    const double x0 = static_cast<double>(copy());
    const double x1 = static_cast<double>(copy());
    gen_engine = gen_make_engine(seed);
    const std::vector<double> weights = make_weights(2);
    // The first output forms the low 32 bits and the second the high 32 bits of a 64-bit number,
    // which is divided by 2^64 to fall between 0 and 1. The comparison is exact, since even a
    // difference in the last bit could change a rounded-up count and so the dataset.
    EXPECT_EQ(weights[0], (x0 + x1 * 4294967296.0) / 18446744073709551616.0);
    EXPECT_EQ(weights[1], 1.0 - weights[0]);
    // The last weight takes the rest but its point is still drawn: two more outputs.
    copy.discard(2);
    // Equal next outputs show that both engines have moved by the same four steps, two for each of
    // the two points.
    EXPECT_EQ(gen_engine(), copy());
  }
}

TEST(GenWriteTransactions, MatchesTheStepByStepModel) {
  struct Case {
    const char* name;
    List classes;
    List entities;
  };
  // Three classes give m = 1 and four give m = 2. These two cases keep the full entity list, so
  // entities of the classes left out, such as coal in the first of them, have to be ignored like
  // the stray one.
  const Case cases[] = {
      {"six classes", kClasses, kEntities},
      {"three classes", {kClasses.begin(), kClasses.begin() + 3}, kEntities},
      {"four classes", {kClasses.begin(), kClasses.begin() + 4}, kEntities},
      {"a class of 300 entities", big_group_classes(), big_group_entities()},
      {"200 classes, entities in 5", sparse_classes(), sparse_entities()},
  };
  for (const Case& c : cases) {
    for (const std::uint32_t seed : {1u, 2u, 3u, 123456789u}) {
      SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed));
      EXPECT_EQ(generate(seed, 300, c.classes, c.entities),
                generate_by_model(seed, 300, c.classes, c.entities));
    }
  }
}

TEST(GenWriteTransactions, LinesStartWithAClassEndWithClassZeroAndGroupEntitiesByClass) {
  // Names can serve as keys for both maps because no name occurs twice in the lists.
  std::map<std::string, std::uint64_t> class_of;
  for (const tagListEntry& e : kEntities) class_of[e.name] = e.class_id;
  std::map<std::string, std::uint64_t> class_named;
  for (const tagListEntry& c : kClasses) class_named[c.name] = c.class_id;

  const std::string dataset = generate(42, 2000, kClasses, kEntities);
  ASSERT_FALSE(dataset.empty());
  EXPECT_NE(dataset.back(), '\n');
  const std::vector<std::string> lines = split(dataset, '\n');
  ASSERT_EQ(lines.size(), 2000u);
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    const std::vector<std::string> names = split(line, ',');
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
    ASSERT_EQ(class_named.count(names.front()), 1u);
    const bool starts_with_class0 = names.front() == "everyday";
    // Entities stand from position 1 up to end. If everyday leads the line it is not repeated, so
    // the line ends with an entity; otherwise the last name is everyday and is left out of the
    // range.
    const std::size_t end = starts_with_class0 ? names.size() : names.size() - 1;
    if (!starts_with_class0) {
      EXPECT_EQ(names.back(), "everyday");
    }
    // The entities come in one run per class, the first run from the class that leads the line
    // (it has the largest weight, so it always gives at least one entity when it has any).
    std::vector<std::uint64_t> runs;
    for (std::size_t i = 1; i < end; ++i) {
      ASSERT_EQ(class_of.count(names[i]), 1u) << names[i];
      if (runs.empty() || runs.back() != class_of[names[i]]) runs.push_back(class_of[names[i]]);
    }
    // Neighbours of the same class were merged into one run, so an id that occurs twice here would
    // mean that the entities of a class were split.
    EXPECT_EQ(std::set<std::uint64_t>(runs.begin(), runs.end()).size(), runs.size());
    const std::uint64_t leader = class_named[names.front()];
    // Class 4 has no entities, so a line that it leads gives no run of its own and the first run
    // belongs to another class.
    if (leader != 4) {
      ASSERT_FALSE(runs.empty());
      EXPECT_EQ(runs.front(), leader);
    }
    EXPECT_EQ(std::count(runs.begin(), runs.end(), 4u), 0);
  }
}

// With three classes m is 1, so the single weight is 1.0 and k = ceil(n * 1.0) takes all n
// entities of the picked class. Only their order is random, which is why names are compared as
// sets, with the size ruling out repeats.
TEST(GenWriteTransactions, ThreeClassesPutEveryEntityOfThePickedClassInEachLine) {
  const List classes = {{0, "everyday"}, {1, "breakfast"}, {2, "baking"}};
  const List entities = {{1, "granola"}, {2, "flour"}, {1, "bagels"}, {0, "milk"},
                         {1, "jam"},     {0, "eggs"},  {2, "sugar"}};
  const std::map<std::string, std::set<std::string>> expected = {
      {"everyday", {"everyday", "milk", "eggs"}},
      {"breakfast", {"breakfast", "granola", "bagels", "jam", "everyday"}},
      {"baking", {"baking", "flour", "sugar", "everyday"}}};
  std::set<std::string> leaders;
  for (const std::string& line : split(generate(9, 300, classes, entities), '\n')) {
    SCOPED_TRACE(line);
    const std::vector<std::string> names = split(line, ',');
    ASSERT_EQ(expected.count(names.front()), 1u);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), expected.at(names.front()));
    EXPECT_EQ(names.size(), expected.at(names.front()).size());
    leaders.insert(names.front());
  }
  EXPECT_EQ(leaders.size(), 3u);
}

TEST(GenWriteTransactions, AttemptsBelowThreeNamesAreDropped) {
  // Picking class 0 or class 2 gives two names; only class 1 gives a line.
  const List classes = {{0, "everyday"}, {1, "breakfast"}, {2, "baking"}};
  const List entities = {{0, "milk"}, {1, "bagels"}};
  const std::vector<std::string> lines = split(generate(3, 50, classes, entities), '\n');
  // All 50 lines are there although many attempts fail, so a dropped attempt does not count
  // towards the size.
  EXPECT_EQ(lines, std::vector<std::string>(50, "breakfast,bagels,everyday"));
}

TEST(GenWriteTransactions, SizesOfZeroAndBeyondTheLimitWriteNothing) {
  EXPECT_EQ(generate(1, 0, kClasses, kEntities), "");
  EXPECT_EQ(generate(1, kMaxDatasetSize + 1, kClasses, kEntities), "");
  EXPECT_EQ(generate(1, ~std::uint64_t{0}, kClasses, kEntities), "");
}

TEST(GenWriteTransactions, StopsAtTheFirstFailedWrite) {
  // A stream without a buffer is in a failed state from the start. With the largest size allowed,
  // the test finishes only because the writer gives up after the first line.
  std::ostream broken(nullptr);
  EXPECT_FALSE(
      gen_write_transactions(broken, kMaxDatasetSize, gen_group_lists(kClasses, kEntities)));
}

// The bytes of these datasets are those that the build before the block engine and the
// distribution replicas wrote for the same seeds: a dataset made once can be made again.
TEST(GenWriteTransactions, SeedsGiveTheDatasetsTheyAlwaysGave) {
  struct Case {
    const char* name;
    List classes;
    List entities;
    std::uint32_t seed;
    std::uint64_t size;
    std::size_t bytes;
    std::uint64_t hash;
  };
  // These lists come from the example files, so editing those files changes the bytes and the
  // expected values of the four example cases.
  const List example_classes = read_example("classes.csv");
  const List example_entities = read_example("entities.csv");
  // The size shows at once whether the length changed, but it is not enough alone: both cases of
  // 400 entities have 444478 bytes and differ only in the hash.
  const Case cases[] = {
      {"examples, seed 0", example_classes, example_entities, 0, 3000, 619068, 0xe7c65ee862ee764du},
      {"examples, seed 1", example_classes, example_entities, 1, 3000, 616526, 0xdc2e6428c848352au},
      {"examples, seed 42", example_classes, example_entities, 42, 3000, 621374,
       0x1e4f971439a39346u},
      {"examples, largest seed", example_classes, example_entities, 4294967295u, 3000, 621642,
       0x820c3867473159adu},
      {"400 entities in 10 classes, seed 7", wide_classes(), wide_entities(), 7, 1000, 444478,
       0xc2e44c4a970548d9u},
      {"400 entities in 10 classes, seed 123456789", wide_classes(), wide_entities(), 123456789,
       1000, 444478, 0x5d96a44dae9721a6u},
      {"a class of 300 entities, seed 5", big_group_classes(), big_group_entities(), 5, 300, 150694,
       0x3d28c9718f9d1ae7u},
      {"a class of 300 entities, seed 2026", big_group_classes(), big_group_entities(), 2026, 300,
       158574, 0xbcbd01abaf2837a6u},
      {"200 classes, seed 9", sparse_classes(), sparse_entities(), 9, 300, 11131,
       0x9e25f8aded88576fu},
      {"200 classes, seed 77", sparse_classes(), sparse_entities(), 77, 300, 10969,
       0xca5871a02394d91eu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dataset = generate(c.seed, c.size, c.classes, c.entities);
    EXPECT_EQ(dataset.size(), c.bytes);
    EXPECT_EQ(fnv1a(dataset), c.hash);
  }
  // A dataset small enough to read in full. Class a has one entity, so picking it gives only a and
  // x, two names, and no line starts with a; b and c list all their entities in the order drawn
  // and end with a.
  EXPECT_EQ(generate(3, 5, {{0, "a"}, {1, "b"}, {2, "c"}},
                     {{0, "x"}, {1, "y"}, {1, "z"}, {2, "w"}, {2, "v"}, {2, "u"}}),
            "c,u,w,v,a\nb,z,y,a\nb,z,y,a\nb,z,y,a\nc,v,u,w,a");
}

}  // namespace
