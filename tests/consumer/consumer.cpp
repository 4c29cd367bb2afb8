// Uses each kernel once through the public interface and checks the result.
#include <conetools/correction_pair.h>
#include <conetools/euclidean_rule.h>
#include <conetools/max_norm_rule.h>
#include <conetools/project_groups.h>

#include <cstdio>
#include <vector>

int main()
{
    // Variables (3, 1) form one group with bound 0.
    const double x[] = {3, 1, 0};
    const int32_t groupStart[] = {0, 2};
    const int32_t groupMembers[] = {0, 1};
    const conetools::GroupLayout layout{2, 1, x, groupStart, groupMembers};

    double box[3], ball[3];
    const conetools::MaxNormScratchSize size = conetools::maxNormScratchSize(conetools::largestGroup(layout));
    std::vector<double> memberValues(size.memberValues), magnitudes(size.magnitudes);
    const conetools::MaxNormScratch scratch{memberValues.data(), magnitudes.data()};
    conetools::projectGroups(layout, box, [&](const conetools::GroupLayout &l, int32_t g, double *y) {
        conetools::projectMaxNormGroup(l, g, y, scratch);
    });
    const double x2[] = {3, 4, 0};
    const conetools::GroupLayout layout2{2, 1, x2, groupStart, groupMembers};
    conetools::projectGroups(layout2, ball, conetools::projectEuclideanGroup);

    double S[6] = {0}, Y[6] = {0};
    const double s[] = {1, 2}, y[] = {3, 4};
    conetools::insertCorrectionPair(s, y, S, Y, 2, 2);

    int failed = 0;
    // The first prefix gives c = (0 + 3) / 2 = 1.5, which exceeds the next magnitude 1, so 3 is
    // cut to 1.5, 1 is kept and the bound rises to 1.5.
    failed += !(box[0] == 1.5 && box[1] == 1 && box[2] == 1.5);
    // The norm of (3, 4) is 5 and its average with the bound 0 is 2.5, so both members are halved;
    // these values are exact in binary, so == can compare them.
    failed += !(ball[0] == 1.5 && ball[1] == 2 && ball[2] == 2.5);
    // The pair belongs in the middle of three slots of two entries; S[0] and S[4] would show a
    // write that strayed into a neighbouring slot.
    failed += !(S[2] == 1 && S[3] == 2 && Y[2] == 3 && Y[3] == 4 && S[0] == 0 && S[4] == 0);
    std::printf("consumer: %d passed, %d failed\n", 3 - failed, failed);
    return failed;
}
