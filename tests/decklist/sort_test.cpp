// Sorting: the sort routine against a plain transcription of its procedure,
// the file comparator's keys and rules, and the sort dialogue.
#include <algorithm>
#include <random>
#include <vector>

#include "common/console/console.h"
#include "decklist/sort.h"
#include "tests/decklist/decklist_fixture.h"

namespace {

// ------------------------------------------------ the sort routine

// The procedure written out once more, as plainly as it reads: a stack of
// pending ranges, the middle element as pivot, the larger side pushed first,
// ranges of six or fewer left to the final insertion pass.
void reference_sort(std::vector<uint16_t>& a, int (*cmp)(const uint16_t*, const uint16_t*))
{
    std::size_t n = a.size();
    if (n < 2)
        return;
    std::vector<std::pair<std::size_t, std::size_t>> stack{{0, n - 1}};
    while (!stack.empty()) {
        auto [L, H] = stack.back();
        stack.pop_back();
        if (H - L < 6)
            continue;
        std::swap(a[L], a[L + (H - L) / 2]);
        std::size_t i = L + 1, j = H;
        while (i <= j) {
            while (i < j && cmp(&a[i], &a[L]) < 0)
                i++;
            while (j >= i && cmp(&a[L], &a[j]) < 0)
                j--;
            if (i >= j)
                break;
            std::swap(a[i], a[j]);
            i++;
            j--;
        }
        std::swap(a[L], a[j]);
        bool left = L + 1 < j, right = j + 1 < H;
        if (j - L > H - j) {
            if (left)
                stack.push_back({L, j - 1});
            if (right)
                stack.push_back({j + 1, H});
        } else {
            if (right)
                stack.push_back({j + 1, H});
            if (left)
                stack.push_back({L, j - 1});
        }
    }
    for (std::size_t i = 1; i < n; i++)
        for (std::size_t k = i; k > 0 && cmp(&a[k - 1], &a[k]) > 0; k--)
            std::swap(a[k - 1], a[k]);
}

// Elements are indices into a table of keys with many repeats, so equal
// elements are told apart only by where the sort leaves them.
std::vector<int> key_of;
int compare_keys(const uint16_t* a, const uint16_t* b) { return key_of[*a] - key_of[*b]; }

TEST(Qsort, LeavesTheSameOrderAsThePlainProcedure)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 400; ++round) {
        std::size_t n = round < 20 ? static_cast<std::size_t>(round) : rng() % 3000;
        int distinct = 1 + static_cast<int>(rng() % 8);
        key_of.resize(n);
        std::vector<uint16_t> a(n);
        for (std::size_t i = 0; i < n; ++i) {
            key_of[i] = static_cast<int>(rng() % static_cast<unsigned>(distinct));
            a[i] = static_cast<uint16_t>(i);
        }
        if (round % 5 == 0)  // already in order, and reversed: the pivot's worst ground
            std::sort(a.begin(), a.end(), [](uint16_t x, uint16_t y) { return key_of[x] < key_of[y]; });
        if (round % 5 == 1)
            std::reverse(a.begin(), a.end());
        std::vector<uint16_t> expected = a;
        reference_sort(expected, compare_keys);
        fdk::qsort(a.data(), static_cast<unsigned>(n), compare_keys);
        ASSERT_EQ(a, expected) << "round " << round << ", " << n << " elements";
        ASSERT_TRUE(std::is_sorted(a.begin(), a.end(),
                                   [](uint16_t x, uint16_t y) { return key_of[x] < key_of[y]; }));
    }
}

