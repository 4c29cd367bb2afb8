// One call of a module's entry on the stand-in host, checked against what
// every call must keep whatever its inputs; the case runner and the fuzz
// targets add what they expect of the result.
#ifndef TESTS_SUPPORT_ENTRY_CALL_H
#define TESTS_SUPPORT_ENTRY_CALL_H

#include <string>
#include <vector>

#include "../standin/standin_host.h"
#include "case_table.h"

class EntryCall {
public:
    // Makes the inputs from the arguments.
    explicit EntryCall(const std::vector<CaseArgument> &arguments);
    // Destroys the inputs and any output.
    ~EntryCall();
    EntryCall(const EntryCall &) = delete;
    EntryCall &operator=(const EntryCall &) = delete;

    // Calls the entry of the module with nlhs outputs asked for and returns
    // the first rule it broke, or "":
    // - the host saw no write outside an array and no bad free, and no
    //   mxCalloc storage stayed live;
    // - a failed call took no memory and raised a message;
    // - a projection (any module but pairstash) that succeeded set y: double,
    //   with the first two dimensions of x; pairstash set no output and took
    //   no memory;
    // - no input changed, except on success those labelled in
    //   writtenOnSuccess.
    std::string run(const std::string &module, MexEntry entry, int nlhs,
                    const std::vector<std::string> &writtenOnSuccess);

    bool failed = false;
    std::vector<mxArray *> inputs;
    mxArray *output = nullptr;  // y of a projection that succeeded

private:
    const std::vector<CaseArgument> &arguments;
};

#endif
