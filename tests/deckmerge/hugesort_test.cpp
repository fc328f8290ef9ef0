// hugesort on short, equal, large and random arrays, against std::sort.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "deckmerge/hugesort.h"
#include "tests/support/fake_host.h"

namespace {

int comparisons = 0;

int compare_bytes(const void* a, const void* b)
{
    ++comparisons;
    return std::strcmp(static_cast<const char*>(a), static_cast<const char*>(b));
}

// 12-byte entries as DECKMERGE sorts them: a NUL-terminated label.
std::vector<char> labels(const std::vector<std::string>& texts)
{
    std::vector<char> table(texts.size() * 12, '\0');
    for (std::size_t i = 0; i < texts.size(); ++i)
        std::strncpy(&table[i * 12], texts[i].c_str(), 11);
    return table;
}

std::vector<std::string> read_labels(const std::vector<char>& table)
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i < table.size(); i += 12)
        out.emplace_back(&table[i]);
    return out;
}

TEST(Hugesort, FewerThanTwoElementsMakeNoComparison)
{
    for (unsigned count : {0u, 1u}) {
        SCOPED_TRACE(count);
        std::vector<char> table = labels({"ZEBRA"});
        const std::vector<char> before = table;
        comparisons = 0;
        hugesort(table.data(), count, 12, compare_bytes);
        EXPECT_EQ(comparisons, 0);
        EXPECT_EQ(table, before);
    }
}

// Six elements are one short range: no partition, the insertion pass alone.
TEST(Hugesort, SixElementsAreSortedByTheInsertionPass)
{
    std::vector<char> table = labels({"F", "E", "D", "C", "B", "A"});
    comparisons = 0;
    hugesort(table.data(), 6, 12, compare_bytes);
    EXPECT_EQ(read_labels(table), (std::vector<std::string>{"A", "B", "C", "D", "E", "F"}));
    EXPECT_EQ(hugesort_peak, 1);  // only the first range, dropped unpartitioned
    EXPECT_EQ(comparisons, 15);   // a reversed run: every pair once
}

TEST(Hugesort, EqualElementsEndUpAdjacent)
{
    std::vector<std::string> texts;
    for (int i = 0; i < 50; ++i)
        texts.push_back(std::string(1, static_cast<char>('A' + (i * 7) % 5)));
    std::vector<char> table = labels(texts);
    hugesort(table.data(), static_cast<unsigned>(texts.size()), 12, compare_bytes);
    std::vector<std::string> got = read_labels(table);
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(got, texts);
}

// Two databases at the high volume limit: a shallow stack and no message.
TEST(Hugesort, SixHundredLabelsNeedAFewRangesAndNoMessage)
{
    FakeHost fake;
    std::mt19937 rng(600);
    std::vector<std::string> texts;
    for (int i = 0; i < 600; ++i) {
        std::string s = "DISK" + std::to_string(rng() % 400);
        s.resize(11, ' ');
        texts.push_back(s);
    }
    std::vector<char> table = labels(texts);
    hugesort(table.data(), 600, 12, compare_bytes);
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(read_labels(table), texts);
    EXPECT_GE(hugesort_peak, 2);
    EXPECT_LE(hugesort_peak, 10);
    EXPECT_EQ(fake.output().find("hugesort failure"), std::string::npos);
}

int compare_u16(const void* a, const void* b)
{
    unsigned x = static_cast<const unsigned char*>(a)[0] | static_cast<const unsigned char*>(a)[1] << 8;
    unsigned y = static_cast<const unsigned char*>(b)[0] | static_cast<const unsigned char*>(b)[1] << 8;
    return x < y ? -1 : x > y ? 1 : 0;
}

// The largest count the format allows stays within the 20-range stack.
TEST(Hugesort, LargestCountStaysWithinTheStack)
{
    FakeHost fake;
    std::mt19937 rng(65535);
    std::vector<unsigned char> table(65535 * 2);
    for (auto& b : table)
        b = static_cast<unsigned char>(rng());
    hugesort(table.data(), 65535, 2, compare_u16);
    for (std::size_t i = 1; i < 65535; ++i)
        ASSERT_LE(compare_u16(&table[(i - 1) * 2], &table[i * 2]), 0) << i;
    EXPECT_LE(hugesort_peak, 17);
    EXPECT_EQ(fake.output().find("hugesort failure"), std::string::npos);
}

// Records of an odd size with a key in the middle: the whole record moves,
// byte for byte, as std::sort would order the keys.
struct Record {
    unsigned char bytes[7];
};

int compare_records(const void* a, const void* b)
{
    return std::memcmp(static_cast<const Record*>(a)->bytes + 2,
                       static_cast<const Record*>(b)->bytes + 2, 3);
}

TEST(Hugesort, AgreesWithStdSortOnRandomArrays)
{
    std::mt19937 rng(1234);
    for (int round = 0; round < 300; ++round) {
        unsigned count = round < 40 ? static_cast<unsigned>(round) : rng() % 2000;
        int shape = round % 4;  // random, few distinct keys, ascending, descending
        std::vector<Record> records(count);
        for (unsigned i = 0; i < count; ++i) {
            for (auto& b : records[i].bytes)
                b = static_cast<unsigned char>(rng());
            unsigned key = shape == 0   ? static_cast<unsigned>(rng())
                           : shape == 1 ? static_cast<unsigned>(rng() % 4)
                           : shape == 2 ? i
                                        : count - i;
            records[i].bytes[2] = static_cast<unsigned char>(key >> 16);
            records[i].bytes[3] = static_cast<unsigned char>(key >> 8);
            records[i].bytes[4] = static_cast<unsigned char>(key);
        }
        std::vector<Record> expected = records;
        auto less = [](const Record& a, const Record& b) { return compare_records(&a, &b) < 0; };
        std::stable_sort(expected.begin(), expected.end(), less);

        hugesort(records.data(), count, sizeof(Record), compare_records);

        // Same keys in the same order, and the same records (as a multiset).
        ASSERT_TRUE(std::is_sorted(records.begin(), records.end(), less)) << "round " << round;
        auto whole = [](const Record& a, const Record& b) {
            return std::memcmp(a.bytes, b.bytes, sizeof a.bytes) < 0;
        };
        std::vector<Record> got_all = records, want_all = expected;
        std::sort(got_all.begin(), got_all.end(), whole);
        std::sort(want_all.begin(), want_all.end(), whole);
        for (unsigned i = 0; i < count; ++i)
            ASSERT_EQ(std::memcmp(got_all[i].bytes, want_all[i].bytes, 7), 0) << "round " << round;
        EXPECT_LE(hugesort_peak, 17);
    }
}

}  // namespace