TEST(Qsort, SmallRangesAreLeftToTheInsertionPass)
{
    // Six elements are only insertion-sorted, which is stable; seven are
    // partitioned once around the middle element, which is not.
    key_of = {1, 0, 1, 0, 1, 0, 1};
    std::vector<uint16_t> six = {0, 1, 2, 3, 4, 5};
    fdk::qsort(six.data(), 6, compare_keys);
    EXPECT_EQ(six, (std::vector<uint16_t>{1, 3, 5, 0, 2, 4}));
    std::vector<uint16_t> seven = {0, 1, 2, 3, 4, 5, 6};
    std::vector<uint16_t> expected = seven;
    reference_sort(expected, compare_keys);
    fdk::qsort(seven.data(), 7, compare_keys);
    EXPECT_EQ(seven, expected);
    EXPECT_NE(seven, (std::vector<uint16_t>{1, 3, 5, 0, 2, 4, 6}));

    std::vector<uint16_t> one = {0};
    fdk::qsort(one.data(), 1, compare_keys);
    fdk::qsort(nullptr, 0, compare_keys);
    EXPECT_EQ(one, std::vector<uint16_t>{0});
}

TEST(Qsort, AFullRangeStackIsReportedAndTheArrayStillSorted)
{
    FakeHost fake;
    fake.type(" ");  // the key that ends the message's wait
    std::mt19937 rng(3);
    key_of.resize(5000);
    std::vector<uint16_t> a(5000);
    for (std::size_t i = 0; i < a.size(); ++i) {
        key_of[i] = static_cast<int>(rng() % 1000);
        a[i] = static_cast<uint16_t>(i);
    }
    fdk::qsort(a.data(), 5000, compare_keys, 2);
    EXPECT_TRUE(std::is_sorted(a.begin(), a.end(),
                               [](uint16_t x, uint16_t y) { return key_of[x] < key_of[y]; }));
    std::vector<uint16_t> seen = a;
    std::sort(seen.begin(), seen.end());
    for (std::size_t i = 0; i < seen.size(); ++i)
        ASSERT_EQ(seen[i], i);
    EXPECT_NE(fake.output().find("qsort failure"), std::string::npos);
    EXPECT_EQ(fake.keys_left(), 0u);  // reported once
}

// ------------------------------------------------ the comparator

class CompareTest : public DecklistTest {
protected:
    void SetUp() override
    {
        DecklistTest::SetUp();
        DbBuilder db;
        db.volume("WORK").volume("BACKUP").subdir(0, "\\UTIL").subdir(1, "\\A");
        db.file("", "", 0, 0, 0, 0, 0, "Volume comment of WORK")                     // 0
            .file("ZED", "TXT", dos_date(1990, 1, 1), 0, 5, 0, 1, "beta", "Games")      // 1
            .file("TOOLS", "ARC", dos_date(1991, 1, 1), 0, 100, 0, 1)                 // 2
            .file("ZAP", "COM", dos_date(1989, 1, 1), 0, 7, LIBRARY_MEMBER | 0, 2)    // 3
            .file("ALPHA", "EXE", dos_date(1989, 1, 1), 0, 9, LIBRARY_MEMBER | 0, 2)  // 4
            .file("ABC", "TXT", dos_date(1990, 1, 1), dos_time(12, 0, 0), 3000000000u, 0, 1,
                  "Alpha", "games")                                                   // 5
            .file("ABC", "TXT", dos_date(1990, 1, 1), dos_time(11, 0, 0), 1, 1, 2)   // 6
            .file("TOOLS", "LBR", dos_date(1992, 1, 1), 0, 50, 1, 2);                 // 7
        load(db);
    }

    std::string sorted(std::vector<int> keys)
    {
        sort_count = static_cast<int>(keys.size());
        for (std::size_t k = 0; k < keys.size(); ++k) {
            sort_keys[k] = std::abs(keys[k]);
            sort_dirs[k] = keys[k] < 0 ? -1 : 1;
        }
        select_all();
        fdk::qsort(selection, selection_count, compare_files);
        std::string s;
        for (unsigned k = 0; k < selection_count; ++k)
            s += (k ? " " : "") + std::to_string(selection[k]);
        return s;
    }
};

