#include "entry_call.h"

#include <cstring>

#include "standin_inputs.h"

EntryCall::EntryCall(const std::vector<CaseArgument> &arguments) : arguments(arguments)
{
    for (const CaseArgument &argument : arguments)
        inputs.push_back(makeStandinArray(argument));
}

EntryCall::~EntryCall()
{
    for (mxArray *input : inputs)
        standinDestroyArray(input);
    if (output != nullptr)
        standinDestroyArray(output);
}

std::string EntryCall::run(const std::string &module, MexEntry entry, int nlhs,
                           const std::vector<std::string> &writtenOnSuccess)
{
    std::vector<std::vector<unsigned char>> before;
    for (mxArray *input : inputs)
        before.push_back(snapshot(input));
    mxArray *outputs[1] = {nullptr};
    // The fault count carries over from earlier calls, so only a change from this value belongs to
    // this one.
    const int faultsBefore = standinFaults();
    failed = standinCall(entry, nlhs, outputs, static_cast<int>(inputs.size()),
                         const_cast<const mxArray **>(inputs.data())) != 0;
    if (!failed)
        output = outputs[0];
    const bool projection = module != "pairstash";

    if (standinFaults() != faultsBefore) {
        const std::string log = standinFaultLog();
        // The log is copied first because the reset follows; the next call then starts without
        // these faults.
        standinResetFaults();
        return "host contract broken: " + log;
    }
    if (standinLeakedAllocations() != 0)
        return "mxCalloc storage left live after the call";
    if (failed) {
        if (standinErrorMessage()[0] == '\0')
            return "error without a message";
        if (standinCallAllocations() != 0 || standinCallCreations() != 0)
            return "memory was taken before the error";
    } else if (projection) {
        const CaseArgument &x = arguments[0];
        if (output == nullptr)
            return "output slot 0 not set";
        if (standinDimensionCount(output) != 2 || standinDimension(output, 0) != x.dims[0] ||
            standinDimension(output, 1) != x.dims[1] || std::strcmp(standinClassName(output), "double") != 0)
            return "y does not have the first two dimensions of x";
    } else if (output != nullptr || standinCallAllocations() != 0 || standinCallCreations() != 0) {
        return "pairstash set an output or took memory";
    }
    for (size_t i = 0; i < inputs.size(); ++i) {
        bool mayChange = false;
        // After a failed call mayChange stays false for every input, so even those in
        // writtenOnSuccess must keep their bytes.
        for (const std::string &label : writtenOnSuccess)
            mayChange = mayChange || (!failed && label == arguments[i].label);
        if (!mayChange && snapshot(inputs[i]) != before[i])
            return "input " + arguments[i].label + " changed";
    }
    return "";
}
