// copyfloor(x, groupStart, groupMembers): the floor the projections are
// measured against in Octave. Called exactly as they are, it checks the
// inputs as they do (so that it is as safe to call), creates y, copies x
// into it, and reads x and writes y once at every member position; nothing
// else. Built only for make bench.
#include "../entries/projection_entry.h"
#include "conetools/project_groups.h"

void mexFunction(int /*nlhs*/, mxArray *plhs[], int nrhs, const mxArray *prhs[])
{
    const CheckedLayout checked = readGroupLayout("copyfloor", nrhs, prhs);
    const conetools::GroupLayout &layout = checked.layout;
    double *y = createProjectionOutput(plhs, prhs[0]);
    conetools::copyVariables(layout, y);
    for (int32_t g = 0; g < layout.G; ++g) {
        for (int32_t p = layout.groupStart[g]; p < layout.groupStart[g + 1]; ++p) {
            const int32_t member = layout.groupMembers[p];
            y[member] = layout.x[member];
        }
    }
}