TEST_F(CompareTest, KeysAndTheirRules)
{
    struct Case {
        const char* what;
        std::vector<int> keys;
        const char* order;
    };
    const Case cases[] = {
        // The volume comment entry (no name) comes first in both directions.
        {"name", {1, 2, 5}, "0 6 5 4 2 7 3 1"},
        {"name decreasing", {-1, 2, 5}, "0 1 3 2 7 4 6 5"},
        {"extension, name, largest first", {2, 1, -5}, "0 2 3 4 7 5 6 1"},
        // Members sort by the disk and subdirectory of their library file.
        {"disk, then name", {3, 1}, "6 7 0 5 4 2 3 1"},
        {"subdirectory (bytes: R < \\), then name", {4, 1}, "0 6 7 5 4 2 3 1"},
        // Sizes compare unsigned: 3000000000 is the largest.
        {"size", {5}, "0 6 1 3 4 7 2 5"},
        {"date and time, newest first", {-6, 5}, "7 2 5 6 1 3 4 0"},
        // Case is ignored; files without a category come first, or last
        // when decreasing.
        {"category", {7, 1, 2}, "0 6 4 2 7 3 5 1"},
        {"category decreasing", {-7, 1, 2}, "5 1 0 6 4 2 7 3"},
        {"comment", {8, 1, 2}, "6 4 2 7 3 5 1 0"},
        {"comment decreasing", {-8, 1, 2}, "0 1 5 6 4 2 7 3"},
        // Each library file directly before its members, in both directions.
        {"library, members after", {9, 10, 1, 5}, "0 6 5 2 4 3 7 1"},
        {"library decreasing, members still after", {-9, -10, -1, 5}, "0 1 7 2 3 4 6 5"},
        // A first key of 0 is skipped.
        {"key 0 skipped", {0, 1, 5}, "0 6 5 4 7 2 3 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sorted(c.keys), c.order);
    }
}

TEST_F(CompareTest, CheckedDiskFirstAndGroups)
{
    // The backup report's keys: name, extension, files on the checked disk
    // first, newest first.
    checked_disk = 1;
    EXPECT_EQ(sorted({1, 2, 11, -6}), "0 6 5 4 2 7 3 1");
    checked_disk = 0;
    EXPECT_EQ(sorted({1, 2, 11, -6}), "0 5 6 4 2 7 3 1");

    sorted({2, 1});
    EXPECT_EQ(group_changed(0xFFFF, 1), 0);  // no previous entry
    EXPECT_EQ(group_changed(5, 6), 0);       // same name and extension
    EXPECT_EQ(group_changed(5, 1), 1);       // same extension, other name
    // The listings lower the count so that only the first key makes groups.
    sort_count = 1;
    EXPECT_EQ(group_changed(5, 1), 0);
    EXPECT_EQ(group_changed(5, 2), 1);
    sort_keys[0] = 0;
    EXPECT_EQ(group_changed(5, 2), 0);
}

// ------------------------------------------------ the dialogue

class SortDialogue : public DecklistTest {
protected:
    void SetUp() override
    {
        DecklistTest::SetUp();
        DbBuilder db;
        db.volume("WORK").file("B", "TXT", dos_date(1990, 1, 1)).file("A", "COM", dos_date(1991, 1, 1))
            .file("C", "TXT", dos_date(1989, 1, 1));
        load(db);
        select_all();
    }
};

TEST_F(SortDialogue, AnswersAndMessages)
{
    const int WAITING = -1;
    struct Case {
        const char* what;
        int mode;
        std::vector<int> preset;
        std::string typed;
        int result;
        const char* keys;    // "key*dir ..." after the dialogue
        const char* order;   // selection after it
        const char* shown;   // on the screen, or ""
    };
    const Case cases[] = {
        {"return leaves it unsorted", 0, {}, "\r", 0, "0*1", "B.TXT A.COM C.TXT", ""},
        {"first key 0 leaves it unsorted", 0, {}, "0,1\r", 0, "0*1 1*1", "B.TXT A.COM C.TXT", ""},
        {"1,0 sorts by name", 0, {}, "1,0\r", 0, "1*1 0*1", "A.COM B.TXT C.TXT", "Sorting..."},
        {"newest first", 0, {}, "-6\r", 0, "6*-1", "A.COM B.TXT C.TXT", "Sorting..."},
        {"blanks and commas", 0, {}, " -2 ,, 1\r", 0, "2*-1 1*1", "B.TXT C.TXT A.COM", ""},
        {"duplicate", 0, {}, "3,3\r\x1b", 1, "", "B.TXT A.COM C.TXT", "Duplicate sort option 3"},
        {"duplicate with sign", 0, {}, "3,-3\r1\r", 0, "1*1", "A.COM B.TXT C.TXT",
         "Duplicate sort option 3"},
        {"illegal", 0, {}, "11\r\x1b", 1, "", "B.TXT A.COM C.TXT", "Illegal sort option 11"},
        {"illegal as typed", 0, {}, "-12\r\x1b", 1, "", "B.TXT A.COM C.TXT", "Illegal sort option -12"},
        {"bad token", 0, {}, "x\r \x1b", 1, "", "B.TXT A.COM C.TXT", "Error, bad sort option X"},
        {"too many", 0, {}, "1,2,3,4,5,6,7,8,9,10,0,1\r\x1b", 1, "", "B.TXT A.COM C.TXT",
         "Too many sort keys"},
        // "What?" throws away type-ahead before it waits, so the test ends in that wait.
        {"only separators", 0, {}, ", ,\r", WAITING, "", "B.TXT A.COM C.TXT", "What? - hit any key"},
        {"escape", 0, {}, "\x1b", 1, "", "B.TXT A.COM C.TXT", "*** Command aborted ***"},
        {"mode 2 shows the preset keys", 2, {2, 1}, "\r", 0, "2*1 1*1", "A.COM B.TXT C.TXT", "2,1,"},
        {"mode 2 adds keys behind them", 2, {2}, "-1\r", 0, "2*1 1*-1", "A.COM C.TXT B.TXT", "2,"},
        {"mode 1 asks nothing", 1, {6}, "", 0, "6*1", "C.TXT B.TXT A.COM", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake.clear_output();
        select_all();
        sort_count = static_cast<int>(c.preset.size());
        for (std::size_t k = 0; k < c.preset.size(); ++k) {
            sort_keys[k] = c.preset[k];
            sort_dirs[k] = 1;
        }
        fake.type(c.typed);
        int result = WAITING;
        try {
            result = sort_files(c.mode);
        } catch (const KeysExhausted&) {
        }
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(fake.keys_left(), 0u);
        if (c.result == 0) {
            std::string keys;
            for (int k = 0; k < sort_count; ++k)
                keys += (k ? " " : "") + std::to_string(sort_keys[k]) + "*" + std::to_string(sort_dirs[k]);
            EXPECT_EQ(keys, c.keys);
        }
        EXPECT_EQ(selected(), c.order);
        ScreenModel s = screen();
        if (c.mode != 1) {
            EXPECT_TRUE(s.contains("Enter list of options separated by commas, RETURN for unsorted, ESC to abort:\n"))
                << s.text();
        }
        if (*c.shown) {
            EXPECT_TRUE(s.contains(c.shown)) << s.text();
        }
        if (std::string(c.keys).rfind("0*", 0) == 0) {
            EXPECT_FALSE(s.contains("Sorting...")) << s.text();
        }
    }
}

TEST_F(SortDialogue, MenuTextAndThePresetKeysLine)
{
    sort_count = 2;
    sort_keys[0] = 3;
    sort_keys[1] = 4;
    fake.type("1\r");
    EXPECT_EQ(sort_files(2), 0);
    ScreenModel s = screen();
    EXPECT_TRUE(s.contains(
        "Available sorting options (change sign for decreasing order):\n"
        "   1 - filename        6 - date and time\n"
        "   2 - extension       7 - category\n"
        "   3 - disk name       8 - comment\n"
        "   4 - subdirectory    9 - library file name\n"
        "   5 - size           10 - library file extension\n"
        "Enter list of options separated by commas, RETURN for unsorted, ESC to abort:\n"
        "3,4,1\n"
        "Sorting..."))
        << s.text();
    EXPECT_EQ(sort_count, 3);
}

}  // namespace
