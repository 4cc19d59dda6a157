#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/temp_folder.h"
#include "numeric/complexity.h"
#include "numeric/nr_kernels.h"

namespace {

struct ComplexityCase {
    const char* name;
    std::vector<double> v;
    double bits;
};

TEST(Complexity, ExpectedCodeLengthOfTheRelativeFrequencies)
{
    const std::vector<ComplexityCase> cases = {
        {"two positive entries", {1, 1, 0}, 0},
        {"four equal entries: 2 bits each", {1, 1, 1, 1}, 2},
        // lengths 1, 2, 2 on 0.5, 0.25, 0.25
        {"lengths 1, 2, 2", {2, 1, 1}, 1.5},
        // 333333 parts each, lengths 1, 2, 2: 5 * 0.333333
        {"frequencies truncated to millionths", {1, 1, 1}, 1.666665},
        // Huffman on 5, 4, 3, 2, 1 (of 15): 1+2, 3+3, 4+5, 6+9 -> lengths 2, 2, 2, 3, 3;
        // parts 333333, 266666, 200000, 133333, 66666 -> 2199995 / 1e6.
        {"five symbols", {5, 4, 3, 2, 1}, 2.199995},
        // Entries <= 0 have frequency 0 and stay out of the total.
        {"missing value left out", {4, 2, 2, -999}, 1.5},
        {"negative entry left out", {-3, 4, 2, 2}, 1.5},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(ComplexityVector(static_cast<int>(c.v.size()), c.v.data()), c.bits, 1e-12)
            << c.name;
}

TEST(Complexity, CodeLengthsPerEntryAndAPrefixFreeCode)
{
    const std::vector<double> v = {2, 1, 1};
    int lengths[3];
    EXPECT_DOUBLE_EQ(ComplexityVectorHuffCode(3, v.data(), lengths), 1.5);
    EXPECT_EQ(lengths[0], 1);
    EXPECT_EQ(lengths[1], 2);
    EXPECT_EQ(lengths[2], 2);

    // Five symbols: the codes (bits read from the leaf up) must be distinct, and no
    // code may be the prefix (from the root) of another.
    const uint32_t N = 5;
    uint32_t freq[N + 1] = {0, 5, 4, 3, 2, 1};
    huffcode code{nr::lvector(1, 4 * N - 1), nr::lvector(1, 4 * N - 1), nr::lvector(1, 4 * N - 1),
                  nr::lvector(1, 4 * N - 1), 0, 0};
    uint32_t longest = 99, maxLength = 0;
    hufmak(freq, N, &longest, &maxLength, &code);
    EXPECT_EQ(code.root, 2 * N - 1);
    EXPECT_EQ(maxLength, 3u);
    EXPECT_EQ(longest, 3u);  // symbol 4 (0-based 3) is the first with 3 bits
    std::vector<std::string> words;
    for (uint32_t j = 1; j <= N; ++j) {
        std::string w;  // from the root down: bit l is the l-th step from the leaf
        for (int l = static_cast<int>(code.codeLengths[j]) - 1; l >= 0; --l)
            w += (code.codeBits[j] >> l & 1u) ? '1' : '0';
        words.push_back(w);
    }
    for (size_t a = 0; a < words.size(); ++a)
        for (size_t b = 0; b < words.size(); ++b) {
            if (a == b) continue;
            EXPECT_NE(words[b].rfind(words[a], 0), 0u) << words[a] << " " << words[b];
        }
    nr::free_lvector(code.codeBits, 1, 4 * N - 1);
    nr::free_lvector(code.codeLengths, 1, 4 * N - 1);
    nr::free_lvector(code.left, 1, 4 * N - 1);
    nr::free_lvector(code.right, 1, 4 * N - 1);
}

TEST(Complexity, RowsUseTheRowTotals)
{
    double r0[] = {1, 1}, r1[] = {0.5, 0.5}, r2[] = {1, -999};
    const double* A[] = {r0, r1, r2};
    EXPECT_DOUBLE_EQ(ComplexityRows(3, 2, A), 1.5);  // totals 2, 1, 1
}

class InterpolationTest : public ::testing::Test {
protected:
    TempFolder folder_{"kelbor_interp"};
    static std::string File()
    {
        std::ifstream f("Interpolated.txt");
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    // The first m lines of the file, one value per line.
    static std::vector<double> Column(int m)
    {
        std::istringstream s(File());
        std::vector<double> v(m);
        for (double& x : v) s >> x;
        return v;
    }
};

TEST_F(InterpolationTest, WholeNumberTimesAndTheFileLayout)
{
    double x0[] = {0}, x1[] = {2}, x2[] = {6};
    const double* X[] = {x0, x1, x2};
    const double t[] = {0, 2, 4};
    const double s[] = {0, 1, 2, 3, 4};
    ASSERT_EQ(Interpolate(3, 1, X, t, 5, s, 6), 1);
    EXPECT_EQ(File(),
              "0\t\n1\t\n2\t\n4\t\n6\t\n"
              "\nAbove matrix (Rows= 5 sampling units, columns= 1 variables)\n"
              "contains interpolated data obtained from data originally with 3 sampling units.\n"
              "New time (or spatial) scale of interpolated data:\n0\t1\t2\t3\t4\t\n"
              "\nSpecified time (or spatial) scale of original data:\n0\t2\t4\t\n");
    // The stepped form builds the same scale.
    std::remove("Interpolated.txt");
    ASSERT_EQ(Interpolate(3, 1, X, t, 1.0, 6), 1);
    EXPECT_EQ(Column(5), (std::vector<double>{0, 1, 2, 4, 6}));
}

TEST_F(InterpolationTest, FractionalTimesStayOnTheScale)
{
    // Slopes 2 and 2 over [0, 1.5] and [1.5, 3]: 0, 2, 4, 6 at the whole points.
    double x0[] = {0, 5}, x1[] = {3, 1}, x2[] = {6, -2};
    const double* X[] = {x0, x1, x2};
    const double t[] = {0, 1.5, 3};
    const double s[] = {0, 1, 2, 3, 7, 0.5};
    ASSERT_EQ(Interpolate(3, 2, X, t, 6, s, 6), 1);
    std::istringstream f(File());
    std::vector<double> v(12);
    for (double& x : v) f >> x;
    // Second column: 5, 5 - 4/1.5, 1 - 0.5 * 3/1.5 = 0, -2 -> 0 (below 0.00001);
    // time 7 is off the scale and 0.5 is not a whole number: both rows 0.
    const std::vector<double> expected = {0, 5, 2, 5 - 4 / 1.5, 4, 0, 6, 0, 0, 0, 0, 0};
    for (size_t i = 0; i < v.size(); ++i) EXPECT_NEAR(v[i], expected[i], 1e-5) << i;
}

TEST_F(InterpolationTest, TimesThatDoNotIncreaseWriteNoFile)
{
    double x0[] = {1}, x1[] = {2}, x2[] = {3};
    const double* X[] = {x0, x1, x2};
    const double equal[] = {0, 0, 2}, decreasing[] = {0, 3, 2}, good[] = {0, 1, 2};
    const double s[] = {0, 1};
    EXPECT_EQ(Interpolate(3, 1, X, equal, 2, s, 6), 0);
    EXPECT_EQ(Interpolate(3, 1, X, decreasing, 2, s, 6), 0);
    EXPECT_EQ(Interpolate(3, 1, X, equal, 1.0, 6), 0);
    EXPECT_EQ(Interpolate(3, 1, X, good, 0.0, 6), 0);
    EXPECT_EQ(Interpolate(3, 1, X, good, -1.0, 6), 0);
    EXPECT_EQ(access("Interpolated.txt", F_OK), -1);
}

}  // namespace
